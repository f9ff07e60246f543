#pragma once
// The PipeWire graph's own limit for a native client, measured beside our engine: a bare
// pw_stream of 256 frames at 48 kHz with a real-time data thread, kept running from start()
// to its end, that mixes the bench tone into the next cycle after play(). Nothing else sits
// between the trigger and the graph: no command string, no cache, no mixer.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

class NativeTone {
public:
    explicit NativeTone(std::vector<float> mono);
    ~NativeTone();
    NativeTone(const NativeTone&) = delete;
    NativeTone& operator=(const NativeTone&) = delete;

    // Connects and sets the stream going; false when no PipeWire daemon answers.
    bool start();
    // The tone from the next cycle on (a tone still playing starts again).
    void play() { pending_.store(true, std::memory_order_release); }

private:
    struct Graph;
    static void onProcess(void* self);
    void process();

    std::vector<float> mono_;
    std::atomic<bool> pending_{false};
    std::size_t position_; // data thread only; at the tone's end when silent
    std::unique_ptr<Graph> graph_;
};
