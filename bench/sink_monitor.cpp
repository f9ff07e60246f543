/*
 * Captures a source over the PulseAudio protocol on a threaded main loop and keeps its left
 * channel together with arrival times. start() connects the context, and the ready callback opens
 * a stereo float record stream whose fragment size asks for reads of readMs. Each read callback
 * appends left samples to samples_, fills holes with zeros and notes them in lostAt_, then stamps
 * an Arrival with the time and the running frame count. start() returns once a tenth of a second
 * has arrived. The queries afterwards work on these vectors, and the sample-cache calls share the
 * same context.
 */
#include "sink_monitor.h"

#include <algorithm>
#include <pulse/pulseaudio.h>
#include <thread>

SinkMonitor::~SinkMonitor() {
    stop();
}

bool SinkMonitor::start(const std::string& source, int readMs) {
    source_ = source;
    readMs_ = readMs;
    // Reserves ten minutes at 48 kHz (28.8 M floats) and 600000 arrivals, which is ten minutes of
    // 1 ms reads, so the read callback rarely reallocates.
    samples_.reserve(std::size_t(rate) * 600);
    arrivals_.reserve(600000);
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "sink monitor");
    pa_context_set_state_callback(context_, &SinkMonitor::onContextState, this);
    // NOAUTOSPAWN makes the call fail rather than start a server; the state callback runs on the
    // loop thread once the loop starts.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    pa_threaded_mainloop_start(loop_);
    // Wait until frames flow.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        pa_threaded_mainloop_lock(loop_);
        // samples_ grows on the loop thread, so its size is read under the loop lock; more than
        // 4800 frames means more than 100 ms.
        const bool flowing = samples_.size() > std::size_t(rate) / 10;
        pa_threaded_mainloop_unlock(loop_);
        if (flowing)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void SinkMonitor::stop() {
    if (!loop_)
        return;
    // The loop thread is stopped before the stream and context are freed, so no callback runs
    // during teardown; loop_ is cleared last so a second call returns at once.
    pa_threaded_mainloop_stop(loop_);
    if (stream_) {
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    stream_ = nullptr;
}

void SinkMonitor::onContextState(pa_context* context, void* self) {
    auto* monitor = static_cast<SinkMonitor*>(self);
    // Intermediate states are ignored; the record stream is made when the context turns ready.
    if (pa_context_get_state(context) != PA_CONTEXT_READY)
        return;
    // Both channels, of which the left is kept: a mono capture would be a downmix, whose
    // level differs between servers.
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, rate, 2};
    monitor->stream_ = pa_stream_new(context, "monitor", &format, nullptr);
    pa_stream_set_read_callback(monitor->stream_, &SinkMonitor::onRead, monitor);
    pa_stream_set_overflow_callback(monitor->stream_, &SinkMonitor::onOverflow, monitor);
    pa_buffer_attr attributes{};
    // A maxlength of -1 lets the server pick the largest queue.
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize =
        static_cast<std::uint32_t>(rate / 1000 * monitor->readMs_ * 2 * int(sizeof(float)));
    pa_stream_connect_record(monitor->stream_, monitor->source_.c_str(), &attributes,
                             PA_STREAM_ADJUST_LATENCY);
}

void SinkMonitor::onRead(pa_stream* stream, std::size_t, void* self) {
    auto* monitor = static_cast<SinkMonitor*>(self);
    const void* data = nullptr;
    std::size_t bytes = 0;
    // Every fragment available in this callback is drained; each peek is matched by a drop.
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 &&
           bytes > 0) {
        const std::size_t frames = bytes / (2 * sizeof(float));
        // Null data with a nonzero size is a hole: its start is noted and zeros keep frame indices
        // in step with time.
        if (data) {
            const auto* samples = static_cast<const float*>(data);
            for (std::size_t i = 0; i < frames; ++i)
                monitor->samples_.push_back(samples[2 * i]);
        } else {
            monitor->lostAt_.push_back(monitor->samples_.size());
            monitor->samples_.resize(monitor->samples_.size() + frames, 0.0f);
        }
        pa_stream_drop(stream);
    }
    // One Arrival per callback, after draining, so framesSoFar and time both never decrease and
    // the binary searches below hold.
    monitor->arrivals_.push_back({Clock::now(), monitor->samples_.size()});
}

void SinkMonitor::onOverflow(pa_stream*, void* self) {
    auto* monitor = static_cast<SinkMonitor*>(self);
    ++monitor->overflows_;
    // The data the server dropped precedes this point, so the overflow is recorded at the current
    // frame count.
    monitor->lostAt_.push_back(monitor->samples_.size());
}

bool SinkMonitor::captureLost(std::size_t from, std::size_t count) const {
    // What the server dropped is missing just before the point where it told us.
    const std::size_t slack = rate / 10;
    return std::any_of(lostAt_.begin(), lostAt_.end(), [&](std::size_t at) {
        // With slack 4800, a loss at 10000 and a range from 12000 of 960 frames: 14800 ≥ 12000 and
        // 10000 ≤ 17760, so the range counts as lost.
        return at + slack >= from && at <= from + count + slack;
    });
}

std::size_t SinkMonitor::framesBy(Clock::time_point time) const {
    const auto after =
        std::upper_bound(arrivals_.begin(), arrivals_.end(), time,
                         [](Clock::time_point t, const Arrival& a) { return t < a.time; });
    // The last arrival at or before time; 0 when none has come. With arrivals at 480 and 960 and a
    // time between them, the result is 480.
    return after == arrivals_.begin() ? 0 : std::prev(after)->framesSoFar;
}

Clock::time_point SinkMonitor::arrivalOf(std::size_t frame) const {
    const auto arrival =
        std::upper_bound(arrivals_.begin(), arrivals_.end(), frame,
                         [](std::size_t f, const Arrival& a) { return f < a.framesSoFar; });
    // The first arrival whose running count exceeds frame is the read that brought it: frame 480
    // with counts 480 and 960 maps to the second. A frame past the last count gets the last time.
    return arrival == arrivals_.end() ? arrivals_.back().time : arrival->time;
}

bool SinkMonitor::uploadSample(const std::string& name, const std::vector<float>& samples) {
    const std::size_t bytes = samples.size() * sizeof(float);
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, rate, 1};
    pa_threaded_mainloop_lock(loop_);
    pa_stream* upload = pa_stream_new(context_, name.c_str(), &format, nullptr);
    // The upload stream is sized to the exact byte count, and its state is then polled under the
    // lock for up to 5 s.
    pa_stream_connect_upload(upload, bytes);
    pa_threaded_mainloop_unlock(loop_);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    bool ready = false;
    while (!ready && Clock::now() < deadline) {
        pa_threaded_mainloop_lock(loop_);
        ready = pa_stream_get_state(upload) == PA_STREAM_READY;
        pa_threaded_mainloop_unlock(loop_);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pa_threaded_mainloop_lock(loop_);
    if (ready) {
        // Data is written only once the stream is ready, but the reference is dropped in either
        // case.
        pa_stream_write(upload, samples.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
        pa_stream_finish_upload(upload);
    }
    pa_stream_unref(upload);
    pa_threaded_mainloop_unlock(loop_);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return ready;
}

void SinkMonitor::playSample(const std::string& name) {
    pa_threaded_mainloop_lock(loop_);
    pa_operation* operation =
        pa_context_play_sample(context_, name.c_str(), nullptr, PA_VOLUME_NORM, nullptr, nullptr);
    // The play is not awaited; unref only releases this side's reference to the operation.
    if (operation)
        pa_operation_unref(operation);
    pa_threaded_mainloop_unlock(loop_);
}
