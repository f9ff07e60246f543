#pragma once
#include <QPalette>

class QWidget;

namespace ui {

// Gives one colour role of a widget's palette a colour, leaving the others as they are.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

} // namespace ui
