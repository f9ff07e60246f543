/*
 * Implements the signal building blocks: time-varying curves, oscillators, seeded noise, gain
 * shaping, mixing, filtering and the final clean-up that every recording passes through. Curves
 * are functions of seconds, and each step evaluates them at timeOf(i) for sample i, so a curve
 * always measures time from the start of the signal it is applied to. Signals are plain sample
 * vectors changed in place, and only mixInto grows one. finish runs last, after all mixing, and
 * sets the peak level.
 */
#include "synth/dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;
// 0.45 × 44100 = 19845 Hz; bandLimited drops partials at or above this, below the 22050 Hz Nyquist
// limit.
constexpr double nyquistGuard = 0.45 * sampleRate;

std::size_t sampleAt(double seconds) {
    // Negative times clamp to sample 0, and the count is rounded, so 0.5 s gives 22050 samples.
    return static_cast<std::size_t>(std::lround(std::max(0.0, seconds) * sampleRate));
}

double timeOf(std::size_t index) {
    return static_cast<double>(index) / sampleRate;
}

double raisedCosine(double x) {
    // Rises from 0 at x = 0 to 1 at x = 1 with zero slope at both ends; x = 0.5 gives 0.5.
    return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

double durationOf(const Signal& signal) {
    return timeOf(signal.size());
}

double peakOf(const Signal& signal) {
    double peak = 0.0;
    for (double s : signal)
        peak = std::max(peak, std::abs(s));
    return peak;
}

// Fourier coefficient of harmonic h of a unit-amplitude wave.
double harmonicWeight(Wave wave, int h) {
    const bool odd = h % 2 == 1;
    switch (wave) {
    case Wave::Saw:
        return 2.0 / (std::numbers::pi * h);
    case Wave::Square:
        return odd ? 4.0 / (std::numbers::pi * h) : 0.0;
    case Wave::Triangle:
        // Triangle harmonics alternate in sign: h = 1 is positive, h = 3 negative, h = 5 positive
        // again.
        return odd ? (h % 4 == 1 ? 8.0 : -8.0) / (std::numbers::pi * std::numbers::pi * h * h)
                   : 0.0;
    case Wave::Sine:
        return h == 1 ? 1.0 : 0.0;
    }
    return 0.0;
}

// The wave's Fourier series, faded out near Nyquist so that a sweeping pitch never switches a
// harmonic on or off abruptly. sin(h * phase) comes from the Chebyshev recurrence.
double bandLimited(Wave wave, double phase, double frequency, int maxHarmonics) {
    const double c = std::cos(phase);
    double previous = 0.0;
    double current = std::sin(phase);
    double sum = 0.0;
    for (int h = 1; h <= maxHarmonics; ++h) {
        const double partial = h * frequency;
        // Partials grow with h, so once one reaches the guard every later one does too and the
        // loop can stop.
        if (partial >= nyquistGuard)
            break;
        const double weight = harmonicWeight(wave, h);
        // Full weight up to 2205 Hz below the guard, falling linearly to 0 at it; a partial at
        // 18742.5 Hz gets 0.5.
        const double taper = std::min(1.0, (nyquistGuard - partial) / (0.05 * sampleRate));
        sum += taper * weight * current;
        const double next = 2.0 * c * current - previous;
        previous = current;
        current = next;
    }
    return sum;
}

enum class FilterKind { Lowpass, Highpass, Bandpass };

// Biquad sections whose corner may move; coefficients are refreshed every few samples.
void filter(Signal& signal, const Curve& corner, double q, FilterKind kind) {
    // The corner is held for 16 samples, about 0.36 ms, so a moving corner costs one set of trig
    // calls per block.
    constexpr std::size_t refresh = 16;
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        if (i % refresh == 0) {
            // Clamping to 10 Hz .. 21609 Hz keeps w inside (0, π), so sin and cos give finite,
            // usable coefficients.
            const double f = std::clamp(corner(timeOf(i)), 10.0, 0.49 * sampleRate);
            const double w = twoPi * f / sampleRate;
            const double alpha = std::sin(w) / (2.0 * q);
            const double cw = std::cos(w);
            const double a0 = 1.0 + alpha;
            switch (kind) {
            case FilterKind::Lowpass:
                b0 = (1.0 - cw) / 2.0;
                b1 = 1.0 - cw;
                b2 = b0;
                break;
            case FilterKind::Highpass:
                b0 = (1.0 + cw) / 2.0;
                b1 = -(1.0 + cw);
                b2 = b0;
                break;
            case FilterKind::Bandpass: // unity gain at the centre
                b0 = alpha;
                b1 = 0.0;
                b2 = -alpha;
                break;
            }
            b0 /= a0;
            b1 /= a0;
            b2 /= a0;
            // Every coefficient is divided by a0, so the recurrence below has a leading output
            // coefficient of 1.
            a1 = -2.0 * cw / a0;
            a2 = (1.0 - alpha) / a0;
        }
        const double x = signal[i];
        // x1, x2, y1 and y2 carry over when the coefficients are refreshed, so a moving corner
        // does not reset the filter's memory.
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        signal[i] = y;
    }
}

} // namespace

Signal silence(double seconds) {
    return Signal(sampleAt(seconds), 0.0);
}

