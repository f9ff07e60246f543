// Engineering Sounds: the engine room, with four blank buttons in the column.
#include "panels/panel_tables.h"
#include "panels/shared_controls.h"

namespace panels {

ConsoleTable form5Table() {
    // An opaque title fill sets the title label on black. The screen shape here is named
    // Shape11(1), and drawnStacking below must use the same name.
    ConsoleTable table =
        soundConsole({"Engineering Sounds",
                      "Label2",
                      Fill::Opaque,
                      "Shape11(1)",
                      lightGrey,
                      {"redalert.wav", "comm2.wav", "inmesage.wav", "hailfreq.wav"}});
    // The column steps 240 twips from y 1800 to 3480 with 210-twip buttons, leaving 30-twip gaps.
    // Command16 ends at x 2415, just short of Command19 at 2520, so the overlap check passes.
    const std::vector<PushButton> own = {
        soundButton("Command9", "Engine Noise", {720, 1800, 1335, 210}, "engnoise.wav"),
        soundButton("Command10", "Station 1", {720, 2040, 1335, 210}, "engroom1.wav"),
        soundButton("Command11", "Station 2", {720, 2280, 1335, 210}, "engroom2.wav"),
        soundButton("Command12", "Gen. Noise", {720, 2520, 1335, 210}, "engroom5.wav"),
        blankButton("Command13", nullptr, {720, 2760, 1335, 210}),
        blankButton("Command14", " ", {720, 3000, 1335, 210}),
        blankButton("Command15", " ", {720, 3240, 1335, 210}),
        blankButton("Command16", " ", {720, 3480, 1695, 210}),
        soundButton("Command17", "Warp Out", {720, 3720, 1575, 210}, "warpefx.wav"),
        soundButton("Command19", "Main View Screen Off", {2520, 3480, 2175, 210}, "viewoff.wav"),
    };
    // These buttons follow the shared ones.
    table.buttons.insert(table.buttons.end(), own.begin(), own.end());

    table.drawnStacking = QStringList{"Label2"} + soundConsoleFittings() +
                          QStringList{"Shape2", "Shape11(1)", "Shape1"};
    // Every frame and frameless button appears here exactly once. defaultButton is left as
    // powerConsole set it, on Command1.
    table.widgetStacking = {"Command2",  "Command4",  "Command5",  "Command6",  "Command7",
                            "Command8",  "Command9",  "Command10", "Command11", "Command12",
                            "Command13", "Command14", "Command15", "Command16", "Command17",
                            "Command19", "Command20", "Frame2",    "Frame3",    "Frame5",
                            "Frame4",    "Frame1"};
    return table;
}

} // namespace panels
