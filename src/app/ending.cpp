#include "app/ending.h"

#include <cstdlib>
#include <QCoreApplication>

namespace app {

void endProgram() {
    // The event loop returns without handling anything further; main() then
    // destroys every window, shown, hidden or never shown.
    QCoreApplication::exit(0);
}

bool displayAvailable() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    // An explicit platform (offscreen, wayland, ...) knows what it needs.
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace app
