#pragma once
// Drive c on a host without drive letters: the one place that maps command paths to host files.
#include "platform/mci/mci.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mci {

// The folders that may stand for drive c, in order of preference: $ORVANE_DRIVE_C alone when
// set; otherwise orvane-sound-modual/drive_c under $XDG_DATA_HOME and under each entry of
// $XDG_DATA_DIRS, then share/orvane-sound-modual/drive_c beside the executable's folder.
std::vector<std::filesystem::path> driveCCandidates();

// The first candidate that exists ($ORVANE_DRIVE_C as given); empty when none does.
std::filesystem::path driveCFolder();

struct HostFile {
    Status status = FileNotFound;
    std::filesystem::path path; // set when status is Ok
};

// Finds the host file for a command path such as "c:\brivo-fx\redalert.wav". Components are
// separated by backslashes (or slashes) and matched without regard to letter case, an exact
// match first; "." and ".." never climb above the drive's folder.
HostFile findOnDriveC(const std::string& commandPath, const std::filesystem::path& driveC);

} // namespace mci
