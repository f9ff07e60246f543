/*
 * Loads a picture resource, taking its twice-as-fine drawing on screens finer than one device
 * pixel per point.
 */
#include "about/art.h"

#include <QFile>

namespace about::art {

QPixmap picture(const char* file, qreal ratio) {
    if (ratio > 1) {
        if (const QString fine = twiceAsFine(QString::fromLatin1(file)); QFile::exists(fine)) {
            QPixmap pixmap(fine);
            // Ratio 2 draws it at half its pixel size.
            pixmap.setDevicePixelRatio(2);
            return pixmap;
        }
    }
    return QPixmap(QString::fromLatin1(file));
}

} // namespace about::art
