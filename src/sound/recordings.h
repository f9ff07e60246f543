#pragma once

namespace sound {

// One recording of the sound folder, with every letter-case form the panels use.
struct Recording {
    const char* fileName;      // the name the file has in the sound folder
    const char* otherSpelling; // another case form a panel writes it in, or nullptr
    const char* playedBy;      // which buttons play it
};

// The recordings of the sound folder.
inline constexpr Recording recordings[] = {
#define RECORDING(fileName, otherSpelling, playedBy, recipe, peakDb)                               \
    {fileName, otherSpelling, playedBy},
#include "sound/recordings.def"
#undef RECORDING
};

} // namespace sound
