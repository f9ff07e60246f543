#pragma once
// The multimedia command-string interface: one line of command text in, a status out.
#include <cstdint>

namespace mci {
enum Status : std::int16_t {
    Ok = 0,
    UnrecognisedCommand = 1,
    FileNotFound = 2,
    UnsupportedFile = 3,
    NoAudioDevice = 4,
};
} // namespace mci

// Plays the recording the command names and returns at once.
std::int16_t mciExecute(const char* command);
