#pragma once
// Each panel's table, one file per panel.
#include "panels/console_layout.h"

namespace panels {

ConsoleTable form1Table();
ConsoleTable form2Table();
ConsoleTable form3Table();
ConsoleTable form4Table();
ConsoleTable form5Table();

ConsoleTable consoleTable(PanelId id);

} // namespace panels
