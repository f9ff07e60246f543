#pragma once
#include <QRect>

class QWidget;

namespace app {

// Places a top-level window so that its OUTER rectangle, window manager's frame
// included, is `outer`. The frame is known only once the manager has framed the
// window, some time after show(), so the size is corrected then, once.
void setOuterGeometry(QWidget* window, const QRect& outer);

} // namespace app
