#pragma once
// What the bench reads from a PipeWire graph beside the sound: the quantum the graph ran at
// while a row was measured, and which kind of stream carried our sound.
#include <string>
#include <sys/types.h>

// Records the graph's cycles with pw-profiler from start() to stop().
class QuantumWatch {
public:
    QuantumWatch() = default;
    ~QuantumWatch();
    QuantumWatch(const QuantumWatch&) = delete;
    QuantumWatch& operator=(const QuantumWatch&) = delete;

    void start();
    // The quanta the graph's driver ran at, in frames, most frequent first, e.g. "256" or
    // "1024 (70%), 256"; "-" when nothing was recorded.
    std::string stop();

private:
    std::string folder_;
    pid_t pid_ = 0;
};

// "native" or "pulse layer" for the playback stream of process pid, from pw-dump; empty when
// it has none (or no PipeWire answers).
std::string streamKindOf(pid_t pid);
