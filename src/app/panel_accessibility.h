#pragma once
// What screen readers are told about the panel area and the panels' windows.

class QMdiArea;

namespace app {

// Makes the frame's panel area plain layout, which a screen reader passes over, and gives each
// panel's window its panel's name and the active state while it is in front of an active frame.
// Call before the first panel exists.
void installPanelAccessibility();

// Tells screen readers, in this order, that the panel in front of the area has become the active
// window and which control has the focus: a panel change is then heard even when the focus moves
// to a control of the same name, role and place on the new panel.
void announceFrontPanel(QMdiArea* area);

} // namespace app
