// Battle Sounds: the weapons in three tall buttons.
#include "panels/panel_tables.h"
#include "panels/shared_controls.h"

namespace panels {

ConsoleTable form4Table() {
    // The shared sound console supplies the Power group, screen, common buttons and jump groups. A
    // transparent title fill puts the title label on the window colour instead of black.
    ConsoleTable table =
        soundConsole({"Battle Sounds",
                      "Label1",
                      Fill::Transparent,
                      "Shape11",
                      lightGrey,
                      {"redalert.wav", "comm2.wav", "inmesage.wav", "hailfreq.wav"}});
    // powerConsole made Command1 the default button; clearing it here leaves this panel with none.
    table.defaultButton = nullptr;
    // These buttons sit in one column at x 720. Command14 is 615 twips tall, so it ends at 3615,
    // and Warp Out starts 105 twips below it at 3720.
    const std::vector<PushButton> own = {
        soundButton("Command9", "Torpedo Barrage", {720, 1800, 1335, 495}, "bfirwrk2.wav"),
        soundButton("Command11", "Phaser Barrage", {720, 2400, 1335, 495}, "phasers.wav"),
        soundButton("Command14", " Phaser/ Torpedo Barrage", {720, 3000, 1335, 615},
                    "bfirwrk3.wav"),
        soundButton("Command16", "Warp Out", {720, 3720, 1575, 210}, "warpefx.wav"),
        soundButton("Command19", "Main View Screen Off", {2400, 3480, 2295, 210}, "viewoff.wav"),
    };
    // These are appended after the shared buttons, which stay first in the list.
    table.buttons.insert(table.buttons.end(), own.begin(), own.end());

    // Shape2 lies in front of the screen here; in mask mode it leaves the screen dark.
    table.drawnStacking =
        QStringList{"Label1"} + soundConsoleFittings() + QStringList{"Shape2", "Shape11", "Shape1"};
    // Every frame and every frameless button must appear here exactly once; Command3 and Command18
    // sit inside frames and so are left out.
    table.widgetStacking = {"Frame1",    "Command2",  "Command4",  "Command5",  "Command6",
                            "Command7",  "Command8",  "Command9",  "Command14", "Command16",
                            "Command19", "Command20", "Command11", "Frame5",    "Frame3",
                            "Frame4",    "Frame2"};
    return table;
}

} // namespace panels
