/*
 * Declares a sound output that feeds a PulseAudio server from a FrameSource through a threaded
 * main loop, a context and one stream. The static callbacks receive the object as their void
 * pointer and route the server's context and stream state changes, write requests and underflows
 * to it. onWake answers I/O readiness on the descriptor held in wakeFd_.
 */
#pragma once
// Sound output through a PulseAudio (or PipeWire pulse) server: one long-lived stream.
#include "platform/mci/audio_output.h"

#include <atomic>
#include <cstdint>
#include <pulse/mainloop-api.h>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace mci {

class PulseOutput final : public AudioOutput {
public:
    PulseOutput() = default;
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    std::int16_t open(FrameSource& source) override;
    void wake() override;

    // Times the server ran out of our data while we were playing.
    std::uint64_t underflows() const { return underflows_.load(); }

private:
    enum class State { Closed, Connecting, Ready, Failed };

    bool startLoop();
    void closeConnection();
    void kick();
    void writeFrames(std::size_t bytes);
    void corkWhenIdle();
    void lost();

    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWriteRequest(pa_stream* stream, std::size_t bytes, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    static void onWake(pa_mainloop_api* api, pa_io_event* event, int fd, pa_io_event_flags flags,
                       void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_io_event* wakeEvent_ = nullptr;
    int wakeFd_ = -1;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    FrameSource* source_ = nullptr;
    // loop thread only
    bool corked_ = true;
    bool priorityTried_ = false;
    bool realtime_ = false;
    // Atomic, unlike the loop-only flags, so threads other than the loop thread can read it;
    // starts Closed.
    std::atomic<State> state_{State::Closed};
    std::atomic<std::uint64_t> underflows_{0};
};

} // namespace mci
