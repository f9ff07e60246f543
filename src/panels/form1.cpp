// Power Off: the home screen, with the dotted outline of an empty screen and "Open".
#include "panels/panel_tables.h"
#include "panels/shared_controls.h"

namespace panels {

ConsoleTable form1Table() {
    ConsoleTable table = powerConsole("Power Off", {4215, 4200, 135});
    const Twips emptyScreen{600, 1080, 4335, 3015};
    table.drawn.push_back(Shape{"Shape9", ShapeKind::RoundedRectangle, emptyScreen,
                                Fill::Transparent, windowColour, RasterMode::Copy, Pattern::None,
                                BorderStyle::Dotted});
    // "Open" changes panels; the frame window wires it.
    table.buttons.push_back({"Command2",
                             "Open",
                             {2400, 1080, 735, 210},
                             lightGrey,
                             Face::Console,
                             {},
                             nullptr,
                             {},
                             QStringLiteral("Hides Power Off and shows Main Sounds")});

    // The lights, the bar and the vents lie behind the body and show above its top edge.
    table.drawnStacking = {"Shape8(0)", "Shape8(1)", "Shape9",    "Shape1",
                           "Shape3",    "Shape4",    "Shape5",    "Shape6",
                           "Shape7(0)", "Shape7(1)", "Shape7(2)", "Shape7(3)"};
    table.widgetStacking = {"Frame1", "Command2"};
    return table;
}

} // namespace panels
