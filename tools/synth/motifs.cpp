/*
 * Builds reusable motifs from the dsp building blocks: stepped melodies, enveloped beeps and
 * chirps, struck bells and knocks, and noisier weapon and shimmer effects. Each motif makes one or
 * more signals with tone or noise, shapes them with envelopes, filters and strikes, and layers
 * them with mixInto at offsets in seconds. Motifs that take an Rng draw from it in a fixed order,
 * so the same seed always gives the same samples.
 */
#include "synth/motifs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {

Curve melody(std::vector<double> pitches, double noteSeconds, double slideSeconds) {
    return [pitches = std::move(pitches), noteSeconds, slideSeconds](double t) {
        const auto last = pitches.size() - 1;
        // A new note starts every noteSeconds; times past the last note keep its pitch.
        const auto index = std::min(last, static_cast<std::size_t>(std::max(0.0, t) / noteSeconds));
        const double intoNote = t - static_cast<double>(index) * noteSeconds;
        if (index == 0 || intoNote >= slideSeconds)
            return pitches[index];
        const double x = intoNote / slideSeconds;
        // Smoothstep, so each slide starts and ends with zero slope; halfway through a slide x =
        // 0.5 gives 0.5, the geometric mean of the two pitches.
        const double smooth = x * x * (3.0 - 2.0 * x);
        return pitches[index - 1] * std::pow(pitches[index] / pitches[index - 1], smooth);
    };
}

Signal beep(double frequency, double seconds, Wave wave) {
    Signal s = tone(seconds, constant(frequency), wave);
    // Ramps of 6 ms, or a quarter of the note if that is shorter, so a 20 ms beep gets 5 ms ramps
    // around a 10 ms hold.
    const double edge = std::min(0.006, seconds / 4.0);
    shape(s, envelope(edge, seconds - 2.0 * edge, edge));
    return s;
}

Signal beeps(const std::vector<Note>& notes, Wave wave) {
    Signal s;
    // Each note is mixed at its own start time, so overlapping notes add together and the result
    // lasts until the latest note ends.
    for (const Note& n : notes)
        mixInto(s, beep(n.frequency, n.seconds, wave), n.at);
    return s;
}

Signal chirp(double from, double to, double seconds, Wave wave) {
    Signal s = tone(seconds, glide(from, to, seconds), wave);
    // A 4 ms rise and an 8 ms fall, with the hold filling the rest of `seconds`.
    shape(s, envelope(0.004, seconds - 0.012, 0.008));
    return s;
}

Signal bell(double frequency, double seconds) {
    // Inharmonic partials of a struck bar, the high ones dying first.
    struct Partial {
        double ratio, level, decay;
    };
    const Partial partials[] = {
        {1.0, 1.0, 0.55},   {2.0, 0.45, 0.35},  {2.76, 0.35, 0.25},
        {5.40, 0.18, 0.12}, {8.93, 0.08, 0.06},
    };
    Signal s = silence(seconds);
    for (const Partial& p : partials) {
        Signal partial = tone(seconds, constant(frequency * p.ratio));
        // Each partial's decay is a fraction of the bell's length, so a longer bell rings
        // proportionally longer.
        strike(partial, 0.002, p.decay * seconds);
        mixInto(s, partial, 0.0, p.level);
    }
    return s;
}

Signal keyClick(Rng& rng) {
    Signal s = noise(0.012, rng);
    highpass(s, constant(2500.0));
    // The 12 ms burst of noise with its low end removed is struck almost instantly, which leaves a
    // short tick.
    strike(s, 0.0005, 0.002);
    return s;
}

Signal hiss(double seconds, const Curve& centre, double q, Rng& rng) {
    Signal s = noise(seconds, rng);
    bandpass(s, centre, q);
    return s;
}

