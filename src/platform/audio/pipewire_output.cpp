#include "platform/audio/pipewire_output.h"

#include "platform/audio/mixer.h"
#include "platform/audio/output_support.h"
#include "platform/audio/pipewire_client.h"
#include "platform/audio/sound.h"
#include "platform/audio/status.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/pod/builder.h>
#include <string>

namespace mci {

namespace {
constexpr std::uint32_t frameBytes = sizeof(float) * outputChannels;

std::int64_t nowNs() {
    return Mixer::steadyNanoseconds();
}

void arm(pw_loop* loop, spa_source* timer, int ms, int repeatMs = 0) {
    auto spec = [](int value) {
        timespec time{};
        time.tv_sec = value / 1000;
        time.tv_nsec = long(value % 1000) * 1000000;
        return time;
    };
    // A zero time disarms the timer: the soonest is one nanosecond.
    timespec value = spec(ms);
    if (ms <= 0)
        value.tv_nsec = 1;
    timespec interval = spec(repeatMs);
    pw_loop_update_timer(loop, timer, &value, &interval, false);
}

void disarm(pw_loop* loop, spa_source* timer) {
    timespec zero{};
    pw_loop_update_timer(loop, timer, &zero, &zero, false);
}

using LoopLock = ScopedLock<pw_thread_loop, pw_thread_loop_lock, pw_thread_loop_unlock>;
} // namespace

struct PipeWireOutput::Listeners {
    pw_core_events coreEvents{};
    spa_hook coreHook{};
    pw_stream_events streamEvents{};
    spa_hook streamHook{};
};

PipeWireOutput::PipeWireOutput(int releaseAfterMs)
    : releaseAfterMs_(releaseAfterMs)
    , listeners_(std::make_unique<Listeners>()) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
    listeners_->coreEvents.version = PW_VERSION_CORE_EVENTS;
    listeners_->coreEvents.done = &PipeWireOutput::onCoreDone;
    listeners_->coreEvents.error = &PipeWireOutput::onCoreError;
    listeners_->streamEvents.version = PW_VERSION_STREAM_EVENTS;
    listeners_->streamEvents.state_changed = [](void* self, pw_stream_state old,
                                                pw_stream_state state, const char* error) {
        onStreamState(self, int(old), int(state), error);
    };
    listeners_->streamEvents.process = &PipeWireOutput::onProcess;
}

PipeWireOutput::~PipeWireOutput() {
    if (!loopRunning_)
        return;
    pw_thread_loop_stop(loop_);
    closeConnection();
    freeLoop();
}

bool PipeWireOutput::startLoop() {
    if (loopRunning_)
        return true;
    loop_ = pw_thread_loop_new("sound output", nullptr);
    if (loop_) {
        pw_loop* loop = pw_thread_loop_get_loop(loop_);
        wakeEvent_ = pw_loop_add_event(loop, &PipeWireOutput::onWake, this);
        retryTimer_ = pw_loop_add_timer(loop, &PipeWireOutput::onRetry, this);
        silenceTimer_ = pw_loop_add_timer(loop, &PipeWireOutput::onSilenceCheck, this);
        loopRunning_ =
            wakeEvent_ && retryTimer_ && silenceTimer_ && pw_thread_loop_start(loop_) == 0;
    }
    // Whatever part failed, nothing stays half set up: the next open() starts from scratch.
    if (!loopRunning_)
        freeLoop();
    return loopRunning_;
}

void PipeWireOutput::freeLoop() {
    if (loop_) {
        pw_loop* loop = pw_thread_loop_get_loop(loop_);
        for (spa_source* source : {wakeEvent_, retryTimer_, silenceTimer_})
            if (source)
                pw_loop_destroy_source(loop, source);
        if (context_)
            pw_context_destroy(context_);
        pw_thread_loop_destroy(loop_);
    }
    loop_ = nullptr;
    context_ = nullptr;
    wakeEvent_ = nullptr;
    retryTimer_ = nullptr;
    silenceTimer_ = nullptr;
}

