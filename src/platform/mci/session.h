#pragma once
// Carries out multimedia commands: finds, decodes and mixes recordings into one output.
#include "platform/mci/audio_output.h"
#include "platform/mci/drive_c.h"
#include "platform/mci/mixer.h"
#include "platform/mci/sound_cache.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace mci {

class Session {
public:
    using DriveLocator = std::function<std::filesystem::path()>;

    explicit Session(std::unique_ptr<AudioOutput> output, DriveLocator locateDriveC = driveCFolder,
                     SoundCache::Decoder decode = decodeFile);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Handles one command and returns its status at once. Writes the trace line when
    // ORVANE_MCI_TRACE=1, and one report line the first time each failure happens.
    std::int16_t execute(const char* command);

    // Opens the output and decodes the folder's WAV files on a background thread. Once only.
    void prepare(const char* folder);

private:
    struct Outcome {
        std::int16_t status = Ok;
        std::string reason;
    };
    Outcome play(const std::string& command);
    void report(const std::string& command, const Outcome& outcome);
    void decodeFolder(const std::filesystem::path& folder);

    DriveLocator locateDriveC_;
    SoundCache cache_;
    Mixer mixer_; // outlives the output that pulls from it
    std::unique_ptr<AudioOutput> output_;
    std::set<std::string> reported_;
    std::atomic<bool> stopping_{false};
    std::thread warmUp_;
};

} // namespace mci
