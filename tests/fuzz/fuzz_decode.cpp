// Fuzzes loading a sound file: the input bytes are the file, named like a recording.
#include "fuzz/fuzz_support.h"
#include "platform/audio/decoder.h"

#include <cstdint>
#include <fstream>

namespace {
std::filesystem::path soundFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    soundFile = fuzzing::scratchFolder() / "input.wav";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(soundFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        fuzzing::require(out.good(), "could not write the input file");
    }
    const mci::Decoded decoded = mci::decodeFile(soundFile);
    if (decoded.status != mci::Ok) {
        fuzzing::require(decoded.status == mci::UnsupportedFile,
                         "a file that exists was not found");
        return 0;
    }
    fuzzing::require(decoded.sound != nullptr, "Ok without a sound");
    fuzzing::require(decoded.sound->frames() > 0, "Ok with an empty sound");
    // A sound held whole stays within the bound; a longer one streams instead.
    if (!decoded.sound->isStream())
        fuzzing::require(decoded.sound->frames() <=
                             std::size_t(mci::longestWholeSeconds + 1) * mci::outputRate,
                         "a whole recording longer than the bound");
    return 0;
}
