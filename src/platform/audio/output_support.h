#pragma once
// What the sound outputs share: the name their streams carry, and holding a server loop's lock.

namespace mci {

// How the program names itself to the sound server; the id is the desktop's (its menu entry's
// file name and its icon's name), so the desktop's mixer shows its icon.
inline constexpr const char* applicationName = "Orvane Sound Modual";
inline constexpr const char* applicationId = ORVANE_APP_ID;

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
