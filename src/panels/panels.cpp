/*
 * Maps each panel id to its console table and builds the panel widget from that table, naming it
 * Form1 to Form5.
 */
#include "panels/panels.h"

#include "panels/console_layout.h"
#include "panels/panel_tables.h"

namespace panels {

QString panelName(PanelId id) {
    return QStringLiteral("Form%1").arg(static_cast<int>(id) + 1);
}

ConsoleTable consoleTable(PanelId id) {
    switch (id) {
    case PanelId::Form1:
        return form1Table();
    case PanelId::Form2:
        return form2Table();
    case PanelId::Form3:
        return form3Table();
    case PanelId::Form4:
        return form4Table();
    case PanelId::Form5:
        break;
    }
    // Form5, and any value outside the listed ones, falls through the switch to the Form5 table.
    return form5Table();
}

std::unique_ptr<QWidget> createPanel(PanelId id, const PanelServices& services) {
    auto panel = std::make_unique<ConsolePanel>(consoleTable(id), services);
    panel->setObjectName(panelName(id));
    return panel;
}

} // namespace panels
