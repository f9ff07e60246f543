#include "app/display_check.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace app {

namespace {
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether something listens on the unix socket; `abstract` names one outside the file system.
bool listening(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // cannot tell; let the window system judge
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

std::string whyNoDisplay() {
    // An explicit platform (offscreen, wayland, ...) knows what it needs.
    if (!variable("QT_QPA_PLATFORM").empty() || !variable("WAYLAND_DISPLAY").empty())
        return {};
    const std::string display = variable("DISPLAY");
    if (display.empty())
        return "no display to open (DISPLAY is not set)";
    // A local X server (":N" or ":N.S") listens on a unix socket; anything else is left
    // for the window system to judge.
    if (display.front() == ':') {
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1, display.find('.') - 1);
        if (!listening(socket, true) && !listening(socket, false))
            return "no X server answers on display " + display;
    }
    return {};
}
} // namespace

std::string missingDisplay(const std::string& program) {
    const std::string why = whyNoDisplay();
    if (why.empty())
        return {};
    return why + "; start it from a desktop session, or with no desktop on a virtual one: " +
           "xvfb-run -a " + program;
}

} // namespace app
