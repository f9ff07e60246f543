/*
 * Parses a line as a case-insensitive "play" verb, then blanks, then a path that may be wrapped in
 * one pair of double quotes.
 */
#include "platform/mci/command.h"

#include <algorithm>
#include <cctype>

namespace mci {

namespace {
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
} // namespace

std::optional<std::string> parsePlayCommand(const std::string& text) {
    std::string_view rest(text);
    // The verb ends at the first space or tab, so a line that starts with a blank gives length 0
    // and is rejected.
    const auto verbEnd = std::find_if(rest.begin(), rest.end(), isBlank);
    const auto verbLength = static_cast<std::size_t>(verbEnd - rest.begin());
    if (verbLength == 0 || !equalsIgnoringCase(rest.substr(0, verbLength), "play"))
        return std::nullopt;
    rest.remove_prefix(verbLength);
    // find_first_not_of gives npos when only blanks follow, and min clamps that to the size. For
    // "Play" alone, rest is empty and spaces is 0, so the line is rejected.
    const std::size_t spaces = std::min(rest.find_first_not_of(" \t"), rest.size());
    if (spaces == 0)
        return std::nullopt;
    rest.remove_prefix(spaces);
    while (!rest.empty() && (isBlank(rest.back()) || rest.back() == '\r' || rest.back() == '\n'))
        rest.remove_suffix(1);
    // Only a matching outer pair of quotes is stripped. A quote left anywhere inside makes the
    // line fail.
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    if (rest.empty() || rest.find('"') != std::string_view::npos)
        return std::nullopt;
    return std::string(rest);
}

} // namespace mci
