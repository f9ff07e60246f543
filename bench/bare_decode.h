#pragma once

#include <filesystem>

// A folder of recordings read and brought to the output rate with libsndfile and libsoxr alone, in
// one call each and left as floats: the libraries' own share of decoding, the floor our decoder
// (which also converts to 16-bit and works in blocks) is held to.
void decodeBare(const std::filesystem::path& folder, int outputRate);
