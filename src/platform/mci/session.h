#pragma once
// Carries out multimedia commands: finds recordings, has them decoded off the caller's thread
// and mixes them into one output.
#include "platform/audio/audio_output.h"
#include "platform/audio/decode_worker.h"
#include "platform/audio/mixer.h"
#include "platform/audio/sound_cache.h"
#include "platform/mci/drive_c.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace mci {

class Session {
public:
    using DriveLocator = std::function<std::filesystem::path()>;
    // Distinct failures reported once each; beyond this many the oldest is forgotten.
    static constexpr std::size_t reportMemory = 256;

    explicit Session(std::unique_ptr<AudioOutput> output, DriveLocator locateDriveC = driveCFolder,
                     Opener open = openSoundFile,
                     std::size_t cacheBytes = SoundCache::defaultBudgetBytes);
    // Ends within a block's decoding time whatever is being decoded.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Handles one command and returns its status at once: it reads a sound file's header but
    // never decodes. Writes the trace line when ORVANE_MCI_TRACE=1, and one report line the
    // first time each failure happens. Never throws.
    std::int16_t execute(const char* command);

    // Opens the output and decodes the folder's WAV files on a background thread of the lowest
    // priority. Once only.
    void prepare(const char* folder);

    // The sound cache (for tests and measurements).
    SoundCache& cache() { return *cache_; }
    // Where the output's new sounds landed, by its own count (for the trace and measurements).
    StartCounts startCounts() const { return output_->startCounts(); }

private:
    struct Outcome {
        std::int16_t status = Ok;
        std::string reason;
    };
    Outcome play(const std::string& command);
    // The file's sound, from the cache or with its decoding handed to the worker.
    Decoded soundOf(const std::filesystem::path& file);
    void jobEnded(const std::filesystem::path& file, const SoundCache::Stamp& stamp,
                  DecodeJob& job);
    void report(const std::string& command, const Outcome& outcome);
    // The trace's line on where new sounds landed: when the counts have moved, or always.
    void traceStartCounts(bool always);

    DriveLocator locateDriveC_;
    Opener open_;
    std::shared_ptr<SoundCache> cache_; // shared with the folder's decoding
    Mixer mixer_;                       // outlives the output that pulls from it
    std::unique_ptr<AudioOutput> output_;
    std::set<std::string> reported_;
    std::deque<std::string> reportOrder_;
    StartCounts tracedCounts_;
    // The folder's decoding. Its thread, of the lowest priority, may wait long for the processor
    // on a busy machine: a closing session waits for it only briefly, and it keeps what it uses.
    struct WarmUp;
    std::shared_ptr<WarmUp> warmUp_;
    DecodeWorker worker_; // ends before the cache and mixer it reports to
};

} // namespace mci
