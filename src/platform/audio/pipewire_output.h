#pragma once
// Sound output through a native PipeWire stream: one playback stream of 256 frames a quantum
// whose process callback mixes straight into the buffer the graph is about to play, on a
// real-time data thread.
//
// A low-latency stream sets the graph's quantum for every program on it, and starting or
// stopping it can make their sound skip. So the stream is set going at the first play, runs
// on (rendering silence) through a stretch of use, and is let go only after a long silence;
// a program left open then costs no processor time and forces nothing on the graph.
// The stream is created as soon as the daemon answers, inactive (linked to the sink but not
// run by the graph), so that the first play of a stretch only has to set it going; letting
// it go makes it inactive again.
#include "platform/audio/audio_output.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct pw_context;
struct pw_core;
struct pw_stream;
struct pw_thread_loop;
struct spa_source;

namespace mci {

class PipeWireOutput final : public AudioOutput {
public:
    static constexpr int defaultReleaseAfterMs = 60'000;
    // A connection that has not come up within connectGraceMs reports NoAudioDevice; it keeps
    // trying in the background every retryMs, as does a lost one. So does a running stream
    // the graph has not run for that long (a stopped or hung daemon would only hold its plays).
    static constexpr int connectGraceMs = 300;
    static constexpr int retryMs = 1000;
    // The stream's quantum: 256 frames at 48 kHz (5.3 ms).
    static constexpr int quantumFrames = 256;

    // releaseAfterMs: the silence after which the stream is let go.
    explicit PipeWireOutput(int releaseAfterMs = defaultReleaseAfterMs);
    ~PipeWireOutput() override;
    PipeWireOutput(const PipeWireOutput&) = delete;
    PipeWireOutput& operator=(const PipeWireOutput&) = delete;

    std::int16_t open(FrameSource& source) override;
    void wake() override;

    // True while the daemon answers.
    bool ready() const { return state_.load() == State::Ready; }
    // True while the graph runs our playback stream.
    bool streaming() const { return streamUp_.load(); }
    // Times the playback stream was set going.
    std::uint64_t streamStarts() const { return streamStarts_.load(); }
    // Times a playback stream was created (once per connection).
    std::uint64_t streamCreations() const { return streamCreations_.load(); }

private:
    enum class State { Closed, Connecting, Ready, Failed };

    bool startLoop();
    void freeLoop();
    void connect();
    void closeConnection();
    void lost();
    void retryLater();
    void createStream(bool active);
    void activate();
    void markRunning();
    bool graphRunsUs() const;
    void releaseStream();
    void checkSilence();
    void process() noexcept;

    static void onCoreDone(void* self, std::uint32_t id, int seq);
    static void onCoreError(void* self, std::uint32_t id, int seq, int res, const char* message);
    static void onStreamState(void* self, int old, int state, const char* error);
    static void onProcess(void* self);
    static void onWake(void* self, std::uint64_t count);
    static void onRetry(void* self, std::uint64_t expirations);
    static void onSilenceCheck(void* self, std::uint64_t expirations);

    struct Listeners;

    const int releaseAfterMs_;
    // producer thread
    bool loopRunning_ = false;
    pw_thread_loop* loop_ = nullptr;
    spa_source* wakeEvent_ = nullptr;
    spa_source* retryTimer_ = nullptr;
    spa_source* silenceTimer_ = nullptr;
    std::unique_ptr<Listeners> listeners_;
    // loop thread, or the producer with the loop locked
    pw_context* context_ = nullptr; // made once a daemon listens
    pw_core* core_ = nullptr;
    pw_stream* stream_ = nullptr;
    int syncSeq_ = 0;
    std::atomic<FrameSource*> source_{nullptr};
    std::atomic<State> state_{State::Closed};
    std::atomic<std::int64_t> connectingSince_{0};
    std::atomic<bool> streamUp_{false};
    // When the graph last ran the stream (or it was set going), on the steady clock.
    std::atomic<std::int64_t> lastCycle_{0};
    std::atomic<std::uint64_t> streamStarts_{0};
    std::atomic<std::uint64_t> streamCreations_{0};
    // data thread: set once the mix has been silent for the release time
    std::atomic<bool> longSilence_{false};
};

} // namespace mci
