#include "synth/motifs.h"
#include "synth/recipes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth::recipes {

namespace {

double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// One pneumatic stroke: a hiss sweeping from `from` to `to` Hz over the low rumble of
// the sliding panel.
Signal doorSlide(double from, double to, double hold, double release, Rng& rng) {
    Signal stroke = hiss(0.6, glide(from, to, 0.45), 1.0, rng);
    Signal slide = noise(0.6, rng);
    lowpass(slide, constant(450.0));
    mixInto(stroke, slide, 0.0, 0.5);
    shape(stroke, envelope(0.03, hold, release));
    return stroke;
}

} // namespace

Signal turboLift() {
    // The car's motor hum under a whine that climbs as it speeds up and sinks as it stops.
    Rng rng(0x7B01);
    const double seconds = 5.0;
    Signal s = tone(seconds, constant(55.0), Wave::Saw, 12);
    lowpass(s, constant(300.0));
    scale(s, 0.5);
    Signal rumble = noise(seconds, rng);
    lowpass(rumble, constant(180.0));
    mixInto(s, rumble, 0.0, 1.2);
    const Curve speed = [](double t) {
        return smoothstep((t - 0.3) / 1.9) - smoothstep((t - 2.8) / 1.9);
    };
    Signal whine = tone(seconds, [speed](double t) { return 300.0 + 650.0 * speed(t); });
    mixInto(whine, tone(seconds, [speed](double t) { return 600.0 + 1300.0 * speed(t); }), 0.0,
            0.2);
    shape(whine, [speed](double t) { return 0.25 + 0.75 * speed(t); });
    mixInto(s, whine, 0.0, 0.35);
    shape(s, envelope(0.4, seconds - 1.0, 0.6));
    return s;
}

Signal doorBell() {
    Signal s = bell(784.0, 1.2);
    mixInto(s, bell(622.0, 1.7), 0.5);
    return s;
}

Signal doorOpenClose() {
    // Pneumatic: a hiss as the door slides open, another as it shuts, a soft bump home.
    Rng rng(0xD002);
    Signal s = silence(2.0);
    mixInto(s, doorSlide(2500.0, 6000.0, 0.22, 0.3, rng), 0.0);
    mixInto(s, doorSlide(5500.0, 2200.0, 0.25, 0.25, rng), 1.05);
    mixInto(s, thud(0.35, 120.0, rng), 1.55, 0.5);
    return s;
}

Signal largeDoor() {
    // A heavy blast door: low grinding travel, a deep hydraulic sigh, then it lands.
    Rng rng(0xAD03);
    const double travel = 1.5;
    Signal s = tone(travel, wobble(constant(48.0), 3.0, 0.05), Wave::Saw, 20);
    lowpass(s, constant(500.0));
    Signal grind = noise(travel, rng);
    lowpass(grind, constant(300.0));
    mixInto(s, grind, 0.0, 1.5);
    Signal sigh = hiss(travel, glide(900.0, 500.0, travel), 1.5, rng);
    mixInto(s, sigh, 0.0, 0.6);
    shape(s, envelope(0.15, travel - 0.45, 0.3));
    Signal landing = thud(1.1, 50.0, rng);
    Signal clang = hiss(1.1, constant(420.0), 4.0, rng);
    strike(clang, 0.002, 0.12);
    mixInto(landing, clang, 0.0, 2.0);
    mixInto(s, landing, travel - 0.05, 2.5);
    return s;
}

Signal holodeck() {
    // A quick run of computer chirps, each sliding a little off its note.
    Rng rng(0x4010);
    const double scaleHz[] = {1200.0, 1500.0, 1800.0, 2000.0, 2400.0, 2700.0, 3000.0};
    Signal s;
    for (int i = 0; i < 16; ++i) {
        const double from = scaleHz[rng.pick(std::size(scaleHz))];
        const double to = from * rng.between(0.85, 1.3);
        mixInto(s, chirp(from, to, 0.05, Wave::Triangle), 0.085 * i + rng.between(0.0, 0.015));
    }
    mixInto(s, silence(1.55), 0.0);
    return s;
}

Signal miscNoise() {
    // The ship at rest: a low air-handling rush that breathes slowly, a faint mains hum.
    Rng rng(0xE11A);
    const double seconds = 8.0;
    Signal s = noise(seconds, rng);
    lowpass(s, constant(350.0));
    shape(s, [](double t) { return 0.75 + 0.25 * std::sin(2.0 * std::numbers::pi * 0.15 * t); });
    Signal air = hiss(seconds, constant(3000.0), 0.5, rng);
    mixInto(s, air, 0.0, 0.08);
    mixInto(s, tone(seconds, constant(60.0)), 0.0, 0.12);
    mixInto(s, tone(seconds, constant(120.0)), 0.0, 0.05);
    shape(s, envelope(1.0, seconds - 2.0, 1.0));
    return s;
}

Signal transporter() {
    Rng rng(0x3A71);
    const double seconds = 4.0;
    Signal s = shimmer(seconds, 900.0, 3600.0, 1.5, rng);
    shape(s, envelope(1.2, 1.8, 1.0));
    return s;
}

Signal transporterBoth() {
    // Two stages: a lower, slower shimmer, then a brighter one that climbs higher.
    Rng rng(0x3A72);
    Signal first = shimmer(3.4, 400.0, 1500.0, 1.3, rng);
    Signal drone = tone(3.4, glide(110.0, 140.0, 3.4));
    mixInto(first, drone, 0.0, 0.25);
    shape(first, envelope(1.0, 1.4, 1.0));
    Signal second = shimmer(3.8, 1400.0, 5200.0, 1.8, rng);
    shape(second, envelope(1.0, 1.8, 1.0));
    Signal s = first;
    mixInto(s, second, 3.0);
    return s;
}

} // namespace synth::recipes