std::int16_t PipeWireOutput::open(FrameSource& source) {
    if (state_.load() == State::Ready)
        return graphRunsUs() ? Ok : NoAudioDevice;
    if (!startLoop())
        return NoAudioDevice;
    const LoopLock lock(loop_);
    source_ = &source;
    const State state = state_.load();
    if (state == State::Closed || state == State::Failed)
        connect();
    if (state_.load() == State::Ready)
        return graphRunsUs() ? Ok : NoAudioDevice;
    const bool young = nowNs() - connectingSince_.load() < std::int64_t(connectGraceMs) * 1000000;
    return state_.load() == State::Connecting && young ? Ok : NoAudioDevice;
}

// A stream that is not running waits to be set going; a running one must be run by the graph.
bool PipeWireOutput::graphRunsUs() const {
    return !streamUp_.load() ||
           nowNs() - lastCycle_.load() < std::int64_t(connectGraceMs) * 1000000;
}

// Loop locked. Starts a fresh connection; the retry timer tries again if it does not come up.
void PipeWireOutput::connect() {
    closeConnection();
    // An attempt that hangs and is replaced by the next one does not make the wait young again.
    if (state_.exchange(State::Connecting) != State::Connecting)
        connectingSince_ = nowNs();
    retryLater();
    // The context is made once a daemon listens, and kept.
    if (!context_ && pipewireListens())
        context_ = newPipeWireContext(pw_thread_loop_get_loop(loop_), realtimeWanted());
    if (!context_) {
        state_ = State::Failed;
        return;
    }
    // Never waits: a refused or missing socket fails at once; the daemon's answer to the sync
    // comes back on the loop thread.
    core_ = pw_context_connect(context_, nullptr, 0);
    if (!core_) {
        state_ = State::Failed;
        return;
    }
    pw_core_add_listener(core_, &listeners_->coreHook, &listeners_->coreEvents, this);
    syncSeq_ = pw_core_sync(core_, PW_ID_CORE, 0);
}

void PipeWireOutput::closeConnection() {
    const bool hadConnection = core_ != nullptr;
    releaseStream();
    if (core_) {
        spa_hook_remove(&listeners_->coreHook);
        pw_core_disconnect(core_);
        core_ = nullptr;
    }
    // Whatever waited for this connection will not play on the next one.
    if (hadConnection && source_.load())
        source_.load()->stopAll();
}

void PipeWireOutput::retryLater() {
    arm(pw_thread_loop_get_loop(loop_), retryTimer_, retryMs);
}

void PipeWireOutput::onRetry(void* self, std::uint64_t) {
    auto* output = static_cast<PipeWireOutput*>(self);
    if (output->state_.load() != State::Ready)
        output->connect();
}

void PipeWireOutput::onCoreDone(void* self, std::uint32_t id, int seq) {
    auto* output = static_cast<PipeWireOutput*>(self);
    if (id != PW_ID_CORE || seq != output->syncSeq_ || output->state_.load() == State::Ready)
        return;
    output->state_ = State::Ready;
    disarm(pw_thread_loop_get_loop(output->loop_), output->retryTimer_);
    // Created and linked now, so that the first play only has to set it going.
    FrameSource* source = output->source_.load();
    output->createStream(source && source->startsWaiting());
}

void PipeWireOutput::onCoreError(void* self, std::uint32_t id, int, int res, const char*) {
    // The daemon has gone (or refused us). The connection is torn down outside its own event.
    if (id == PW_ID_CORE && res == -EPIPE)
        static_cast<PipeWireOutput*>(self)->lost();
}

void PipeWireOutput::lost() {
    state_ = State::Failed;
    arm(pw_thread_loop_get_loop(loop_), retryTimer_, 0);
}

void PipeWireOutput::wake() {
    // Pairs with checkSilence(): either it sees the waiting start, or this sees the stream
    // stopped and asks for it to be set going again.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!streamUp_.load() && loopRunning_)
        pw_loop_signal_event(pw_thread_loop_get_loop(loop_), wakeEvent_);
}

void PipeWireOutput::onWake(void* self, std::uint64_t) {
    auto* output = static_cast<PipeWireOutput*>(self);
    if (output->state_.load() != State::Ready)
        return;
    if (!output->stream_)
        output->createStream(true);
    else if (!output->streamUp_.load())
        output->activate();
}

