/*
 * Drives another program's window on the X display by faking input through XTEST, and reports when
 * a new window first paints. A window is remembered in window_ in one of two ways: waitForWindow
 * scans the root's children every 10 ms, and waitForFirstPaint listens for damage reports on
 * windows created after watchNewWindows. controlKey, pointAt and waitForTitle then act on that
 * window. watchNewWindows must come before waitForFirstPaint, because only it looks up the damage
 * extension's event base and selects creation events.
 */
#include "x_clicks.h"

#include <poll.h>
#include <thread>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// XOpenDisplay(nullptr) uses $DISPLAY and may return null, which connected() reports.
XClicks::XClicks()
    : display_(XOpenDisplay(nullptr)) {}

XClicks::~XClicks() {
    if (display_)
        XCloseDisplay(display_);
}

std::string XClicks::titleOf(unsigned long window) const {
    char* name = nullptr;
    // With no name set, the title is empty, and a non-empty prefix never matches it.
    if (!XFetchName(display_, window, &name) || !name)
        return {};
    std::string title = name;
    XFree(name);
    return title;
}

bool XClicks::waitForWindow(const std::string& prefix, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, XDefaultRootWindow(display_), &root, &parent, &children, &count);
        // The first viewable child whose title starts with prefix wins. rfind from position 0 is a
        // starts-with test, so "Orvane Sound Modual - [Main]" matches the prefix "Orvane".
        for (unsigned i = 0; i < count && !window_; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable && titleOf(children[i]).rfind(prefix, 0) == 0)
                window_ = children[i];
        }
        // XQueryTree allocates a new child list each round, so each one is freed here.
        if (children)
            XFree(children);
        if (window_)
            return true;
        // The 10 ms pause means a window can be found up to about 10 ms after it appears.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void XClicks::watchNewWindows() {
    // The extension is looked up only once. Without it, damageEventBase_ stays -1 and
    // waitForFirstPaint returns nothing.
    if (damageEventBase_ < 0) {
        int errorBase = 0;
        if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase))
            damageEventBase_ = -1;
    }
    // SubstructureNotifyMask on the root brings a CreateNotify for each new top-level window.
    XSelectInput(display_, XDefaultRootWindow(display_), SubstructureNotifyMask);
    // The round trip also puts the selection in force before the program is started.
    XSync(display_, True); // drop what came before
}

std::optional<std::chrono::steady_clock::time_point>
XClicks::waitForFirstPaint(const std::string& prefix, std::chrono::milliseconds deadline) {
    if (damageEventBase_ < 0)
        return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        while (XPending(display_)) {
            XEvent event{};
            XNextEvent(display_, &event);
            // Damage is recorded on every new top-level window, because which one will match is
            // not yet known.
            if (event.type == CreateNotify) {
                // From its birth, so that no paint goes unseen; the damage record goes with
                // the window.
                XDamageCreate(display_, event.xcreatewindow.window, XDamageReportNonEmpty);
            } else if (event.type == damageEventBase_ + XDamageNotify) {
                // A damage event arrives in the same XEvent storage, so it is read in place as its
                // own type.
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(display_, damage.drawable, &attributes) &&
                    attributes.map_state == IsViewable &&
                    titleOf(damage.drawable).rfind(prefix, 0) == 0) {
                    window_ = damage.drawable;
                    return std::chrono::steady_clock::now();
                }
                // With XDamageReportNonEmpty, a window reports again only once its damage is
                // emptied. Subtracting it lets a window whose title does not match yet report its
                // next paint.
                XDamageSubtract(display_, damage.damage, None, None);
            }
        }
        // This waits up to 50 ms for data on the X connection instead of spinning, so the deadline
        // can be overshot by about that much.
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, 50);
    }
    return std::nullopt;
}

// The title must equal title exactly and is polled every 10 ms. A window with no name reads as
// empty.
bool XClicks::waitForTitle(const std::string& title, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (titleOf(window_) == title)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void XClicks::controlKey(char letter) {
    // The focus goes to the remembered window first, so that the faked keys reach it.
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    const KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
    // A one-letter string gives that letter's keysym, so 'm' gives the keycode of M.
    const KeyCode key = XKeysymToKeycode(display_, XStringToKeysym(std::string(1, letter).c_str()));
    // Control goes down before the letter and comes up after it, so the program sees Ctrl held
    // during the letter.
    XTestFakeKeyEvent(display_, control, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    XTestFakeKeyEvent(display_, control, False, CurrentTime);
    // XFlush sends the queued requests without waiting for replies.
    XFlush(display_);
}

void XClicks::pointAt(int x, int y) {
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    // The window's own coordinates become root coordinates. For a window at root (100, 50),
    // pointAt(10, 20) moves the pointer to (110, 70).
    XTranslateCoordinates(display_, window_, XDefaultRootWindow(display_), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display_, XDefaultScreen(display_), rootX, rootY, CurrentTime);
    XFlush(display_);
}

void XClicks::click() {
    // The press and release happen wherever the pointer is, so pointAt normally comes first.
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    XFlush(display_);
}
