#pragma once
#include <QFont>

namespace ui {

// Application-wide look of the console windows (button style, console face).
void installConsoleLook();

// The console face at the given size: an italic cut, asked for by name so that a machine
// that has it uses it, or the stand-in installConsoleLook() registers.
QFont consoleFace(qreal points, QFont::Weight weight);

} // namespace ui