// Loop thread. One playback stream in the mixer's format, asking for a 256-frame quantum;
// an inactive one is linked but not run by the graph until activate().
void PipeWireOutput::createStream(bool active) {
    pw_properties* properties = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_APP_NAME,
        applicationName, PW_KEY_APP_ID, applicationId, PW_KEY_APP_ICON_NAME, applicationId,
        PW_KEY_NODE_NAME, "orvane-sound-modual", nullptr);
    pw_properties_setf(properties, PW_KEY_NODE_LATENCY, "%d/%u", quantumFrames, outputRate);
    stream_ = pw_stream_new(core_, "sound cues", properties);
    if (!stream_) {
        lost();
        return;
    }
    pw_stream_add_listener(stream_, &listeners_->streamHook, &listeners_->streamEvents, this);
    std::uint8_t buffer[512];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof buffer);
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_F32;
    format.rate = outputRate;
    format.channels = outputChannels;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* parameters[] = {
        spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    const auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS |
        (active ? 0 : PW_STREAM_FLAG_INACTIVE));
    if (pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, parameters, 1) < 0) {
        lost();
        return;
    }
    ++streamCreations_;
    if (active)
        markRunning();
}

// Loop thread. Sets the linked stream going.
void PipeWireOutput::activate() {
    pw_stream_set_active(stream_, true);
    markRunning();
}

// The graph runs the stream from now on, until the silence check lets it go.
void PipeWireOutput::markRunning() {
    lastCycle_ = nowNs(); // the graph has connectGraceMs from now to run it
    longSilence_ = false;
    streamUp_ = true;
    ++streamStarts_;
    const int checkMs = std::clamp(releaseAfterMs_ / 4, 10, 1000);
    arm(pw_thread_loop_get_loop(loop_), silenceTimer_, checkMs, checkMs);
}

// Loop thread (or the producer with the loop stopped). Ends the stream with its connection.
void PipeWireOutput::releaseStream() {
    streamUp_ = false;
    if (!stream_)
        return;
    disarm(pw_thread_loop_get_loop(loop_), silenceTimer_);
    spa_hook_remove(&listeners_->streamHook);
    pw_stream_destroy(stream_);
    stream_ = nullptr;
}

void PipeWireOutput::onSilenceCheck(void* self, std::uint64_t) {
    static_cast<PipeWireOutput*>(self)->checkSilence();
}

void PipeWireOutput::checkSilence() {
    if (!stream_ || !longSilence_.load())
        return;
    streamUp_ = false;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    FrameSource* source = source_.load();
    if (source && source->startsWaiting()) {
        streamUp_ = true; // a play came in just now: keep going
        return;
    }
    // It stays linked, but the graph no longer runs it.
    disarm(pw_thread_loop_get_loop(loop_), silenceTimer_);
    pw_stream_set_active(stream_, false);
}

void PipeWireOutput::onStreamState(void* self, int, int state, const char*) {
    if (state == PW_STREAM_STATE_ERROR)
        static_cast<PipeWireOutput*>(self)->lost();
}

void PipeWireOutput::onProcess(void* self) {
    static_cast<PipeWireOutput*>(self)->process();
}

// Data thread, real time: no locks, no allocation, no logging.
void PipeWireOutput::process() noexcept {
    lastCycle_.store(nowNs(), std::memory_order_relaxed);
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream_);
    if (!buffer)
        return;
    spa_data& data = buffer->buffer->datas[0];
    FrameSource* source = source_.load(std::memory_order_relaxed);
    if (!data.data || !source) {
        pw_stream_queue_buffer(stream_, buffer);
        return;
    }
    const std::uint32_t room = data.maxsize / frameBytes;
    std::uint32_t frames = buffer->requested ? std::uint32_t(buffer->requested) : quantumFrames;
    frames = std::min(frames, room);
    source->render(static_cast<float*>(data.data), frames);
    data.chunk->offset = 0;
    data.chunk->stride = frameBytes;
    data.chunk->size = frames * frameBytes;
    pw_stream_queue_buffer(stream_, buffer);
    const std::size_t releaseFrames = std::size_t(releaseAfterMs_) * (outputRate / 1000);
    longSilence_.store(!source->hasWork() && source->silentFrames() >= releaseFrames,
                       std::memory_order_relaxed);
}

} // namespace mci
