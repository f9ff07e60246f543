#pragma once
// What the sound outputs share: the name their streams carry, whether their audio thread asks
// for real time, and holding a server loop's lock.

#include <cstdlib>
#include <cstring>

namespace mci {

// How the program names itself to the sound server; the id is the desktop's (its menu entry's
// file name and its icon's name), so the desktop's mixer shows its icon.
inline constexpr const char* applicationName = "Orvane Sound Modual";
inline constexpr const char* applicationId = ORVANE_APP_ID;

// The outputs' audio threads run in real time where the system grants it, unless
// ORVANE_NO_REALTIME=1 (to see how an output fares without it).
inline bool realtimeWanted() {
    const char* off = std::getenv("ORVANE_NO_REALTIME");
    return !(off && std::strcmp(off, "1") == 0);
}

// Holds a server loop's lock for a scope.
template <typename Loop, void (*lock)(Loop*), void (*unlock)(Loop*)> class ScopedLock {
public:
    explicit ScopedLock(Loop* loop)
        : loop_(loop) {
        lock(loop);
    }
    ~ScopedLock() { unlock(loop_); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Loop* loop_;
};

} // namespace mci
