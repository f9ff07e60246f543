#pragma once
// What can be wrong with a panel's table, found before any widget is built from it.
#include "panels/console_layout.h"

namespace panels {

// The area a panel's controls must lie in, in twips: the smallest panel's design size.
inline constexpr Twips panelArea{0, 0, 5565, 6825};

// One sentence per fault, naming the controls; empty for a sound table. Faults: a name
// given to two controls; a place off the panel, outside its frame or of no size; two
// buttons of one parent or two group frames overlapping; a button in a frame that does not
// exist; names missing from, unknown to or listed twice in the stacking lists; a button a
// screen reader could give no name.
QStringList tableProblems(const ConsoleTable& table);

} // namespace panels
