/*
 * Keeps a fixed ring of output-thread events with steady-clock times and prints them, oldest
 * first, to the file named by ORVANE_OUTPUT_TRACE. note() only stores, and writeOut() formats
 * afterwards.
 */
#include "platform/audio/output_trace.h"

#include "platform/audio/mixer.h"

#include <algorithm>
#include <cstdlib>

namespace mci {

namespace {
// Gives each event the short name written in the file; an out-of-range value prints as "?".
const char* nameOf(OutputTrace::Event event) {
    switch (event) {
    case OutputTrace::Event::Wake:
        return "wake";
    case OutputTrace::Event::WriteRequest:
        return "ask";
    case OutputTrace::Event::Written:
        return "append";
    case OutputTrace::Event::TimingAsked:
        return "timing?";
    case OutputTrace::Event::TimingAnswer:
        return "timing";
    case OutputTrace::Event::TimingParts:
        return "sink/age";
    case OutputTrace::Event::Rewrite:
        return "rewrite";
    case OutputTrace::Event::Placement:
        return "placed";
    case OutputTrace::Event::Underflow:
        return "underflow";
    case OutputTrace::Event::Uncork:
        return "uncork";
    case OutputTrace::Event::Cork:
        return "cork";
    }
    return "?";
}
} // namespace

// The ring is allocated at most once, and only for a non-empty file name, so note() stays a no-op
// otherwise.
void OutputTrace::enableFromEnvironment() {
    file_ = std::getenv("ORVANE_OUTPUT_TRACE");
    if (file_ && *file_ && !events_)
        events_ = std::make_unique<Entry[]>(capacity);
}

void OutputTrace::note(Event event, std::int64_t a, std::int64_t b) noexcept {
    if (!events_)
        return;
    // count_ only grows; the modulo overwrites the oldest, so the 65537th event lands in slot 0.
    events_[count_++ % capacity] = {Mixer::steadyNanoseconds(), a, b, event};
}

void OutputTrace::writeOut() const {
    if (!events_)
        return;
    std::FILE* out = std::fopen(file_, "w");
    if (!out)
        return;
    // Times in steady-clock milliseconds, the clock the mixer stamps starts with.
    std::fputs("# ms event a b (see output_trace.h)\n", out);
    // Starts at the oldest event kept: after 70000 events, i runs 4464 to 69999.
    for (std::uint64_t i = count_ > capacity ? count_ - capacity : 0; i < count_; ++i) {
        const Entry& entry = events_[i % capacity];
        // Nanoseconds over 1e6 give milliseconds to three decimals.
        std::fprintf(out, "%.3f %s %lld %lld\n", double(entry.nanoseconds) / 1e6,
                     nameOf(entry.event), static_cast<long long>(entry.a),
                     static_cast<long long>(entry.b));
    }
    std::fclose(out);
}

} // namespace mci
