// Bridge Sounds: computer tones, a navigation alert and bridge panel sounds.
#include "panels/panel_tables.h"
#include "panels/shared_controls.h"

namespace panels {

// The same shared console as Main Sounds, but with the transparent label Label1, the shape Shape11
// with light grey, and its own spelling of the cue file names.
ConsoleTable form3Table() {
    ConsoleTable table =
        soundConsole({"Bridge Sounds",
                      "Label1",
                      Fill::Transparent,
                      "Shape11",
                      lightGrey,
                      {"redalert.wav", "COMM2.wav", "inmesage.wav", "hailfreq.wav"}});
    // Command16 is passed no caption, and the caption " Comp. 2" keeps its leading space on
    // screen, while spokenNameOf trims it for screen readers.
    const std::vector<PushButton> own = {
        soundButton("Command9", "Comp. 1", {720, 1800, 1335, 210}, "AMBBRDG1.wav"),
        soundButton("Command10", " Comp. 2", {720, 2040, 1335, 210}, "AMBBRDG3.wav"),
        soundButton("Command11", "Comp. 3", {720, 2280, 1335, 210}, "AMBBRDG8.wav"),
        soundButton("Command12", "Comp. Error", {720, 2520, 1335, 210}, "AMBBRDG7.wav"),
        soundButton("Command13", "Nav. Alert", {720, 2760, 1335, 210}, "navstat4.wav"),
        soundButton("Command14", "Bridge 1", {720, 3000, 1335, 210}, "multbtn1.wav"),
        soundButton("Command15", "Bridge 2", {720, 3240, 1335, 210}, "multbtn2.wav"),
        blankButton("Command16", nullptr, {720, 3480, 1695, 210}),
        soundButton("Command17", "Warp Out", {720, 3720, 1575, 210}, "warpefx.wav"),
        soundButton("Command19", "Main View Screen Off", {2520, 3480, 2175, 210}, "viewoff.wav"),
    };
    table.buttons.insert(table.buttons.end(), own.begin(), own.end());

    // Listed front first, as on Main Sounds, with this panel's own label and shape at the front.
    table.drawnStacking =
        QStringList{"Label1", "Shape11", "Shape2"} + soundConsoleFittings() + QStringList{"Shape1"};
    // Unlike Main Sounds, Frame1 comes before Command13 through Command9 here, so wherever they
    // overlap on the panel, Frame1 is raised above those buttons.
    table.widgetStacking = {"Command2",  "Command4",  "Command5",  "Command6",  "Command7",
                            "Command8",  "Command14", "Command15", "Command16", "Command17",
                            "Command19", "Command20", "Frame1",    "Command13", "Command12",
                            "Command11", "Command10", "Command9",  "Frame3",    "Frame4",
                            "Frame5",    "Frame2"};
    return table;
}

} // namespace panels
