#pragma once
// Records a null sink's monitor and notes when each recorded frame reached us. The time a
// frame arrived is an upper bound of when it became audible: a latency measured up to it is
// never below the true one, and never negative.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct pa_stream;
struct pa_context;
struct pa_threaded_mainloop;

using Clock = std::chrono::steady_clock;

class SinkMonitor {
public:
    static constexpr int rate = 48000;

    SinkMonitor() = default;
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // Records source (its left channel, float at rate) from the server in $PULSE_SERVER, asking
    // for reads of readMs. Small reads time sounds closely; on PipeWire's pulse layer they also
    // hold the graph's quantum at the layer's least (256 frames) for every client.
    bool start(const std::string& source, int readMs = 1);
    void stop();

    // The server's own sample cache, as a floor to compare with: stores mono samples under
    // name, then plays them straight from the server.
    bool uploadSample(const std::string& name, const std::vector<float>& samples);
    void playSample(const std::string& name);

    // The frames that had arrived by time: a sound triggered then is not among them.
    std::size_t framesBy(Clock::time_point time) const;
    // When the read that brought frame arrived.
    Clock::time_point arrivalOf(std::size_t frame) const;
    const std::vector<float>& samples() const { return samples_; }
    // True when frames [from, from + count) lie in a stretch the capture itself lost (the
    // server dropped it because we read too late, or sent a hole): no fault of the player.
    bool captureLost(std::size_t from, std::size_t count) const;
    std::size_t overflows() const { return overflows_; }

private:
    struct Arrival {
        Clock::time_point time;
        std::size_t framesSoFar;
    };
    static void onContextState(pa_context* context, void* self);
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onOverflow(pa_stream* stream, void* self);

    std::string source_;
    int readMs_ = 1;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::vector<float> samples_;
    std::vector<Arrival> arrivals_;
    std::vector<std::size_t> lostAt_; // frame counts where a hole or an overflow came
    std::size_t overflows_ = 0;
};
