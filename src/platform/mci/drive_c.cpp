/*
 * Maps drive-c command paths onto one host folder. driveCCandidates builds an ordered list from
 * environment variables and the executable's location. driveCFolder picks the override, or else
 * the first candidate that is a directory. findOnDriveC checks the drive letter, normalises the
 * path into components, and walks them one at a time through matchEntry. A bad drive gives
 * InvalidPath; no folder, an unmatched component or a final path that does not exist gives
 * FileNotFound.
 */
#include "platform/mci/drive_c.h"

#include <cstdlib>
#include <optional>
#include <QString>
#include <system_error>

namespace fs = std::filesystem;

namespace mci {

namespace {
const char* const dataSubfolder = "orvane-sound-modual/drive_c";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // Empty entries are skipped: "/a::/b:" yields "/a" and "/b", and the loop ends once start
    // passes the size.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start)
            entries.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // ".." pops the previous component and is ignored at the top, so "c:\..\x" resolves to "x".
    // Empty parts from doubled separators and "." are dropped.
    auto finish = [&] {
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (const char c : path) {
        if (c == '\\' || c == '/')
            finish();
        else
            part += c;
    }
    finish();
    return parts;
}

// The entry of folder named like component: the exact name, else the first (in byte order)
// that differs only in letter case.
std::optional<fs::path> matchEntry(const fs::path& folder, const std::string& component) {
    std::error_code error;
    // symlink_status makes an exact-named entry count even when it is a dangling link. The final
    // exists check in findOnDriveC follows links.
    if (fs::exists(fs::symlink_status(folder / component, error)))
        return folder / component;
    // Names are decoded from the local 8-bit encoding and compared case-insensitively by Qt,
    // rather than byte by byte.
    const QString wanted = QString::fromLocal8Bit(component);
    std::optional<std::string> best;
    // An error opening or advancing the iterator ends the scan with whatever matched so far. A
    // folder that cannot be read yields nothing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (QString::fromLocal8Bit(name).compare(wanted, Qt::CaseInsensitive) == 0 &&
            (!best || name < *best))
            best = name;
    }
    if (!best)
        return std::nullopt;
    return folder / *best;
}
} // namespace

std::vector<fs::path> driveCCandidates() {
    if (const std::string forced = environment("ORVANE_DRIVE_C"); !forced.empty())
        return {fs::path(forced)};
    std::vector<fs::path> candidates;
    std::string dataHome = environment("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset, HOME/.local/share stands in. With neither set, no user folder is
    // added.
    if (dataHome.empty() && !environment("HOME").empty())
        dataHome = environment("HOME") + "/.local/share";
    if (!dataHome.empty())
        candidates.push_back(fs::path(dataHome) / dataSubfolder);
    std::string dataDirs = environment("XDG_DATA_DIRS");
    if (dataDirs.empty())
        dataDirs = "/usr/local/share:/usr/share";
    for (const std::string& entry : splitList(dataDirs))
        candidates.push_back(fs::path(entry) / dataSubfolder);
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        candidates.push_back(executable.parent_path().parent_path() / "share" / dataSubfolder);
    return candidates;
}

fs::path driveCFolder() {
    const std::vector<fs::path> candidates = driveCCandidates();
    // The override is returned even when it does not exist, so findOnDriveC then fails at its
    // exists check.
    if (!environment("ORVANE_DRIVE_C").empty())
        return candidates.front();
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (fs::is_directory(candidate, error))
            return candidate;
    }
    return {};
}

HostFile findOnDriveC(const std::string& commandPath, const fs::path& driveC) {
    // A letter and a colon are required. "c:" alone has no components and resolves to the drive
    // folder itself.
    if (commandPath.size() < 2 || commandPath[1] != ':' ||
        !std::isalpha(static_cast<unsigned char>(commandPath[0])))
        return {InvalidPath, {}};
    if (commandPath[0] != 'c' && commandPath[0] != 'C')
        return {InvalidPath, {}};
    if (driveC.empty())
        return {FileNotFound, {}};
    fs::path current = driveC;
    for (const std::string& component : components(commandPath.substr(2))) {
        const std::optional<fs::path> next = matchEntry(current, component);
        if (!next)
            return {FileNotFound, {}};
        current = *next;
    }
    std::error_code error;
    if (!fs::exists(current, error))
        return {FileNotFound, {}};
    return {Ok, current};
}

} // namespace mci
