#include "ui/console_look.h"

#include <QApplication>
#include <QStyleFactory>

namespace ui {

namespace {
const QString consoleFamily = QStringLiteral("Crillee It BT");
} // namespace

void installConsoleLook() {
    // Fusion paints a button in its palette's button colour, so the red Power button shows.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Where the console face is not installed, bold italic wide sans faces stand in for it.
    QFont::insertSubstitutions(consoleFamily,
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("URW Gothic")});
}

QFont consoleFace(qreal points, QFont::Weight weight) {
    // The console face is an italic cut; asking for italic picks it, or the italic of the
    // stand-in registered for it.
    QFont font;
    font.setFamilies({consoleFamily});
    font.setWeight(weight);
    font.setItalic(true);
    font.setPointSizeF(points);
    return font;
}

} // namespace ui
