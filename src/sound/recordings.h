#pragma once
#include <array>
#include <QString>
#include <QStringList>

namespace sound {

// One recording of the sound folder, with every letter-case form the panels use.
struct Recording {
    const char* fileName;      // the name the file has in the sound folder
    const char* otherSpelling; // another case form a panel writes it in, or nullptr
    const char* playedBy;      // which buttons play it
};

// The 28 recordings of the sound folder.
extern const std::array<Recording, 28> recordings;

} // namespace sound
