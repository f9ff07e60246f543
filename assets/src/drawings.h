#pragma once
#include <QImage>

// The program's art, drawn in full colour with an alpha channel.
QImage drawIcon(int size);
QImage drawEmblem();     // 130 by 110, top left of the About box
QImage drawSidePanel();  // 90 by 237, shown squeezed into a near-square box
QImage drawViewscreen(); // 120 by 94, shown widened
