#pragma once
#include <string>

namespace app {

// Empty when a display can be opened, as far as can be told before Qt tries; otherwise
// one plain sentence saying why not.
std::string missingDisplay();

} // namespace app
