#include "platform/audio/pulse_output.h"

#include "platform/audio/mixer.h"
#include "platform/audio/output_support.h"
#include "platform/audio/sound.h"
#include "platform/audio/status.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <pulse/pulseaudio.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace mci {

namespace {
constexpr std::size_t frameBytes = sizeof(float) * outputChannels;
constexpr std::size_t framesPerMs = outputRate / 1000;
// What the server holds for us: deep enough that a busy machine does not starve the stream.
// New sounds do not wait behind it where the server takes rewrites.
constexpr std::size_t targetFrames = 100 * framesPerMs;
// Where new sounds would wait behind the buffer, a shorter one: a compromise with dropouts.
constexpr std::size_t shortTargetFrames = 20 * framesPerMs;
// A rewrite starts this far ahead of the point the server is playing, to cover the time
// the write takes to get there and the error of that point. With the play point carried
// forward over stale answers (see playFrameNow()), 3 ms lost 2 starts in 950 under two
// CPU-bound jobs, both where the server took 4 and 8 ms to take in the write.
constexpr std::int64_t rewriteMarginFrames = 3 * framesPerMs;
// How long a play point the server has shown is trusted over a later answer that puts it
// behind: short enough that a sink clock a little slower than ours does not add up.
constexpr std::int64_t playPointTrustNs = 1000 * 1000000LL;
// Silence after the last voice before the stream is corked: well past the buffered tail.
constexpr std::size_t idleFrames = 100 * framesPerMs;
static_assert(targetFrames * 6 / 5 < Mixer::historyFrames,
              "the mixer can step back over all the server holds");

using LoopLock =
    ScopedLock<pa_threaded_mainloop, pa_threaded_mainloop_lock, pa_threaded_mainloop_unlock>;

// Asks for a modest real-time priority for the calling thread, as audio threads do; most
// desktop users may not have it, and then the thread stays as it is.
bool runInRealTime() {
    if (!realtimeWanted())
        return false;
    sched_param parameter{};
    parameter.sched_priority = 5;
    return pthread_setschedparam(pthread_self(), SCHED_RR, &parameter) == 0;
}

std::int64_t nowNs() {
    return Mixer::steadyNanoseconds();
}

// Sets a loop timer to go off ms from now.
void fireIn(pa_mainloop_api* api, pa_time_event* event, int ms) {
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(ms) * 1000);
    api->time_restart(event, &when);
}

std::int64_t framesIn(std::int64_t ns) {
    return ns * std::int64_t(framesPerMs) / 1000000;
}

// The frame the server played when it answered.
std::int64_t playFrameAtAnswer(const pa_timing_info& timing) {
    const auto inSink = std::int64_t(timing.sink_usec * framesPerMs / 1000);
    return timing.read_index / std::int64_t(frameBytes) - inSink;
}

// The frame the server's answer says it plays now: where it played when it
// answered, carried forward by the answer's age.
std::int64_t answeredPlayFrame(const pa_timing_info& timing) {
    const auto ageNs = std::int64_t(pa_timeval_age(&timing.timestamp)) * 1000;
    return playFrameAtAnswer(timing) + framesIn(ageNs);
}

void drop(pa_operation* operation) {
    if (operation)
        pa_operation_unref(operation);
}
} // namespace

PulseOutput::~PulseOutput() {
    if (!loopRunning_)
        return;
    pa_threaded_mainloop_stop(loop_);
    closeConnection();
    freeLoop();
    trace_.writeOut();
}

bool PulseOutput::startLoop() {
    if (loopRunning_)
        return true;
    trace_.enableFromEnvironment();
    loop_ = pa_threaded_mainloop_new();
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (loop_ && wakeFd_ >= 0) {
        pa_threaded_mainloop_set_name(loop_, "sound output");
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        wakeEvent_ = api->io_new(api, wakeFd_, PA_IO_EVENT_INPUT, &PulseOutput::onWake, this);
        timeval never{};
        retryEvent_ = api->time_new(api, &never, &PulseOutput::onRetry, this);
        if (retryEvent_)
            api->time_restart(retryEvent_, nullptr);
        quietCheckEvent_ = api->time_new(api, &never, &PulseOutput::onQuietCheck, this);
        if (quietCheckEvent_)
            api->time_restart(quietCheckEvent_, nullptr);
        loopRunning_ =
            wakeEvent_ && retryEvent_ && quietCheckEvent_ && pa_threaded_mainloop_start(loop_) == 0;
    }
    // Whatever part failed, nothing stays half set up: the next open() starts from scratch.
    if (!loopRunning_)
        freeLoop();
    return loopRunning_;
}

