#pragma once
#include <QIcon>

namespace about {

// The program's icon: 32 by 32 pixels in 16 colours, with larger sizes for the desktop.
QIcon programIcon();

} // namespace about
