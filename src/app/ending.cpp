#include "app/ending.h"

#include <QCoreApplication>

namespace app {

void endProgram() {
    // The event loop returns without handling anything further; main() then
    // destroys every window, shown, hidden or never shown.
    QCoreApplication::exit(0);
}

} // namespace app