void PulseOutput::freeLoop() {
    if (loop_) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        if (wakeEvent_)
            api->io_free(wakeEvent_);
        if (retryEvent_)
            api->time_free(retryEvent_);
        if (quietCheckEvent_)
            api->time_free(quietCheckEvent_);
        pa_threaded_mainloop_free(loop_);
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    loop_ = nullptr;
    wakeEvent_ = nullptr;
    retryEvent_ = nullptr;
    quietCheckEvent_ = nullptr;
    wakeFd_ = -1;
}

void PulseOutput::closeConnection() {
    if (stream_) {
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
    if (state_.load() == State::Ready)
        return checkServerAnswers();
    if (!startLoop())
        return NoAudioDevice;
    const LoopLock lock(loop_);
    source_ = &source;
    const State state = state_.load();
    if (state == State::Closed || state == State::Failed)
        connect();
    if (state_.load() == State::Ready)
        return Ok;
    return state_.load() == State::Connecting && recent(connectingSince_.load()) ? Ok
                                                                                 : NoAudioDevice;
}

// A playing stream whose server does not answer (a stopped or hung server) sounds nothing:
// its plays would only wait. A server that has not asked for data for a while may still be
// well (a sink that renders in long blocks asks seldom): while the stream plays, the loop asks
// the quiet server where it plays (see onQuietCheck()), and the server is judged by whether
// it answers.
std::int16_t PulseOutput::checkServerAnswers() {
    if (corked_.load() || recent(lastAnswer_.load()))
        return Ok;
    const std::int64_t asked = questionSince_.load();
    return asked != 0 && !recent(asked) ? NoAudioDevice : Ok;
}

void PulseOutput::onQuietCheck(pa_mainloop_api* api, pa_time_event* event, const timeval*,
                               void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (output->state_.load() != State::Ready || output->corked_.load())
        return;
    if (output->questionSince_.load() == 0 &&
        nowNs() - output->lastAnswer_.load() > std::int64_t(quietCheckMs) * 1000000) {
        pa_operation* question =
            pa_stream_update_timing_info(output->stream_, &PulseOutput::onAnswer, output);
        if (question)
            output->questionSince_ = nowNs();
        drop(question);
    }
    fireIn(api, event, quietCheckMs);
}

void PulseOutput::onAnswer(pa_stream*, int, void* self) {
    static_cast<PulseOutput*>(self)->heardFromServer();
}

void PulseOutput::heardFromServer() {
    lastAnswer_ = nowNs();
    questionSince_ = 0;
}

bool PulseOutput::recent(std::int64_t since) {
    return nowNs() - since < std::int64_t(connectGraceMs) * 1000000;
}

// Loop locked. Starts a fresh connection; a timer tries again if it does not come up.
void PulseOutput::connect() {
    closeConnection();
    setCorked(true);
    timingPending_ = false;
    placementsAsked_ = placementsAnswered_ = 0;
    questionSince_ = 0;
    // An attempt that hangs (a server that has gone away) and is replaced by the next one
    // does not make the wait young again.
    if (state_.exchange(State::Connecting) != State::Connecting)
        connectingSince_ = nowNs();
    retryLater();
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, applicationName);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, applicationId);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, applicationId);
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), applicationName,
                                            properties);
    pa_proplist_free(properties);
    if (!context_) {
        state_ = State::Failed;
        return;
    }
    pa_context_set_state_callback(context_, &PulseOutput::onContextState, this);
    // Never start a server of our own, and never wait here: a refused local socket fails at
    // once, anything slower finishes on the loop thread.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        state_ = State::Failed;
}

void PulseOutput::retryLater() {
    fireIn(pa_threaded_mainloop_get_api(loop_), retryEvent_, retryMs);
}

void PulseOutput::onRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (output->state_.load() != State::Ready)
        output->connect();
}

void PulseOutput::wake() {
    const std::uint64_t one = 1;
    if (wakeFd_ < 0)
        return;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

void PulseOutput::onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags, void* self) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto got = ::read(fd, &count, sizeof count);
    auto* output = static_cast<PulseOutput*>(self);
    output->trace_.note(OutputTrace::Event::Wake);
    output->kick();
}

