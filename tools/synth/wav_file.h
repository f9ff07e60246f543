#pragma once

#include "synth/dsp.h"

#include <filesystem>

namespace synth {

// Writes 16-bit PCM mono WAV; throws std::runtime_error when the file cannot be written.
void writeWav(const std::filesystem::path& path, const Signal& signal);

} // namespace synth
