#pragma once
// Reads one line of multimedia command text.
#include <optional>
#include <string>

namespace mci {

// The path of a "Play <path>" command, quotes removed; nothing for any other text.
std::optional<std::string> parsePlayCommand(const std::string& text);

} // namespace mci
