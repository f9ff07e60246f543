#pragma once
// What a listener hears as a fault in a captured click, and discontinuities in a neighbour's
// continuous sine. Both work on the left channel of a sink's monitor at SinkMonitor::rate.
#include <cstddef>
#include <vector>

// Faults in one click of a known length whose tone is a pure sine of the given frequency.
struct ClickDamage {
    bool gap = false;       // 3 or more quiet frames inside the tone
    bool shortened = false; // more than 2 ms shorter than the file: its start was lost
    bool stretched = false; // more than 2 ms longer than the file
    bool jump = false;      // the waveform breaks off and goes on elsewhere (e.g. starts twice)
    bool any() const { return gap || shortened || stretched || jump; }
};

// onset: the click's first loud frame. quiet: the level below which a frame counts as silent
// (above any bed playing under the click, well below the tone's).
ClickDamage inspectClick(const std::vector<float>& samples, std::size_t onset,
                         std::size_t toneFrames, double frequency, float quiet);

// Breaks in a continuous sine of the given frequency and level in frames [from, to): a sample
// the sine's own recurrence does not predict, or a millisecond whose level sags. Breaks closer
// than mergeFrames count once. Returns the frame of each break. Sound at frequencies well
// below the sine's passes the test (that is where the bench puts its own clicks).
std::vector<std::size_t> sineBreaks(const std::vector<float>& samples, std::size_t from,
                                    std::size_t to, double frequency, float level,
                                    std::size_t mergeFrames);