void PulseOutput::onContextState(pa_context* context, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        if (!output->priorityTried_) {
            output->priorityTried_ = true;
            output->realtime_ = runInRealTime();
        }
        // The stream's buffer depends on the server: see onServerInfo().
        pa_operation* asked =
            pa_context_get_server_info(context, &PulseOutput::onServerInfo, output);
        if (!asked)
            output->lost();
        drop(asked);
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

void PulseOutput::onServerInfo(pa_context* context, const pa_server_info* info, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    // The PipeWire pulse layer does not play what is written over data it has taken: there a
    // new sound waits behind the buffer, so the buffer stays short.
    output->canRewrite_ = info && info->server_name && !std::strstr(info->server_name, "PipeWire");
    const std::size_t target = output->canRewrite_ ? targetFrames : shortTargetFrames;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, outputRate, outputChannels};
    // No media role: with one, the server would keep the stream's volume with every other
    // stream of that role (the desktop's alert sounds), not as this program's own.
    output->stream_ = pa_stream_new(context, "sound cues", &format, nullptr);
    if (!output->stream_) {
        output->lost();
        return;
    }
    pa_stream_set_state_callback(output->stream_, &PulseOutput::onStreamState, output);
    pa_stream_set_write_callback(output->stream_, &PulseOutput::onWriteRequest, output);
    pa_stream_set_underflow_callback(output->stream_, &PulseOutput::onUnderflow, output);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(target * frameBytes);
    attributes.prebuf = 0; // start as soon as uncorked; never stall after an underrun
    attributes.minreq = static_cast<std::uint32_t>(target / 5 * frameBytes);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    output->setCorked(true);
    if (pa_stream_connect_playback(output->stream_, nullptr, &attributes, flags, nullptr, nullptr) <
        0)
        output->lost();
}

void PulseOutput::onStreamState(pa_stream* stream, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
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
    if (source_)
        source_->stopAll();
    retryLater();
}

void PulseOutput::kick() {
    if (state_.load() != State::Ready || !source_->hasWork())
        return;
    if (corked_) {
        // Fresh frames go in before the uncork, so the first of them is what the server plays.
        writeFrames(pa_stream_writable_size(stream_), true);
        trace_.note(OutputTrace::Event::Uncork);
        setCorked(false);
        drop(pa_stream_cork(stream_, 0, nullptr, nullptr));
        return;
    }
    if (canRewrite_ && !timingPending_ && source_->startsWaiting()) {
        // Where is the server playing? The answer comes back to onTiming(); until then the
        // waiting starts are not rendered at the end of the buffer.
        pa_operation* asked = pa_stream_update_timing_info(stream_, &PulseOutput::onTiming, this);
        timingPending_ = asked != nullptr;
        timingAskedAt_ = nowNs();
        trace_.note(OutputTrace::Event::TimingAsked);
        drop(asked);
    }
}

void PulseOutput::onTiming(pa_stream* stream, int success, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    output->timingPending_ = false;
    const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    if (timing && !output->corked_ && !timing->read_index_corrupt && !timing->write_index_corrupt) {
        // Frames between the point being heard now and the end of what we wrote.
        const std::int64_t ahead =
            timing->write_index / std::int64_t(frameBytes) - output->playFrameNow(*timing);
        output->trace_.note(OutputTrace::Event::TimingAnswer, ahead,
                            (nowNs() - output->timingAskedAt_) * std::int64_t(framesPerMs) /
                                1000000);
        output->rewriteAhead(ahead);
    }
    output->writeFrames(pa_stream_writable_size(stream));
}

// Where the server plays now, in stream frames. An answer tells where it played when it
// answered; only the answer's age is added, not the question's way there (a server slow to
// answer has caught up by the time it does). But a sink whose thread was not run for a while
// answers with the point it had reached, then catches up at once to where the time says it
// plays: such an answer is stale by the whole stall, and a rewrite placed by it was played
// over before it arrived (36 ms round trips put starts 20 ms behind). A sink plays at its
// rate, so the best point shown in the last second, carried forward by the steady clock,
// says where it plays; the later of the two counts.
std::int64_t PulseOutput::playFrameNow(const pa_timing_info& timing) {
    const std::int64_t now = nowNs();
    const std::int64_t answered = answeredPlayFrame(timing);
    const std::int64_t atZero = answered - framesIn(now);
    if (playFrameAt_ == 0 || now - playFrameAt_ > playPointTrustNs || atZero >= playFrameAtZero_) {
        playFrameAtZero_ = atZero;
        playFrameAt_ = now;
    }
    trace_.note(OutputTrace::Event::TimingParts, std::int64_t(timing.sink_usec),
                playFrameAtZero_ - atZero);
    return playFrameAtZero_ + framesIn(now);
}

