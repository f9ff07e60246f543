#pragma once
// Records a null sink's monitor and maps every recorded frame to the time it became audible.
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

    // Records source (mono float at rate) from the server in $PULSE_SERVER.
    bool start(const std::string& source);
    void stop();

    // The server's own sample cache, as a floor to compare with: stores mono samples under
    // name, then plays them straight from the server.
    bool uploadSample(const std::string& name, const std::vector<float>& samples);
    void playSample(const std::string& name);

    // The recorded frame audible at time (clamped to the recording).
    std::size_t frameAt(Clock::time_point time) const;
    // When a recorded frame became audible.
    Clock::time_point timeOf(std::size_t frame) const;
    const std::vector<float>& samples() const { return samples_; }

private:
    struct Arrival {
        Clock::time_point time;
        std::size_t framesSoFar;
    };
    // The start of the recording as seen from the arrivals near a moment: the earliest
    // arrival is the one least delayed on its way to us.
    Clock::time_point originNear(Clock::time_point moment) const;
    static void onContextState(pa_context* context, void* self);
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);

    std::string source_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::vector<float> samples_;
    std::vector<Arrival> arrivals_;
};
