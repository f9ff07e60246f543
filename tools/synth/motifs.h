#pragma once

// Sound pieces that several recordings are built from.

#include "synth/dsp.h"

#include <vector>

namespace synth {

struct Note {
    double at;        // seconds from the start of the pattern
    double frequency; // Hz
    double seconds;
};

// A pitch that steps through the given notes, sliding between neighbours.
Curve melody(std::vector<double> pitches, double noteSeconds, double slideSeconds);

Signal beep(double frequency, double seconds, Wave wave = Wave::Sine);
Signal beeps(const std::vector<Note>& notes, Wave wave = Wave::Sine);
Signal chirp(double from, double to, double seconds, Wave wave = Wave::Sine);
Signal bell(double frequency, double seconds);
Signal keyClick(Rng& rng);
Signal hiss(double seconds, const Curve& centre, double q, Rng& rng);
Signal thud(double seconds, double frequency, Rng& rng);

Signal torpedoLaunch(double pitch, Rng& rng);
Signal phaserBeam(double seconds, double pitch, Rng& rng);
Signal shimmer(double seconds, double lowHz, double highHz, double rise, Rng& rng);

} // namespace synth
