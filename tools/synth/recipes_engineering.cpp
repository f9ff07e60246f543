/*
 * Builds the engineering recordings by layering tones, filtered noise and beeps. Two file-local
 * helpers make machine beds, which station1 and station2 turn down and lay beeps over; engineNoise
 * and generatorNoise build their own layers. Each recipe seeds its own Rng with a fixed constant
 * and passes it down, so the helpers draw from it in call order.
 */
#include "synth/motifs.h"
#include "synth/recipes.h"

#include <cmath>
#include <numbers>

namespace synth::recipes {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// A whirring machine with a clank on every turn.
Signal clankingMachinery(double seconds, Rng& rng) {
    Signal s = hiss(seconds, wobble(constant(700.0), 4.0, 0.15), 2.0, rng);
    // A clank every 0.5 s from 0.2 s; none starts in the last 0.3 s, which leaves room for each
    // 0.12 s clank to ring out.
    for (double at = 0.2; at < seconds - 0.3; at += 0.5) {
        Signal clank = hiss(0.12, constant(1800.0), 6.0, rng);
        strike(clank, 0.001, 0.03);
        mixInto(s, clank, at, 3.0);
    }
    return s;
}

// Motors and pumps: a mains hum and a whirr that swells and fades.
Signal hummingMachinery(double seconds, Rng& rng) {
    Signal s = tone(seconds, constant(60.0), Wave::Saw, 10);
    lowpass(s, constant(400.0));
    Signal whirr = tone(seconds, wobble(constant(300.0), 0.7, 0.04));
    // The whirr's gain swings between 0.2 and 1.0 over a 2.5 s cycle.
    shape(whirr, [](double t) { return 0.6 + 0.4 * std::sin(twoPi * 0.4 * t); });
    mixInto(s, whirr, 0.0, 0.4);
    Signal air = noise(seconds, rng);
    lowpass(air, constant(900.0));
    mixInto(s, air, 0.0, 0.3);
    return s;
}

} // namespace

Signal engineNoise() {
    // The warp core: a deep, slowly pulsing throb.
    Rng rng(0xE4E4);
    const double seconds = 6.0;
    Signal s = tone(seconds, constant(42.0), Wave::Saw, 16);
    lowpass(s, constant(380.0), 1.5);
    mixInto(s, tone(seconds, constant(84.0)), 0.0, 0.3);
    mixInto(s, tone(seconds, constant(126.0)), 0.0, 0.15);
    Signal rumble = noise(seconds, rng);
    lowpass(rumble, constant(120.0));
    mixInto(s, rumble, 0.0, 1.5);
    shape(s, [](double t) {
        // Squaring the sine keeps the gain between 0.35 and 1.0 and gives a throb about every 0.77
        // s (1 / 1.3).
        const double pulse = std::sin(std::numbers::pi * 1.3 * t);
        return 0.35 + 0.65 * pulse * pulse;
    });
    // The three times add up to the full 6 s: 0.6 + 4.8 + 0.6.
    shape(s, envelope(0.6, seconds - 1.2, 0.6));
    return s;
}

Signal station1() {
    Rng rng(0xE101);
    const double seconds = 5.0;
    Signal s = clankingMachinery(seconds, rng);
    scale(s, 0.4);
    std::vector<Note> notes;
    // Double 1568 Hz beeps at 0.5, 2.0 and 3.5 s; the next start, 5.0, fails the loop test.
    for (double at = 0.5; at < seconds - 0.5; at += 1.5) {
        notes.push_back({at, 1568.0, 0.08});
        notes.push_back({at + 0.12, 1568.0, 0.08});
    }
    mixInto(s, beeps(notes), 0.0, 0.8);
    shape(s, envelope(0.3, seconds - 0.7, 0.4));
    return s;
}

Signal station2() {
    Rng rng(0xE102);
    const double seconds = 5.0;
    Signal s = hummingMachinery(seconds, rng);
    scale(s, 0.5);
    std::vector<Note> notes;
    // Rising three-note calls start at 0.5, 2.1 and 3.7 s.
    for (double at = 0.5; at < seconds - 0.6; at += 1.6) {
        notes.push_back({at, 880.0, 0.1});
        notes.push_back({at + 0.14, 1108.0, 0.1});
        notes.push_back({at + 0.28, 1318.0, 0.16});
    }
    mixInto(s, beeps(notes, Wave::Triangle), 0.0, 0.8);
    shape(s, envelope(0.3, seconds - 0.7, 0.4));
    return s;
}

Signal generatorNoise() {
    // A steady generator: a rich 50 Hz hum, a beating overtone and a faint high whine.
    Rng rng(0xE105);
    const double seconds = 6.4;
    Signal s = tone(seconds, constant(50.0), Wave::Saw, 20);
    lowpass(s, constant(900.0));
    mixInto(s, tone(seconds, constant(100.0)), 0.0, 0.4);
    // 150.6 Hz sits 0.6 Hz above 3 × 50 Hz, which is what makes this overtone beat against the
    // hum.
    mixInto(s, tone(seconds, constant(150.6)), 0.0, 0.2);
    mixInto(s, tone(seconds, constant(2950.0)), 0.0, 0.02);
    Signal hash = noise(seconds, rng);
    lowpass(hash, constant(3000.0));
    mixInto(s, hash, 0.0, 0.04);
    shape(s, envelope(0.8, seconds - 1.6, 0.8));
    return s;
}

} // namespace synth::recipes