// Renders again, with the waiting starts, everything from just ahead of the point being
// heard, and writes it over what the server holds.
void PulseOutput::rewriteAhead(std::int64_t aheadFrames) {
    const std::int64_t wanted = aheadFrames - rewriteMarginFrames;
    if (wanted <= 0 || !source_->startsWaiting())
        return;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    const std::uint64_t admittedBefore = source_->startsAdmitted();
    std::size_t frames = source_->rewind(std::size_t(wanted));
    trace_.note(OutputTrace::Event::Rewrite, wanted, std::int64_t(frames));
    if (frames == 0)
        return; // appended instead, and counted there
    ++rewrites_;
    const std::int64_t startIndex = timing && !timing->write_index_corrupt
                                        ? timing->write_index - std::int64_t(frames * frameBytes)
                                        : INT64_MIN;
    const bool fellShort = std::int64_t(frames) < wanted;
    std::int64_t offset = -std::int64_t(frames * frameBytes);
    while (frames > 0) {
        void* data = nullptr;
        std::size_t size = frames * frameBytes;
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || !data || size < frameBytes)
            break;
        const std::size_t count = std::min(frames, size / frameBytes);
        source_->render(static_cast<float*>(data), count);
        if (pa_stream_write(stream_, data, count * frameBytes, nullptr, offset, PA_SEEK_RELATIVE) <
            0)
            break;
        offset = 0;
        frames -= count;
    }
    const std::uint64_t placed = source_->startsAdmitted() - admittedBefore;
    if (placed == 0)
        return;
    rewrittenStarts_ += placed;
    // The mixer's history did not reach back to the point wanted: the start came later.
    if (fellShort)
        waitedStarts_ += placed;
    else if (startIndex != INT64_MIN)
        checkPlacement(startIndex, placed);
}

// Asks where the server plays now that it has the rewrite: the server takes the rewrite
// before it answers, so a play point already past the rewrite's first frame means the server
// had played over it, and that much of the start is gone.
void PulseOutput::checkPlacement(std::int64_t startIndex, std::uint64_t starts) {
    if (placementsAsked_ - placementsAnswered_ == placementSlots)
        return; // a server this far behind is judged by the answers it owes
    pa_operation* asked =
        pa_stream_update_timing_info(stream_, &PulseOutput::onPlacementAnswer, this);
    if (!asked)
        return;
    placements_[placementsAsked_++ % placementSlots] = {startIndex, starts};
    drop(asked);
}

void PulseOutput::onPlacementAnswer(pa_stream* stream, int success, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (output->placementsAnswered_ == output->placementsAsked_)
        return;
    const Placement placement = output->placements_[output->placementsAnswered_++ % placementSlots];
    output->heardFromServer();
    const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    if (!timing || timing->read_index_corrupt)
        return;
    // By the answer's own point, as it was when the server answered (the rewrite had arrived).
    const std::int64_t lead =
        placement.startIndex / std::int64_t(frameBytes) - playFrameAtAnswer(*timing);
    output->playFrameNow(*timing); // a point the next rewrite may need
    output->trace_.note(OutputTrace::Event::Placement, lead, std::int64_t(placement.starts));
    if (lead < 0)
        output->lostStarts_ += placement.starts;
}

void PulseOutput::onWriteRequest(pa_stream*, std::size_t bytes, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    output->trace_.note(OutputTrace::Event::WriteRequest, std::int64_t(bytes));
    // What was asked for is written, fresh, by the next kick or by onTiming().
    output->heardFromServer();
    if (output->corked_ || output->timingPending_)
        return;
    // A sound started since the last wake goes where a rewrite puts it, not at the end of
    // the buffer: the answer to kick()'s question writes what was asked for.
    if (output->canRewrite_ && output->source_->startsWaiting()) {
        output->kick();
        if (output->timingPending_)
            return;
    }
    output->writeFrames(bytes);
    output->corkWhenIdle();
}

void PulseOutput::onUnderflow(pa_stream*, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (!output->corked_) {
        ++output->underflows_;
        output->trace_.note(OutputTrace::Event::Underflow);
    }
}

void PulseOutput::writeFrames(std::size_t bytes, bool streamStarting) {
    const std::uint64_t admittedBefore = source_->startsAdmitted();
    std::size_t written = 0;
    while (bytes >= frameBytes && bytes != static_cast<std::size_t>(-1)) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || !data || size < frameBytes)
            break;
        const std::size_t frames = size / frameBytes;
        source_->render(static_cast<float*>(data), frames);
        if (pa_stream_write(stream_, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            break;
        bytes -= frames * frameBytes;
        written += frames;
    }
    const std::uint64_t placed = source_->startsAdmitted() - admittedBefore;
    trace_.note(OutputTrace::Event::Written, std::int64_t(written), std::int64_t(placed));
    if (!streamStarting)
        waitedStarts_ += placed;
}

void PulseOutput::setCorked(bool corked) {
    if (!corked && corked_) {
        playFrameAt_ = 0;      // the play point starts again from the fresh frames
        lastAnswer_ = nowNs(); // the server has until connectGraceMs from now to ask
        fireIn(pa_threaded_mainloop_get_api(loop_), quietCheckEvent_, quietCheckMs);
    }
    corked_ = corked;
}

void PulseOutput::corkWhenIdle() {
    if (source_->hasWork() || source_->silentFrames() < idleFrames)
        return;
    setCorked(true);
    trace_.note(OutputTrace::Event::Cork);
    drop(pa_stream_cork(stream_, 1, nullptr, nullptr));
    drop(pa_stream_flush(stream_, nullptr, nullptr));
}

} // namespace mci
