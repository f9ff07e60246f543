#include "synth/motifs.h"
#include "synth/recipes.h"

#include <cmath>

namespace synth::recipes {

Signal redAlert() {
    // A klaxon: a harsh tone that whoops up quickly and levels off, three times.
    const double whoop = 0.62;
    Signal s;
    for (int i = 0; i < 3; ++i) {
        const Curve pitch = [whoop](double t) {
            return 300.0 + 560.0 * (1.0 - std::exp(-t / 0.22)) / (1.0 - std::exp(-whoop / 0.22));
        };
        Signal horn = tone(whoop, pitch, Wave::Saw, 30);
        Signal reed = tone(whoop, pitch, Wave::Square, 30);
        mixInto(horn, reed, 0.0, 0.6);
        lowpass(horn, constant(3000.0));
        shape(horn, envelope(0.02, whoop - 0.1, 0.08));
        mixInto(s, horn, 0.8 * i);
    }
    return s;
}

Signal commBadge() {
    // Two bright, bell-edged pips, the second higher and ringing longer.
    Signal s = silence(0.5);
    const struct {
        double at, frequency, decay;
    } pips[] = {{0.0, 1480.0, 0.05}, {0.09, 2220.0, 0.11}};
    for (const auto& pip : pips) {
        // Each pip flicks up into its note, which gives the chirp its brightness.
        const Curve pitch = wobble(glide(pip.frequency * 0.85, pip.frequency, 0.015), 42.0, 0.012);
        Signal p = tone(0.35, pitch);
        mixInto(p, tone(0.35, constant(pip.frequency * 2.0)), 0.0, 0.35);
        mixInto(p, tone(0.35, constant(pip.frequency * 3.01)), 0.0, 0.18);
        strike(p, 0.003, pip.decay);
        mixInto(s, p, pip.at);
    }
    return s;
}

Signal hailingFrequencies() {
    // A whistle that climbs three notes as the channel opens.
    const double seconds = 0.9;
    Signal s = tone(seconds, wobble(melody({880.0, 1175.0, 1568.0}, 0.22, 0.04), 6.0, 0.006));
    mixInto(s, tone(seconds, wobble(melody({1760.0, 2350.0, 3136.0}, 0.22, 0.04), 6.0, 0.006)), 0.0,
            0.12);
    shape(s, envelope(0.02, 0.64, 0.22));
    return s;
}

Signal warpOut() {
    // A whoosh and a tone sweeping up together for two seconds, then the jump's burst.
    Rng rng(0x57A2);
    const double build = 2.2;
    Signal s = hiss(build, glide(200.0, 5000.0, build), 2.0, rng);
    shape(s, linear(0.05, 1.0, build));
    Signal sweep = tone(build, glide(80.0, 1200.0, build), Wave::Saw, 24);
    lowpass(sweep, glide(400.0, 7000.0, build));
    shape(sweep, linear(0.1, 1.0, build));
    mixInto(s, sweep, 0.0, 0.35);
    Signal whine = tone(build, glide(160.0, 2400.0, build));
    shape(whine, linear(0.0, 1.0, build));
    mixInto(s, whine, 0.0, 0.25);

    Signal burst = noise(1.0, rng);
    lowpass(burst, glide(8000.0, 600.0, 0.6));
    strike(burst, 0.002, 0.22);
    mixInto(burst, thud(1.0, 45.0, rng), 0.0, 1.2);
    Signal ring = tone(1.0, glide(2400.0, 1900.0, 1.0));
    strike(ring, 0.002, 0.3);
    mixInto(burst, ring, 0.0, 0.25);
    mixInto(s, burst, build - 0.02, 1.1);
    return s;
}

Signal viewScreenOff() {
    Signal s = tone(0.35, glide(1800.0, 240.0, 0.25));
    mixInto(s, tone(0.35, glide(1800.0, 240.0, 0.25), Wave::Triangle), 0.0, 0.3);
    strike(s, 0.003, 0.09);
    return s;
}

Signal incomingMessage() {
    // Short-short-long, twice: the message tone.
    std::vector<Note> notes;
    for (double at : {0.0, 0.75}) {
        notes.push_back({at, 1320.0, 0.08});
        notes.push_back({at + 0.12, 1320.0, 0.08});
        notes.push_back({at + 0.24, 1760.0, 0.24});
    }
    Signal s = beeps(notes, Wave::Square);
    lowpass(s, constant(5000.0));
    return s;
}

} // namespace synth::recipes
