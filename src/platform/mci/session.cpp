#include "platform/mci/session.h"

#include "platform/mci/command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <QString>

namespace fs = std::filesystem;

namespace mci {

namespace {
std::string describeDriveC(const fs::path& folder) {
    if (!folder.empty())
        return "drive c is " + folder.string();
    std::string looked;
    for (const fs::path& candidate : driveCCandidates())
        looked += (looked.empty() ? "" : ", ") + candidate.string();
    return "no folder stands for drive c; looked in " + looked;
}

bool tracing() {
    const char* trace = std::getenv("ORVANE_MCI_TRACE");
    return trace && std::strcmp(trace, "1") == 0;
}
} // namespace

Session::Session(std::unique_ptr<AudioOutput> output, DriveLocator locateDriveC,
                 SoundCache::Decoder decode)
    : locateDriveC_(std::move(locateDriveC))
    , cache_(std::move(decode))
    , output_(std::move(output)) {}

Session::~Session() {
    stopping_ = true;
    if (warmUp_.joinable())
        warmUp_.join();
}

std::int16_t Session::execute(const char* command) {
    const std::string text = command ? command : "";
    const Outcome outcome = play(text);
    if (tracing())
        std::fprintf(stderr, "mci: %s -> %d\n", text.c_str(), outcome.status);
    if (outcome.status != Ok)
        report(text, outcome);
    return outcome.status;
}

Session::Outcome Session::play(const std::string& command) {
    const std::optional<std::string> path = parsePlayCommand(command);
    if (!path)
        return {UnrecognisedCommand, "not a command; the one command is Play <path>"};
    const fs::path driveC = locateDriveC_();
    const HostFile file = findOnDriveC(*path, driveC);
    if (file.status == InvalidPath)
        return {InvalidPath, "only paths on drive c (c:\\...) exist"};
    if (file.status != Ok)
        return {file.status, "file not found (" + describeDriveC(driveC) + ")"};
    const Decoded decoded = cache_.get(file.path);
    if (decoded.status != Ok)
        return {decoded.status, (decoded.status == FileNotFound ? "file not found: "
                                                                : "not a readable sound file: ") +
                                    file.path.string()};
    if (output_->open(mixer_) != Ok)
        return {NoAudioDevice, "no sound server answers (the next play tries again)"};
    if (mixer_.start(decoded.sound) != Ok)
        return {QueueFull, "plays come faster than the sound output takes them; this one is "
                           "dropped"};
    output_->wake();
    return {Ok, {}};
}

void Session::report(const std::string& command, const Outcome& outcome) {
    if (!reported_.insert(std::to_string(outcome.status) + ' ' + command).second)
        return;
    std::fprintf(stderr, "orvane-sound-modual: \"%s\" failed: %s\n", command.c_str(),
                 outcome.reason.c_str());
}

void Session::prepare(const char* folder) {
    if (warmUp_.joinable())
        return;
    output_->open(mixer_);
    const HostFile found = findOnDriveC(folder ? folder : "", locateDriveC_());
    if (found.status != Ok)
        return;
    warmUp_ = std::thread([this, path = found.path] { decodeFolder(path); });
}

void Session::decodeFolder(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (stopping_)
            return;
        const QString extension = QString::fromLocal8Bit(it->path().extension().native());
        if (extension.compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0 &&
            it->is_regular_file(error))
            cache_.get(it->path());
    }
}

} // namespace mci
