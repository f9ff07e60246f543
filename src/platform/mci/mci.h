#pragma once
// The multimedia command-string interface: one line of command text in, a status out.
//
// The one command is "Play <path>": the verb in any letter case, one or more spaces, then a
// path on drive c (optionally in double quotes), such as "Play c:\brivo-fx\redalert.wav".
// The call starts the recording and returns at once; overlapping plays mix.
#include "platform/audio/audio_output.h"
#include "platform/audio/status.h"

#include <cstdint>

namespace mci {

// Prepares the default session ahead of the first play: opens the sound output and decodes
// the WAV files of the given folder (command path form, e.g. "c:\brivo-fx") that are short
// enough to be held whole, on a background thread of the lowest priority. Returns at once.
// Calling it is optional; calling it again does nothing. Call it once the window is on screen.
void prepare(const char* folder);

// Where the default session's output placed new sounds, by its own count (for measurements).
StartCounts outputStartCounts();
} // namespace mci

// Plays the recording the command names and returns at once.
// Outside namespace mci on purpose: it models the interface's C entry point.
std::int16_t mciExecute(const char* command);
