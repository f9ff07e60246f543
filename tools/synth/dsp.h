#pragma once

// Building blocks for the recordings: a signal is a run of samples in [-1, 1] at
// sampleRate; everything that varies over time takes a Curve of seconds.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace synth {

constexpr int sampleRate = 44100;

using Signal = std::vector<double>;
using Curve = std::function<double(double seconds)>;

Signal silence(double seconds);

// Reproducible noise: the same seed always gives the same numbers.
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : state_(seed) {}
    double uniform(); // [0, 1)
    double bipolar() { return uniform() * 2.0 - 1.0; }
    double between(double low, double high) { return low + (high - low) * uniform(); }
    std::size_t pick(std::size_t count); // 0 .. count-1

private:
    std::uint64_t state_;
};

// Curves over time, measured from the start of the sound they shape.
Curve constant(double value);
Curve linear(double from, double to, double seconds);
Curve glide(double from, double to, double seconds); // equal ratios per step: pitch sweeps
Curve wobble(Curve base, double rate, double depth); // base * (1 + depth * sin)
Curve envelope(double attack, double hold, double release);

enum class Wave { Sine, Triangle, Square, Saw };

// A unit-amplitude oscillator; all but Sine are summed from their harmonics below Nyquist.
Signal tone(double seconds, const Curve& frequency, Wave wave = Wave::Sine, int maxHarmonics = 40);
Signal noise(double seconds, Rng& rng);

void shape(Signal& signal, const Curve& gain);
// A struck sound: quick rise, exponential fall, and silence by the end of the signal.
void strike(Signal& signal, double attack, double decay);
void fadeEdges(Signal& signal, double fadeInSeconds, double fadeOutSeconds);
void scale(Signal& signal, double gain);
void saturate(Signal& signal, double drive);
void mixInto(Signal& target, const Signal& source, double atSeconds, double gain = 1.0);

void lowpass(Signal& signal, const Curve& cutoff, double q = 0.707);
void highpass(Signal& signal, const Curve& cutoff, double q = 0.707);
void bandpass(Signal& signal, const Curve& centre, double q);

// Last step for every recording: no DC, soft edges, peak at peakDb (dBFS).
void finish(Signal& signal, double peakDb);

} // namespace synth
