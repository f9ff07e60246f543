#include "panels/console_button.h"

#include <QPainter>

namespace panels {

// A console button's face is flat in its own back colour with a thin raised bevel, so red,
// light grey and window-coloured buttons show exactly those colours; a pressed button is
// sunk. Long captions wrap onto further lines.
void ConsoleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect face = rect();
    if (isDefault()) {
        painter.setPen(Qt::black);
        painter.drawRect(face.adjusted(0, 0, -1, -1));
        face.adjust(1, 1, -1, -1);
    }
    painter.fillRect(face, palette().color(QPalette::Button));

    const QRect edge = face.adjusted(0, 0, -1, -1);
    auto bevel = [&painter](const QRect& r, const QColor& lit, const QColor& shaded) {
        painter.setPen(lit);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(shaded);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    if (isDown()) {
        bevel(edge, QColor(128, 128, 128), QColor(128, 128, 128));
    } else {
        bevel(edge, Qt::white, Qt::black);
        bevel(edge.adjusted(1, 1, -1, -1), QColor(223, 223, 223), QColor(128, 128, 128));
    }

    QRect caption = face.adjusted(2, 1, -2, -1);
    if (isDown())
        caption.translate(1, 1);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(caption, Qt::AlignCenter | Qt::TextWordWrap, text());

    if (hasFocus()) {
        QPen dots(QColor(0, 0, 0));
        dots.setStyle(Qt::DotLine);
        painter.setPen(dots);
        painter.drawRect(face.adjusted(3, 3, -4, -4));
    }
}

} // namespace panels
