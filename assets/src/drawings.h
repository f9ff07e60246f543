#pragma once
#include <QImage>

// The program's art, drawn in full colour with an alpha channel. `scale` 2 draws the same
// picture with twice as many pixels each way, for screens with two device pixels to the point.
QImage drawIcon(int size, int scale = 1);
QImage drawEmblem(int scale = 1);     // 130 by 110, top left of the About box
QImage drawSidePanel(int scale = 1);  // 90 by 237, shown squeezed into a near-square box
QImage drawViewscreen(int scale = 1); // 120 by 94, shown widened
