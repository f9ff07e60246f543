#include "click_damage.h"

#include "sink_monitor.h"

#include <cmath>

namespace {
constexpr std::size_t slackFrames = SinkMonitor::rate * 2 / 1000; // 2 ms
constexpr std::size_t gapFrames = 3;
// Far above what 16-bit steps and a quiet bed leave; a phase step of 3 degrees in a tone of
// level 0.5 exceeds it.
constexpr double jumpError = 0.02;

// How far a sample is from what the two before it predict for a sine of this frequency:
// x[n] = 2 cos(w) x[n-1] - x[n-2]. Zero for a pure sine of any phase and level.
double recurrenceError(const std::vector<float>& samples, std::size_t n, double twoCos) {
    return std::abs(double(samples[n]) - twoCos * samples[n - 1] + samples[n - 2]);
}

double twoCosOf(double frequency) {
    return 2 * std::cos(2 * M_PI * frequency / SinkMonitor::rate);
}
} // namespace

ClickDamage inspectClick(const std::vector<float>& samples, std::size_t onset,
                         std::size_t toneFrames, double frequency, float quiet) {
    ClickDamage damage;
    // The tone's end: the last loud frame before a quiet stretch of 10 ms, looked for up to
    // 50 ms past the file's length.
    const std::size_t limit = std::min(samples.size(), onset + toneFrames + 50 * slackFrames / 2);
    const std::size_t endQuiet = 10 * slackFrames / 2;
    std::size_t last = onset;
    std::size_t quietRun = 0;
    for (std::size_t n = onset; n < limit && quietRun < endQuiet; ++n) {
        if (std::abs(samples[n]) >= quiet) {
            last = n;
            quietRun = 0;
        } else {
            ++quietRun;
        }
    }
    const std::size_t length = last - onset + 1;
    damage.shortened = length + slackFrames < toneFrames;
    damage.stretched = length > toneFrames + slackFrames;
    // Inside the tone, away from its edges.
    const double twoCos = twoCosOf(frequency);
    quietRun = 0;
    for (std::size_t n = onset + 2; n + 2 < onset + length; ++n) {
        quietRun = std::abs(samples[n]) < quiet ? quietRun + 1 : 0;
        damage.gap = damage.gap || quietRun >= gapFrames;
        if (n >= onset + 4 && recurrenceError(samples, n, twoCos) > jumpError)
            damage.jump = true;
    }
    return damage;
}

std::vector<std::size_t> sineBreaks(const std::vector<float>& samples, std::size_t from,
                                    std::size_t to, double frequency, float level,
                                    std::size_t mergeFrames) {
    std::vector<std::size_t> breaks;
    to = std::min(to, samples.size());
    if (from < 2 || from >= to)
        return breaks;
    const double twoCos = twoCosOf(frequency);
    const std::size_t window = SinkMonitor::rate / 1000;
    const double sagRms = level / std::sqrt(2.0) / 2;
    auto note = [&](std::size_t at) {
        if (breaks.empty() || at > breaks.back() + mergeFrames)
            breaks.push_back(at);
    };
    double energy = 0;
    for (std::size_t n = from; n < to; ++n) {
        if (recurrenceError(samples, n, twoCos) > 0.04 * double(level))
            note(n);
        energy += double(samples[n]) * samples[n];
        if ((n - from + 1) % window == 0) {
            if (std::sqrt(energy / double(window)) < sagRms)
                note(n);
            energy = 0;
        }
    }
    return breaks;
}
