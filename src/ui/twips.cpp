/*
 * Converts twip rectangles and points field by field with truncating division, e.g. 1510 twips
 * gives 100 pixels.
 */
#include "ui/twips.h"

namespace ui {

QRect toPixels(const Twips& place) {
    return {toPixels(place.x), toPixels(place.y), toPixels(place.width), toPixels(place.height)};
}

QPoint toPixels(QPoint twips) {
    return {toPixels(twips.x()), toPixels(twips.y())};
}

} // namespace ui