Signal thud(double seconds, double frequency, Rng& rng) {
    // The body's pitch falls from 1.8 times the target to the target over 80 ms, then holds.
    Signal body = tone(seconds, glide(frequency * 1.8, frequency, 0.08));
    strike(body, 0.003, seconds / 4.0);
    Signal knock = noise(seconds, rng);
    lowpass(knock, constant(frequency * 6.0));
    strike(knock, 0.002, 0.03);
    mixInto(body, knock, 0.0, 0.8);
    return body;
}

Signal torpedoLaunch(double pitch, Rng& rng) {
    const double seconds = 0.9;
    // The crack of the launch tube, a falling pulsed zap, and the rush of the wake.
    Signal s = thud(0.5, 70.0 * pitch, rng);
    Signal zap = tone(0.55, glide(1500.0 * pitch, 170.0 * pitch, 0.5), Wave::Saw, 16);
    lowpass(zap, constant(4500.0));
    strike(zap, 0.003, 0.25);
    // Amplitude pulses 32 times a second between 0.2 and 1.0.
    shape(zap, [](double t) { return 0.6 + 0.4 * std::cos(2.0 * std::numbers::pi * 32.0 * t); });
    mixInto(s, zap, 0.0, 1.0);
    Signal wake = hiss(seconds, glide(3500.0 * pitch, 300.0, 0.7), 1.2, rng);
    strike(wake, 0.01, 0.22);
    mixInto(s, wake, 0.0, 0.5);
    return s;
}

Signal phaserBeam(double seconds, double pitch, Rng& rng) {
    // Three detuned buzzes beating against each other, a high singing edge and crackle.
    Signal s = silence(seconds);
    // Three slightly detuned copies beat against each other; at 100 Hz they sit at 99.3, 100 and
    // 100.8 Hz.
    for (double detune : {0.993, 1.0, 1.008}) {
        Signal buzz = tone(seconds, wobble(constant(pitch * detune), 5.0, 0.01), Wave::Saw, 30);
        mixInto(s, buzz, 0.0, 0.35);
    }
    lowpass(s, constant(3200.0), 1.2);
    shape(s, [](double t) { return 0.7 + 0.3 * std::sin(2.0 * std::numbers::pi * 37.0 * t); });
    Signal edge = tone(seconds, wobble(constant(pitch * 9.0), 7.0, 0.015));
    mixInto(s, edge, 0.0, 0.25);
    Signal crackle = hiss(seconds, constant(2600.0), 3.0, rng);
    mixInto(s, crackle, 0.0, 0.9);
    // Fades in over 40 ms and out over the last 200 ms, with the hold filling the time between.
    shape(s, envelope(0.04, seconds - 0.24, 0.2));
    return s;
}

Signal shimmer(double seconds, double lowHz, double highHz, double rise, Rng& rng) {
    // A cloud of sine partials, each flickering at its own rate, drifting upward together.
    Signal s = silence(seconds);
    const int partialCount = 28;
    for (int i = 0; i < partialCount; ++i) {
        // Frequencies are spread evenly on a log scale between lowHz and highHz; each partial
        // takes three draws in order, so changing partialCount changes every later draw, including
        // the sparkle's noise.
        const double f = lowHz * std::pow(highHz / lowHz, rng.uniform());
        const double rate = rng.between(7.0, 19.0);
        const double offset = rng.uniform();
        Signal partial = tone(seconds, glide(f, f * rise, seconds));
        shape(partial, [rate, offset](double t) {
            const double c = std::cos(std::numbers::pi * (rate * t + offset));
            // cos² swings between 0 and 1 and repeats every 1/rate seconds, so each partial
            // flickers rate times a second.
            return c * c;
        });
        // Weighting each partial by 1/28 keeps the level of the summed cloud near that of a single
        // partial.
        mixInto(s, partial, 0.0, 1.0 / partialCount);
    }
    Signal sparkle = hiss(seconds, glide(highHz, highHz * rise * 1.6, seconds), 5.0, rng);
    mixInto(s, sparkle, 0.0, 0.5);
    return s;
}

} // namespace synth
