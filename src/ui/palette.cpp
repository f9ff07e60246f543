/*
 * Copies the widget's palette, changes one role, and sets the palette back.
 */
#include "ui/palette.h"

#include <QWidget>

namespace ui {

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace ui
