#pragma once
#include <cctype>
#include <string_view>

namespace sound {

// One recording of the sound folder, with every letter-case form the panels use.
struct Recording {
    const char* fileName;      // the name the file has in the sound folder
    const char* otherSpelling; // another case form a panel writes it in, or nullptr
    const char* playedBy;      // which buttons play it
    const char* heard;         // what a listener hears in it, in words
};

// The recordings of the sound folder.
inline constexpr Recording recordings[] = {
#define RECORDING(fileName, otherSpelling, playedBy, heard, recipe, peakDb)                        \
    {fileName, otherSpelling, playedBy, heard},
#include "sound/recordings.def"
#undef RECORDING
};

// What a listener hears in the recording a panel names (names match without regard to case);
// nullptr for a name the table does not have.
inline const char* heardIn(std::string_view fileName) {
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (const Recording& recording : recordings)
        if (same(recording.fileName, fileName))
            return recording.heard;
    return nullptr;
}

} // namespace sound
