/*
 * Turns one command line into a play: parse it, resolve the path on drive c, get the sound from
 * the shared cache or open it and hand its decoding to the worker, then open the output against
 * the mixer, start the sound in the mixer and wake the output. Each failure goes to report, which
 * writes each distinct status and command pair only once. prepare may start a detached,
 * idle-priority thread that decodes a folder's WAV files into the same cache. The destructor waits
 * for that thread only briefly.
 */
#include "platform/mci/session.h"

#include "platform/mci/command.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <QString>
#include <thread>

namespace fs = std::filesystem;

namespace mci {

namespace {
// An empty folder means no candidate was found; the reply lists every candidate, comma-separated,
// for example "looked in a, b".
std::string describeDriveC(const fs::path& folder) {
    if (!folder.empty())
        return "drive c is " + folder.string();
    std::string looked;
    for (const fs::path& candidate : driveCCandidates())
        looked += (looked.empty() ? "" : ", ") + candidate.string();
    return "no folder stands for drive c; looked in " + looked;
}

// Tracing is on only when the variable is exactly "1"; "true" or "01" leave it off.
bool tracing() {
    const char* trace = std::getenv("ORVANE_MCI_TRACE");
    return trace && std::strcmp(trace, "1") == 0;
}

// The comparison ignores case, so both ".WAV" and ".wav" count.
bool isWav(const fs::path& file) {
    const QString extension = QString::fromLocal8Bit(file.extension().native());
    return extension.compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0;
}

// How long a closing session waits for the folder's decoding to see that it should stop.
constexpr auto warmUpStopWait = std::chrono::milliseconds(150);

// Decodes the folder's WAV files that fit in memory whole into the cache, a block at a time so
// that a stop is seen within a block.
void decodeFolder(SoundCache& cache, const Opener& open, const fs::path& folder,
                  const std::atomic<bool>& stopping) {
    std::error_code error;
    // The error_code overloads make an unreadable folder or a failing step end the loop instead of
    // throwing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (stopping)
            return;
        if (!isWav(it->path()) || !it->is_regular_file(error))
            continue;
        const SoundCache::Stamp stamp = SoundCache::stampOf(it->path());
        // A file the cache already knows for this stamp is not opened again.
        if (cache.find(it->path(), stamp))
            continue;
        Opened opened = open(it->path());
        if (opened.status != Ok) {
            cache.fail(it->path(), stamp, opened.status);
            continue;
        }
        // Sounds that play as streams are never decoded whole here.
        if (opened.job->sound()->isStream())
            continue;
        // stopping is checked after every step, so a stop is seen within one block; the job is
        // then dropped unfinished.
        while (stepSafely(*opened.job) != DecodeJob::Done)
            if (stopping)
                return;
        if (opened.job->status() == Ok)
            cache.keep(it->path(), stamp, opened.job->sound());
        else
            cache.fail(it->path(), stamp, opened.job->status());
    }
}
} // namespace

// Shared by the session and the folder's thread: done and ended are guarded by mutex, while
// stopping is read lock-free by the thread.
struct Session::WarmUp {
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

Session::Session(std::unique_ptr<AudioOutput> output, DriveLocator locateDriveC, Opener open,
                 std::size_t cacheBytes)
    : locateDriveC_(std::move(locateDriveC))
    , open_(std::move(open))
    , cache_(std::make_shared<SoundCache>(cacheBytes))
    , output_(std::move(output)) {}

// Waits at most warmUpStopWait (150 ms). A thread still running keeps its own shared pointers to
// WarmUp and the cache, so it can finish later on its own.
Session::~Session() {
    if (tracing())
        traceStartCounts(true);
    // Without prepare there is no thread to wait for.
    if (!warmUp_)
        return;
    warmUp_->stopping = true;
    std::unique_lock lock(warmUp_->mutex);
    warmUp_->ended.wait_for(lock, warmUpStopWait, [&] { return warmUp_->done; });
}

// Any exception becomes UnsupportedFile plus one stderr line. A null command is treated as empty
// text.
std::int16_t Session::execute(const char* command) {
    try {
        const std::string text = command ? command : "";
        const Outcome outcome = play(text);
        if (tracing()) {
            std::fprintf(stderr, "mci: %s -> %d\n", text.c_str(), outcome.status);
            traceStartCounts(false);
        }
        if (outcome.status != Ok)
            report(text, outcome);
        return outcome.status;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvane-sound-modual: \"%s\" failed: %s\n", command ? command : "",
                     error.what());
        return UnsupportedFile;
    }
}

