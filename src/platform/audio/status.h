#pragma once
// What a play comes to: the statuses the command layer returns, shared with the audio engine
// that decides most of them.
#include <cstdint>

namespace mci {
enum Status : std::int16_t {
    Ok = 0,                  // the recording has started (or starts as the output opens)
    UnrecognisedCommand = 1, // empty text, a verb other than Play, or no path
    FileNotFound = 2,        // no such file on drive c, or no folder for drive c on this host
    UnsupportedFile = 3,     // not a regular, readable sound file in a format we decode
    NoAudioDevice = 4,       // no sound server answers; the next play tries again
    InvalidPath = 5,         // a drive other than c, or a path without a drive
    QueueFull = 6,           // plays arrive faster than the sound output takes them
};
} // namespace mci
