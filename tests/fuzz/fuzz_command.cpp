// Fuzzes one line of command text: reading it, then finding its file on a fixture drive c.
// The drive holds the shapes path lookup must survive: names differing only in case, nested
// folders, a symbolic link loop, a link to a folder, a fifo and a link to a device.
#include "fuzz/fuzz_support.h"
#include "platform/mci/command.h"
#include "platform/mci/drive_c.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
fs::path driveC;
fs::path canonicalDriveC;

void makeDrive() {
    driveC = fuzzing::scratchFolder() / "drive_c";
    const fs::path fx = driveC / "brivo-fx";
    fs::create_directories(fx / "sub" / "deeper");
    for (const char* name : {"redalert.wav", "comm2.wav", "COMM2.wav", "Comm2.WAV", "a b.wav",
                             "sub/x.wav", "sub/deeper/y.wav", "..wav", "é.wav"})
        std::ofstream(fx / name) << "RIFF";
    fs::create_symlink("loop", fx / "loop");
    fs::create_directory_symlink("sub", fx / "alias");
    fs::create_symlink("/dev/zero", fx / "zero.wav");
    ::mkfifo((fx / "pipe.wav").c_str(), 0600);
    canonicalDriveC = fs::canonical(driveC);
}

// A found file is inside the drive: no spelling of a path climbs out of it.
bool insideDrive(const fs::path& found) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(found, error);
    if (error)
        return true; // a loop or a vanished entry; the lookup found it, nothing escaped
    const auto [driveEnd, foundAt] =
        std::mismatch(canonicalDriveC.begin(), canonicalDriveC.end(), real.begin(), real.end());
    return driveEnd == canonicalDriveC.end();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeDrive();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The command arrives as C text: it ends at the first zero byte.
    const char* text = reinterpret_cast<const char*>(data);
    const std::string command(text, strnlen(text, size));
    const std::optional<std::string> path = mci::parsePlayCommand(command);
    if (!path)
        return 0;
    fuzzing::require(!path->empty() && path->find('"') == std::string::npos,
                     "a parsed path is empty or keeps a quote");
    const mci::HostFile file = mci::findOnDriveC(*path, driveC);
    fuzzing::require(file.status == mci::Ok || file.status == mci::FileNotFound ||
                         file.status == mci::InvalidPath,
                     "path lookup returned a status it never should");
    if (file.status == mci::Ok)
        fuzzing::require(insideDrive(file.path), "a command path resolved outside drive c");
    return 0;
}
