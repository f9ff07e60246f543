#pragma once
// Clicks and keys sent to another program's window on the X display in $DISPLAY, through
// the XTEST extension: the events reach the program as a user's would, with no process
// started per click.
#include <chrono>
#include <optional>
#include <string>

struct _XDisplay;

class XClicks {
public:
    XClicks();
    ~XClicks();
    XClicks(const XClicks&) = delete;
    XClicks& operator=(const XClicks&) = delete;

    bool connected() const { return display_ != nullptr; }
    // Waits for a top-level window whose title starts with prefix; remembers it.
    bool waitForWindow(const std::string& prefix, std::chrono::milliseconds deadline);
    // Watches for top-level windows created from now on, forgetting those before: call
    // before starting the program.
    void watchNewWindows();
    // Waits for the first paint into a shown top-level window created since watchNewWindows()
    // whose title starts with prefix, and returns when news of it reached us (or nothing at
    // the deadline).
    std::optional<std::chrono::steady_clock::time_point>
    waitForFirstPaint(const std::string& prefix, std::chrono::milliseconds deadline);
    // Waits until the remembered window's title is exactly title.
    bool waitForTitle(const std::string& title, std::chrono::milliseconds deadline);
    // Ctrl plus a letter, to the remembered window.
    void controlKey(char letter);
    // Moves the pointer to (x, y) in the remembered window's own coordinates.
    void pointAt(int x, int y);
    // A left click where the pointer is.
    void click();

private:
    std::string titleOf(unsigned long window) const;

    _XDisplay* display_ = nullptr;
    int damageEventBase_ = -1;
    unsigned long window_ = 0;
};
