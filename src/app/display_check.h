#pragma once
#include <string>

namespace app {

// Empty when a display can be opened, as far as can be told before Qt tries; otherwise
// one plain sentence saying why not and how to start `program` all the same.
std::string missingDisplay(const std::string& program);

} // namespace app
