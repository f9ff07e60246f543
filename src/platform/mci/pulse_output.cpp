/*
 * Plays a FrameSource through a PulseAudio threaded main loop. open starts the loop thread,
 * creates a context and connects without waiting. onContextState then creates a corked stream, and
 * onStreamState marks it Ready. wake writes to an eventfd watched by the loop, so kick runs on the
 * loop thread, where it prefills the buffer and uncorks. Write requests render more frames while
 * the stream runs, and corkWhenIdle corks and flushes after long silence. The stream therefore
 * runs only while there is something to play.
 */
#include "platform/mci/pulse_output.h"

#include "platform/mci/mci.h"
#include "platform/mci/sound.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace mci {

namespace {
// One frame is one float per output channel.
constexpr std::size_t frameBytes = sizeof(float) * outputChannels;
constexpr std::size_t framesPerMs = outputRate / 1000;
// A click while the stream runs is heard after what the server holds; a click on a corked
// stream is heard at once. Shorter buffers than these drop out when the machine is busy.
constexpr std::size_t targetFrames = 20 * framesPerMs;
constexpr std::size_t realTimeTargetFrames = 15 * framesPerMs;
constexpr std::size_t requestFrames = 2 * framesPerMs;
// Silence after the last voice before the stream is corked: well past the buffered tail.
constexpr std::size_t idleFrames = 100 * framesPerMs;

// Holds the threaded main loop's lock for its scope, so loop callbacks cannot run while open
// rebuilds the connection.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop)
        : loop_(loop) {
        pa_threaded_mainloop_lock(loop);
    }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// Asks for a modest real-time priority for the calling thread, as audio threads do; most
// desktop users may not have it, and then the thread stays as it is.
bool runInRealTime() {
    sched_param parameter{};
    parameter.sched_priority = 5;
    // SCHED_RR at priority 5. On refusal it returns false, and the stream then aims at
    // targetFrames rather than the shorter realTimeTargetFrames.
    return pthread_setschedparam(pthread_self(), SCHED_RR, &parameter) == 0;
}

// Cork and flush are not waited on; their operation reference is released at once.
void drop(pa_operation* operation) {
    if (operation)
        pa_operation_unref(operation);
}
} // namespace

