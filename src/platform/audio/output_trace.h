#pragma once
// A record of what an output thread did and what its server asked, kept in memory set aside
// beforehand so the audio thread only stores a few numbers, and written out once the thread
// has stopped. Switched on by ORVANE_OUTPUT_TRACE=<file>.
#include <cstdint>
#include <cstdio>
#include <memory>

namespace mci {

class OutputTrace {
public:
    enum class Event : std::uint8_t {
        Wake,         // the producer has new starts
        WriteRequest, // a: bytes the server asked for
        Written,      // a: frames appended, b: starts they placed (behind the buffer)
        TimingAsked,  // where is the server playing?
        TimingAnswer, // a: frames from the heard point to our end, b: round trip in frames
        TimingParts,  // a: the sink latency in µs, b: frames the answer is behind the best point
        Rewrite,      // a: frames wanted back, b: frames the mixer stepped back
        Placement,    // a: rewrite start less the server's play point in frames, b: starts
        Underflow,    //
        Uncork,       //
        Cork,         //
    };
    static constexpr std::size_t capacity = 1 << 16;

    // From the owner's thread, before the output thread runs: empty unless tracing is on.
    void enableFromEnvironment();
    bool enabled() const { return events_ != nullptr; }
    // Output thread only. Once full, the oldest events give way.
    void note(Event event, std::int64_t a = 0, std::int64_t b = 0) noexcept;
    // From the owner's thread once the output thread has stopped.
    void writeOut() const;

private:
    struct Entry {
        std::int64_t nanoseconds;
        std::int64_t a;
        std::int64_t b;
        Event event;
    };
    std::unique_ptr<Entry[]> events_;
    std::uint64_t count_ = 0;
    const char* file_ = nullptr;
};

} // namespace mci
