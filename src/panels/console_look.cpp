#include "panels/panels.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace panels {

void installConsoleLook() {
    // Fusion paints a button in its palette's button colour, so the red Power button shows.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Where the console face is not installed, bold italic wide sans faces stand in for it.
    QFont::insertSubstitutions(QStringLiteral("Crillee It BT"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("URW Gothic")});
}

} // namespace panels