// The checks run in order and the first failure ends the play, so no sound reaches the mixer
// unless every earlier step succeeded.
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
    // The output is asked to open on every play, so after this failure the next play tries again.
    if (output_->open(mixer_) != Ok)
        return {NoAudioDevice, "no sound server answers (the next play tries again)"};
    if (mixer_.start(decoded.sound) != Ok)
        return {QueueFull, "plays come faster than the sound output takes them; this one is "
                           "dropped"};
    // Called only after the mixer holds the new sound.
    output_->wake();
    return {Ok, {}};
}

// A cache hit costs only a stat. On a miss, only the header is read here and the rest of the
// decoding goes to the worker.
Decoded Session::soundOf(const fs::path& file) {
    const SoundCache::Stamp stamp = SoundCache::stampOf(file);
    if (std::optional<Decoded> known = cache_->find(file, stamp))
        return *known;
    Opened opened = open_(file);
    if (opened.status != Ok) {
        // A missing file is not recorded as failed.
        if (opened.status != FileNotFound)
            cache_->fail(file, stamp, opened.status);
        return {opened.status, {}};
    }
    SoundPtr sound = opened.job->sound();
    // A non-stream sound is kept at once, before the worker fills it, so later plays share the
    // same object.
    if (!sound->isStream())
        cache_->keep(file, stamp, sound);
    // The callback captures this. worker_ is the last member, so it is destroyed first, before the
    // cache and mixer it reports to.
    worker_.add(std::move(opened.job),
                [this, file, stamp](DecodeJob& job) { jobEnded(file, stamp, job); });
    return {Ok, std::move(sound)};
}

// A failed job replaces the kept entry with its failure. A finished one makes the cache re-check
// its budget against the sound's grown size.
void Session::jobEnded(const fs::path& file, const SoundCache::Stamp& stamp, DecodeJob& job) {
    if (job.status() != Ok)
        cache_->fail(file, stamp, job.status());
    else
        cache_->trim(); // the sound has grown since it was kept
}

// The output places a sound after the play that started it has returned, so a line shows
// the counts up to the plays before it.
void Session::traceStartCounts(bool always) {
    // Returns early for an output that cannot count. Otherwise it prints only when one of the
    // three counts moved since the last line, unless always is set, as in the destructor.
    const StartCounts counts = output_->startCounts();
    if (!counts.known)
        return;
    if (!always && counts.rewritten == tracedCounts_.rewritten &&
        counts.lost == tracedCounts_.lost && counts.waited == tracedCounts_.waited)
        return;
    tracedCounts_ = counts;
    std::fprintf(stderr,
                 "mci: sound output so far: %llu starts rewritten ahead of the play point, "
                 "%llu of them lost their start, %llu waited behind the buffer\n",
                 static_cast<unsigned long long>(counts.rewritten),
                 static_cast<unsigned long long>(counts.lost),
                 static_cast<unsigned long long>(counts.waited));
}

void Session::report(const std::string& command, const Outcome& outcome) {
    // The key joins the status and the command, so the same command failing with a different
    // status is reported again.
    const std::string key = std::to_string(outcome.status) + ' ' + command;
    if (!reported_.insert(key).second)
        return;
    reportOrder_.push_back(key);
    // Oldest first: once more than reportMemory (256) keys are held, the earliest is forgotten and
    // can be reported once more.
    if (reportOrder_.size() > reportMemory) {
        reported_.erase(reportOrder_.front());
        reportOrder_.pop_front();
    }
    std::fprintf(stderr, "orvane-sound-modual: \"%s\" failed: %s\n", command.c_str(),
                 outcome.reason.c_str());
}

// Guarded by warmUp_, so only the first call starts a thread. The output is opened even when the
// folder is not found.
void Session::prepare(const char* folder) {
    if (warmUp_)
        return;
    output_->open(mixer_);
    const HostFile found = findOnDriveC(folder ? folder : "", locateDriveC_());
    if (found.status != Ok)
        return;
    warmUp_ = std::make_shared<WarmUp>();
    // The thread captures copies of the shared pointers and the opener and never touches the
    // Session, which may already be gone.
    std::thread([warmUp = warmUp_, cache = cache_, open = open_, path = found.path] {
        // Only what nothing else wants of the processor: the window and the plays come first.
        const sched_param lowest{};
        // A zeroed sched_param gives the priority 0 that SCHED_IDLE takes. A failure is ignored
        // and the thread runs at normal priority.
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &lowest);
        decodeFolder(*cache, open, path, warmUp->stopping);
        malloc_trim(0); // hand the decoder's passing buffers back
        // done is set under the mutex so that the destructor's predicate wait cannot miss the
        // notify.
        const std::lock_guard lock(warmUp->mutex);
        warmUp->done = true;
        warmUp->ended.notify_all();
    }).detach();
}

} // namespace mci
