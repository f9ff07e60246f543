#include "platform/mci/session.h"

#include "platform/mci/command.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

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

bool isWav(const fs::path& file) {
    const QString extension = QString::fromLocal8Bit(file.extension().native());
    return extension.compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0;
}
} // namespace

Session::Session(std::unique_ptr<AudioOutput> output, DriveLocator locateDriveC, Opener open,
                 std::size_t cacheBytes)
    : locateDriveC_(std::move(locateDriveC))
    , open_(std::move(open))
    , cache_(cacheBytes)
    , output_(std::move(output)) {}

Session::~Session() {
    stopping_ = true;
    if (warmUp_.joinable())
        warmUp_.join();
}

std::int16_t Session::execute(const char* command) {
    try {
        const std::string text = command ? command : "";
        const Outcome outcome = play(text);
        if (tracing())
            std::fprintf(stderr, "mci: %s -> %d\n", text.c_str(), outcome.status);
        if (outcome.status != Ok)
            report(text, outcome);
        return outcome.status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvane-sound-modual: \"%s\" failed: %s\n", command ? command : "",
                     error.what());
        return UnsupportedFile;
    }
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
    const Decoded decoded = soundOf(file.path);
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

Decoded Session::soundOf(const fs::path& file) {
    const SoundCache::Stamp stamp = SoundCache::stampOf(file);
    if (std::optional<Decoded> known = cache_.find(file, stamp))
        return *known;
    Opened opened = open_(file);
    if (opened.status != Ok) {
        if (opened.status != FileNotFound)
            cache_.fail(file, stamp, opened.status);
        return {opened.status, {}};
    }
    SoundPtr sound = opened.job->sound();
    if (!sound->isStream())
        cache_.keep(file, stamp, sound);
    worker_.add(std::move(opened.job),
                [this, file, stamp](DecodeJob& job) { jobEnded(file, stamp, job); });
    return {Ok, std::move(sound)};
}

void Session::jobEnded(const fs::path& file, const SoundCache::Stamp& stamp, DecodeJob& job) {
    if (job.status() != Ok)
        cache_.fail(file, stamp, job.status());
    else
        cache_.trim(); // the sound has grown since it was kept
}

void Session::report(const std::string& command, const Outcome& outcome) {
    const std::string key = std::to_string(outcome.status) + ' ' + command;
    if (!reported_.insert(key).second)
        return;
    reportOrder_.push_back(key);
    if (reportOrder_.size() > reportMemory) {
        reported_.erase(reportOrder_.front());
        reportOrder_.pop_front();
    }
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
    warmUp_ = std::thread([this, path = found.path] {
        // Only what nothing else wants of the processor: the window and the plays come first.
        const sched_param lowest{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &lowest);
        decodeFolder(path);
        malloc_trim(0); // hand the decoder's passing buffers back
    });
}

// Decodes the folder's WAV files that fit in memory whole, into the cache, a block at a time
// so that closing the program never waits for a file.
void Session::decodeFolder(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (stopping_)
            return;
        if (!isWav(it->path()) || !it->is_regular_file(error))
            continue;
        const SoundCache::Stamp stamp = SoundCache::stampOf(it->path());
        if (cache_.find(it->path(), stamp))
            continue;
        Opened opened = open_(it->path());
        if (opened.status != Ok) {
            cache_.fail(it->path(), stamp, opened.status);
            continue;
        }
        if (opened.job->sound()->isStream())
            continue;
        while (stepSafely(*opened.job) != DecodeJob::Done)
            if (stopping_)
                return;
        if (opened.job->status() == Ok)
            cache_.keep(it->path(), stamp, opened.job->sound());
        else
            cache_.fail(it->path(), stamp, opened.job->status());
    }
}

} // namespace mci
