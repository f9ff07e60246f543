#pragma once
// The controls several panels share, written once.
#include "panels/console_layout.h"

namespace panels {

// The body and grilles of a console, which differ in height between the panels.
struct ConsoleBody {
    int height;
    int grilleTop;
    int grilleHeight;
};

// What every panel has: the Power group with its button, the lights, the yellow bar,
// the vents, the grilles and the body.
ConsoleTable powerConsole(const char* caption, ConsoleBody body);

// The recordings of the sound buttons every sound panel has, in that panel's letter case.
struct CommonSounds {
    const char* redAlert;
    const char* commBadge;
    const char* incomingMessage;
    const char* hailingFrequencies;
};

struct SoundConsole {
    const char* caption;
    const char* titleLabel;
    Fill titleFill; // opaque: on black
    const char* screen;
    Colour bezel; // Shape2
    CommonSounds sounds;
};

// What the four sound panels have on top of the console: the common buttons, the dark
// screen with its title, the ruled lines and the two bands of jump groups.
ConsoleTable soundConsole(const SoundConsole& look);

// The sound console's lights, bar, vents, grilles, ruled lines and jump bands, front first,
// as every sound panel stacks them: between the panel's screen controls.
QStringList soundConsoleFittings();

// A button in the console face that plays one recording.
PushButton soundButton(const char* name, const char* caption, Twips place, const char* fileName,
                       Colour back = windowColour);
// A button in the column whose click does nothing.
PushButton blankButton(const char* name, const char* caption, Twips place);

} // namespace panels