PulseOutput::~PulseOutput() {
    // A null loop_ means startLoop never ran, so there is nothing to tear down.
    if (!loop_)
        return;
    // Stopping the loop thread first keeps callbacks from running while the connection and io
    // event are freed.
    pa_threaded_mainloop_stop(loop_);
    closeConnection();
    if (wakeEvent_)
        pa_threaded_mainloop_get_api(loop_)->io_free(wakeEvent_);
    pa_threaded_mainloop_free(loop_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool PulseOutput::startLoop() {
    if (loop_)
        return true;
    // The eventfd is non-blocking, so neither wake nor onWake can stall.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    loop_ = pa_threaded_mainloop_new();
    if (!loop_ || wakeFd_ < 0)
        return false;
    pa_threaded_mainloop_set_name(loop_, "sound output");
    // The loop calls onWake on its own thread whenever wakeFd_ becomes readable.
    wakeEvent_ =
        pa_threaded_mainloop_get_api(loop_)->io_new(pa_threaded_mainloop_get_api(loop_), wakeFd_,
                                                    PA_IO_EVENT_INPUT, &PulseOutput::onWake, this);
    return pa_threaded_mainloop_start(loop_) == 0;
}

void PulseOutput::closeConnection() {
    if (stream_) {
        // Callbacks are cleared before disconnecting, so the state changes of teardown do not
        // reach lost or write frames.
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

std::int16_t PulseOutput::open(FrameSource& source) {
    const State state = state_.load();
    // Connecting counts as Ok: the play is accepted and sounds once the stream is ready and kick
    // runs. Any other state builds a new connection.
    if (state == State::Ready || state == State::Connecting)
        return Ok;
    if (!startLoop())
        return NoAudioDevice;
    const LoopLock lock(loop_);
    closeConnection();
    source_ = &source;
    // The stream is created corked (PA_STREAM_START_CORKED), and corked_ mirrors that.
    corked_ = true;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Orvane Sound Modual");
    if (!context_)
        return NoAudioDevice;
    state_ = State::Connecting;
    pa_context_set_state_callback(context_, &PulseOutput::onContextState, this);
    // Never start a server of our own, and never wait here: a refused local socket fails at
    // once, anything slower finishes on the loop thread.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        state_ = State::Failed;
        return NoAudioDevice;
    }
    return state_.load() == State::Failed ? NoAudioDevice : Ok;
}

void PulseOutput::wake() {
    const std::uint64_t one = 1;
    // Each write adds to the eventfd counter, so several wakes before the loop reads collapse into
    // one onWake.
    if (wakeFd_ >= 0) [[maybe_unused]]
        const auto written = ::write(wakeFd_, &one, sizeof one);
}

void PulseOutput::onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags, void* self) {
    std::uint64_t count = 0;
    // Reading resets the counter so the descriptor stops reporting readable.
    [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
    static_cast<PulseOutput*>(self)->kick();
}

void PulseOutput::onContextState(pa_context* context, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        // The priority request runs here because this callback runs on the loop thread, the one
        // that renders. It is tried once per output.
        if (!output->priorityTried_) {
            output->priorityTried_ = true;
            output->realtime_ = runInRealTime();
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, outputRate, outputChannels};
        output->stream_ = pa_stream_new(context, "sound cues", &spec, nullptr);
        if (!output->stream_) {
            output->lost();
            return;
        }
        pa_stream_set_state_callback(output->stream_, &PulseOutput::onStreamState, output);
        pa_stream_set_write_callback(output->stream_, &PulseOutput::onWriteRequest, output);
        pa_stream_set_underflow_callback(output->stream_, &PulseOutput::onUnderflow, output);
        pa_buffer_attr attributes{};
        // -1 leaves maxlength, and below fragsize, to the server's defaults.
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        const std::size_t target = output->realtime_ ? realTimeTargetFrames : targetFrames;
        // tlength is in bytes: the target in frames times frameBytes.
        attributes.tlength = static_cast<std::uint32_t>(target * frameBytes);
        attributes.prebuf = 0; // start as soon as uncorked; never stall after an underrun
        // The server asks for at least requestFrames at a time.
        attributes.minreq = static_cast<std::uint32_t>(requestFrames * frameBytes);
        attributes.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        output->corked_ = true;
        if (pa_stream_connect_playback(output->stream_, nullptr, &attributes, flags, nullptr,
                                       nullptr) < 0)
            output->lost();
        return;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        output->lost();
        return;
    default:
        return;
    }
}

void PulseOutput::onStreamState(pa_stream* stream, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        // Ready is set before kick, so kick's state check passes and sounds queued while
        // connecting start now.
        output->state_ = State::Ready;
        output->kick();
        return;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        output->lost();
        return;
    default:
        return;
    }
}

void PulseOutput::lost() {
    state_ = State::Failed;
    // stopAll reports every voice finished, so the producer can still release sounds after the
    // output is gone.
    if (source_)
        source_->stopAll();
}

void PulseOutput::kick() {
    // Nothing to do when the stream is not ready, is already running (write requests feed it then)
    // or has nothing to play.
    if (state_.load() != State::Ready || !corked_ || !source_->hasWork())
        return;
    // Fresh frames go in before the uncork, so the first of them is what the server plays.
    writeFrames(pa_stream_writable_size(stream_));
    corked_ = false;
    drop(pa_stream_cork(stream_, 0, nullptr, nullptr));
}

void PulseOutput::onWriteRequest(pa_stream*, std::size_t bytes, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    // Requests that arrive while corked are ignored, since kick fills the buffer just before
    // uncorking.
    if (output->corked_)
        return; // what was asked for is written, fresh, by the next kick
    output->writeFrames(bytes);
    output->corkWhenIdle();
}

void PulseOutput::onUnderflow(pa_stream*, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    // Only underruns while running are counted; silence while corked is not.
    if (!output->corked_)
        ++output->underflows_;
}

void PulseOutput::writeFrames(std::size_t bytes) {
    // pa_stream_writable_size returns (size_t)-1 on error, which stops the loop. A remainder
    // smaller than one frame is left unwritten.
    while (bytes >= frameBytes && bytes != static_cast<std::size_t>(-1)) {
        void* data = nullptr;
        std::size_t size = bytes;
        // begin_write may grant less than asked. If 4096 bytes are asked and 2048 granted,
        // 2048/frameBytes frames are rendered, and the loop goes on for the rest.
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || !data || size < frameBytes)
            return;
        const std::size_t frames = size / frameBytes;
        source_->render(static_cast<float*>(data), frames);
        if (pa_stream_write(stream_, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= frames * frameBytes;
    }
}

void PulseOutput::corkWhenIdle() {
    // The stream corks only when nothing is queued or playing and idleFrames of silence have been
    // rendered in a row.
    if (source_->hasWork() || source_->silentFrames() < idleFrames)
        return;
    corked_ = true;
    drop(pa_stream_cork(stream_, 1, nullptr, nullptr));
    // Flushing drops what the server still holds, so after the next uncork the fresh frames from
    // kick are played first.
    drop(pa_stream_flush(stream_, nullptr, nullptr));
}

} // namespace mci
