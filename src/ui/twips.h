#pragma once
// Design coordinates: places and sizes are given in twips, 15 to one logical pixel.
#include <QPoint>
#include <QRect>

namespace ui {

// A place and size in twips.
struct Twips {
    int x;
    int y;
    int width;
    int height;
};

inline constexpr int twipsPerPixel = 15;

constexpr int toPixels(int twips) {
    return twips / twipsPerPixel;
}
QRect toPixels(const Twips& place);
QPoint toPixels(QPoint twips);

} // namespace ui