double Rng::uniform() {
    // splitmix64
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // z >> 11 keeps the top 53 bits, and multiplying by 2^-53 maps them exactly into [0, 1).
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

std::size_t Rng::pick(std::size_t count) {
    // The min keeps the result at or below count − 1 even if rounding lifts the product to count;
    // count 3 gives 0, 1 or 2.
    return std::min(count - 1, static_cast<std::size_t>(uniform() * static_cast<double>(count)));
}

Curve constant(double value) {
    return [value](double) { return value; };
}

Curve linear(double from, double to, double seconds) {
    return [=](double t) { return from + (to - from) * std::clamp(t / seconds, 0.0, 1.0); };
}

Curve glide(double from, double to, double seconds) {
    // Geometric rather than linear: from 100 to 400 over 1 s gives 200 at 0.5 s, and the value
    // stays at `to` after `seconds`.
    return [=](double t) { return from * std::pow(to / from, std::clamp(t / seconds, 0.0, 1.0)); };
}

Curve wobble(Curve base, double rate, double depth) {
    return [base = std::move(base), rate, depth](double t) {
        return base(t) * (1.0 + depth * std::sin(twoPi * rate * t));
    };
}

Curve envelope(double attack, double hold, double release) {
    // With attack 0.01, hold 0.1 and release 0.02 this gives 0.5 at 0.005 s, 1 until 0.11 s, then
    // falls to 0 at 0.13 s and stays there.
    return [=](double t) {
        if (t < 0.0)
            return 0.0;
        if (t < attack)
            return raisedCosine(t / attack);
        if (t < attack + hold)
            return 1.0;
        if (t < attack + hold + release)
            return raisedCosine(1.0 - (t - attack - hold) / release);
        return 0.0;
    };
}

Signal tone(double seconds, const Curve& frequency, Wave wave, int maxHarmonics) {
    Signal out(sampleAt(seconds));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double f = frequency(timeOf(i));
        // Sine skips the harmonic sum, so maxHarmonics has no effect on it.
        out[i] = wave == Wave::Sine ? std::sin(phase) : bandLimited(wave, phase, f, maxHarmonics);
        // The phase advances by the current frequency every sample, so a changing pitch never
        // jumps in phase; fmod keeps the phase from growing over long tones.
        phase = std::fmod(phase + twoPi * f / sampleRate, twoPi);
    }
    return out;
}

Signal noise(double seconds, Rng& rng) {
    Signal out(sampleAt(seconds));
    for (double& s : out)
        s = rng.bipolar();
    return out;
}

void shape(Signal& signal, const Curve& gain) {
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] *= gain(timeOf(i));
}

void strike(Signal& signal, double attack, double decay) {
    shape(signal, [=](double t) {
        if (t < attack)
            return raisedCosine(t / attack);
        return std::exp(-(t - attack) / decay);
    });
    // A fade-out of 20 ms, or a quarter of the signal if that is shorter, brings the tail to zero
    // however slow the decay is.
    fadeEdges(signal, 0.0, std::min(0.02, durationOf(signal) / 4.0));
}

void fadeEdges(Signal& signal, double fadeInSeconds, double fadeOutSeconds) {
    const double total = durationOf(signal);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double t = timeOf(i);
        if (t < fadeInSeconds)
            signal[i] *= raisedCosine(t / fadeInSeconds);
        // The two fades multiply, so in a signal shorter than both fades one sample can be reduced
        // by both.
        if (total - t < fadeOutSeconds)
            signal[i] *= raisedCosine((total - t) / fadeOutSeconds);
    }
}

void scale(Signal& signal, double gain) {
    for (double& s : signal)
        s *= gain;
}

void saturate(Signal& signal, double drive) {
    // Dividing by tanh(drive) maps an input of 1 back to 1, so the curve bends without changing
    // the full-scale level.
    const double norm = std::tanh(drive);
    for (double& s : signal)
        s = std::tanh(drive * s) / norm;
}

void mixInto(Signal& target, const Signal& source, double atSeconds, double gain) {
    const std::size_t start = sampleAt(atSeconds);
    // The target grows with zeros when the source runs past its end; mixing 1 s at 0.5 s into an
    // empty target gives 1.5 s.
    if (target.size() < start + source.size())
        target.resize(start + source.size(), 0.0);
    for (std::size_t i = 0; i < source.size(); ++i)
        target[start + i] += gain * source[i];
}

void lowpass(Signal& signal, const Curve& cutoff, double q) {
    filter(signal, cutoff, q, FilterKind::Lowpass);
}

void highpass(Signal& signal, const Curve& cutoff, double q) {
    filter(signal, cutoff, q, FilterKind::Highpass);
}

void bandpass(Signal& signal, const Curve& centre, double q) {
    filter(signal, centre, q, FilterKind::Bandpass);
}

void finish(Signal& signal, double peakDb) {
    // DC blocker, corner near 7 Hz.
    double previousIn = 0.0, previousOut = 0.0;
    for (double& s : signal) {
        // One-pole high-pass: the difference of successive inputs plus 0.999 of the previous
        // output.
        const double out = s - previousIn + 0.999 * previousOut;
        previousIn = s;
        previousOut = out;
        s = out;
    }
    // The blocker leaves a little DC in short, lopsided sounds.
    double mean = 0.0;
    for (double s : signal)
        mean += s;
    // The max avoids dividing by zero on an empty signal.
    mean /= static_cast<double>(std::max<std::size_t>(1, signal.size()));
    for (double& s : signal)
        s -= mean;
    // Long enough that neither end clicks, short enough to keep attacks crisp.
    fadeEdges(signal, 0.010, 0.030);
    const double peak = peakOf(signal);
    // Scales so the largest absolute sample equals 10^(peakDb / 20); −3 dB gives a peak of about
    // 0.708. An all-zero signal stays silent.
    if (peak > 0.0)
        scale(signal, std::pow(10.0, peakDb / 20.0) / peak);
}

} // namespace synth
