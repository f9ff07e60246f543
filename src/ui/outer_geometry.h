#pragma once
#include "ui/twips.h"

#include <QRect>

class QWidget;

namespace ui {

// Places a top-level window so that its OUTER rectangle, window manager's frame
// included, is `outer`. The frame is known only once the manager has framed the
// window, some time after show(), so the size is corrected then, once.
void setOuterGeometry(QWidget* window, const QRect& outer);
// The same, for a window whose outer rectangle is given in twips.
void setOuterGeometry(QWidget* window, const Twips& outer);

} // namespace ui
