#pragma once
// Sound output through a PulseAudio (or PipeWire pulse) server: one long-lived stream.
//
// The stream keeps a deep buffer so a busy machine does not starve it. A sound started while
// the stream runs does not wait behind that buffer: the output asks where the server is
// playing, steps the mixer back to just ahead of that point and writes over what the server
// holds from there on. Servers that do not take such rewrites (the PipeWire pulse layer) play
// new sounds after the buffer instead.
#include "platform/audio/audio_output.h"
#include "platform/audio/output_trace.h"

#include <atomic>
#include <cstdint>
#include <pulse/mainloop-api.h>

struct pa_context;
struct pa_server_info;
struct pa_stream;
struct pa_timing_info;
struct pa_threaded_mainloop;

namespace mci {

class PulseOutput final : public AudioOutput {
public:
    PulseOutput() = default;
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // A connection that has not come up within connectGraceMs reports NoAudioDevice; it keeps
    // trying in the background, as does a lost one. So does a playing stream whose server has
    // neither asked for data nor answered a question for that long.
    static constexpr int connectGraceMs = 300;
    static constexpr int retryMs = 1000;
    // How long a playing stream's server may be quiet before it is asked whether it is there.
    static constexpr int quietCheckMs = 100;

    std::int16_t open(FrameSource& source) override;
    void wake() override;

    // Times the server ran out of our data while we were playing.
    std::uint64_t underflows() const { return underflows_.load(); }
    // True once a stream is ready to play.
    bool ready() const { return state_.load() == State::Ready; }
    // Times new sounds were written over what the server held.
    std::uint64_t rewrites() const { return rewrites_.load(); }
    // New sounds whose rewrite reached the server after it had played past their start: the
    // server's answer right after the rewrite puts its play point beyond the rewrite's first
    // frame, so the start was cut.
    std::uint64_t lostStarts() const { return lostStarts_.load(); }
    // New sounds started while the stream played that were not rewritten just ahead of the
    // play point (no answer from the server, a mixer history too short, a server that takes
    // no rewrites): they were appended to what the server held and came that much later.
    std::uint64_t waitedStarts() const { return waitedStarts_.load(); }
    StartCounts startCounts() const override {
        return {true, rewrittenStarts_.load(), lostStarts_.load(), waitedStarts_.load()};
    }

private:
    enum class State { Closed, Connecting, Ready, Failed };

    bool startLoop();
    void freeLoop();
    void connect();
    void closeConnection();
    void kick();
    void rewriteAhead(std::int64_t aheadFrames);
    // Appends bytes of the mix; starts it places waited behind the buffer unless the stream
    // is just starting.
    void writeFrames(std::size_t bytes, bool streamStarting = false);
    void checkPlacement(std::int64_t startIndex, std::uint64_t starts);
    std::int64_t playFrameNow(const pa_timing_info& timing);
    void setCorked(bool corked);
    void corkWhenIdle();
    std::int16_t checkServerAnswers();
    void heardFromServer();
    static bool recent(std::int64_t since);
    void lost();
    void retryLater();

    static void onContextState(pa_context* context, void* self);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWriteRequest(pa_stream* stream, std::size_t bytes, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    static void onTiming(pa_stream* stream, int success, void* self);
    static void onAnswer(pa_stream* stream, int success, void* self);
    static void onPlacementAnswer(pa_stream* stream, int success, void* self);
    static void onWake(pa_mainloop_api* api, pa_io_event* event, int fd, pa_io_event_flags flags,
                       void* self);
    static void onRetry(pa_mainloop_api* api, pa_time_event* event, const struct timeval* time,
                        void* self);
    static void onQuietCheck(pa_mainloop_api* api, pa_time_event* event, const struct timeval* time,
                             void* self);

    // producer thread
    bool loopRunning_ = false;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_io_event* wakeEvent_ = nullptr;
    pa_time_event* retryEvent_ = nullptr;
    pa_time_event* quietCheckEvent_ = nullptr;
    int wakeFd_ = -1;
    // loop thread, or the producer with the loop locked
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    FrameSource* source_ = nullptr;
    std::atomic<bool> corked_{true}; // read by open() too
    bool canRewrite_ = false;
    bool timingPending_ = false;
    // The best play point the server has shown in this stretch of playing, as the frame it
    // played at steady time zero (see playFrameNow()); 0 in playFrameAt_ when there is none.
    std::int64_t playFrameAtZero_ = 0;
    std::int64_t playFrameAt_ = 0;
    std::int64_t timingAskedAt_ = 0;
    bool priorityTried_ = false;
    bool realtime_ = false;
    std::atomic<State> state_{State::Closed};
    std::atomic<std::int64_t> connectingSince_{0};
    // when the server last asked for data or answered; when an unanswered question went (or 0)
    std::atomic<std::int64_t> lastAnswer_{0};
    std::atomic<std::int64_t> questionSince_{0};
    std::atomic<std::uint64_t> underflows_{0};
    std::atomic<std::uint64_t> rewrites_{0};
    std::atomic<std::uint64_t> rewrittenStarts_{0};
    std::atomic<std::uint64_t> lostStarts_{0};
    std::atomic<std::uint64_t> waitedStarts_{0};
    // loop thread: rewrites whose placement the server has still to confirm, oldest first
    struct Placement {
        std::int64_t startIndex = 0; // in the stream, bytes
        std::uint64_t starts = 0;
    };
    static constexpr std::size_t placementSlots = 16;
    Placement placements_[placementSlots]{};
    std::size_t placementsAsked_ = 0;
    std::size_t placementsAnswered_ = 0;
    OutputTrace trace_;
};

} // namespace mci
