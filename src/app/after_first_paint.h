#pragma once
// Work that must not hold up the window's first appearance runs just after it instead.
#include <functional>

class QObject;

namespace app {

// Runs action once, as soon as the first widget has painted and the paint has gone out. The
// action is dropped if owner goes first.
void afterFirstPaint(QObject* owner, std::function<void()> action);

} // namespace app
