// Main Sounds: lift, doors, holodeck, transporter and background noise.
#include "panels/panel_tables.h"
#include "panels/shared_controls.h"

namespace panels {

// Main Sounds on the shared sound console: the opaque label Label2, the shape Shape11(1) with
// white, and four shared cue file names are the parts that differ from Bridge Sounds.
ConsoleTable form2Table() {
    ConsoleTable table =
        soundConsole({"Main Sounds",
                      "Label2",
                      Fill::Opaque,
                      "Shape11(1)",
                      white,
                      {"redalert.wav", "COMM2.wav", "INMESAGE.wav", "HAILFREQ.wav"}});
    // The column buttons sit 240 twips apart at x 720, from y 1800 to 3720; Command19, at x 2520,
    // shares the 3480 row with Command16, so in reading order it comes right after Command16.
    const std::vector<PushButton> own = {
        soundButton("Command9", "Turbo Lift", {720, 1800, 1335, 210}, "TRBOLFTL.wav"),
        soundButton("Command11", "Door Bell", {720, 2040, 1335, 210}, "DOORBEL1.wav"),
        soundButton("Command12", "Door O/C", {720, 2280, 1335, 210}, "DOORLONG.wav"),
        soundButton("Command13", "Large Door", {720, 2520, 1335, 210}, "AMBDOORS.wav"),
        soundButton("Command10", "Holodeck", {720, 2760, 1335, 210}, "HOLOCOMP.wav"),
        soundButton("Command14", "Misc. Noise", {720, 3000, 1335, 210}, "ENTAMBNT.wav"),
        soundButton("Command15", "Transporter", {720, 3240, 1335, 210}, "MATERIL1.wav"),
        soundButton("Command16", "Transporter Both", {720, 3480, 1695, 210}, "MATERIL2.wav"),
        soundButton("Command17", "Warp Out", {720, 3720, 1575, 210}, "WARPEFX.wav"),
        soundButton("Command19", "Main View Screen Off", {2520, 3480, 2175, 210}, "VIEWOFF.wav"),
    };
    // These are appended after the console's shared buttons; readingOrder sets the tab order, not
    // the position in this vector.
    table.buttons.insert(table.buttons.end(), own.begin(), own.end());

    // Listed front first: Label2 is painted last, above everything else, and Shape1 is painted
    // first, under the rest.
    table.drawnStacking = QStringList{"Label2", "Shape11(1)", "Shape2"} + soundConsoleFittings() +
                          QStringList{"Shape1"};
    // Every button comes before every frame, so wherever a frame and a button on the panel
    // overlap, the button is raised above it.
    table.widgetStacking = {"Command2",  "Command4",  "Command5",  "Command6",  "Command7",
                            "Command8",  "Command9",  "Command10", "Command11", "Command12",
                            "Command13", "Command14", "Command15", "Command16", "Command17",
                            "Command19", "Command20", "Frame5",    "Frame3",    "Frame4",
                            "Frame2",    "Frame1"};
    return table;
}

} // namespace panels
