#include "synth/motifs.h"
#include "synth/recipes.h"

namespace synth::recipes {

Signal computer1() {
    // A steady arpeggio of soft sine pips.
    const double pitches[] = {1047.0, 1319.0, 1568.0, 2093.0, 1568.0, 1319.0};
    std::vector<Note> notes;
    for (int i = 0; i < 16; ++i)
        notes.push_back({0.125 * i, pitches[i % 6], 0.07});
    return beeps(notes);
}

Signal computer2() {
    // A low, uneven burble of triangle tones, as if the computer were thinking aloud.
    Rng rng(0xB203);
    const double pitches[] = {523.0, 587.0, 659.0, 784.0, 880.0, 1047.0};
    std::vector<Note> notes;
    double at = 0.0;
    while (at < 2.7) {
        const double length = rng.between(0.04, 0.12);
        notes.push_back({at, pitches[rng.pick(std::size(pitches))], length});
        at += length + rng.between(0.01, 0.12);
    }
    return beeps(notes, Wave::Triangle);
}

Signal computer3() {
    // High warbling trills in four bursts.
    const struct {
        double low, high;
    } trills[] = {{2200.0, 2640.0}, {1760.0, 1980.0}, {2640.0, 3140.0}, {1980.0, 2350.0}};
    std::vector<Note> notes;
    for (int burst = 0; burst < 4; ++burst)
        for (int i = 0; i < 12; ++i)
            notes.push_back({0.7 * burst + 0.035 * i,
                             i % 2 == 0 ? trills[burst].low : trills[burst].high, 0.035});
    return beeps(notes);
}

Signal computerError() {
    // A low rasping buzz, twice.
    Signal s;
    for (double at : {0.0, 0.5}) {
        Signal buzz = tone(0.38, constant(98.0), Wave::Square, 40);
        mixInto(buzz, tone(0.38, constant(103.0), Wave::Saw, 40), 0.0, 0.7);
        lowpass(buzz, constant(1800.0));
        saturate(buzz, 2.0);
        shape(buzz, envelope(0.01, 0.34, 0.03));
        mixInto(s, buzz, at);
    }
    return s;
}

Signal navAlert() {
    // A high and a low tone taking turns.
    std::vector<Note> notes;
    for (int i = 0; i < 4; ++i) {
        notes.push_back({0.5 * i, 1046.0, 0.22});
        notes.push_back({0.5 * i + 0.25, 784.0, 0.22});
    }
    Signal s = beeps(notes, Wave::Triangle);
    mixInto(s, beeps(notes), 0.0, 0.5);
    return s;
}

Signal bridge1() {
    // Someone keying a console: clicks, each answered by a high pip.
    Rng rng(0xB1B1);
    const double pitches[] = {1600.0, 1800.0, 2000.0, 2400.0, 2000.0, 2700.0};
    const double times[] = {0.0, 0.14, 0.26, 0.46, 0.58, 0.82};
    Signal s;
    for (int i = 0; i < 6; ++i) {
        mixInto(s, keyClick(rng), times[i], 0.8);
        mixInto(s, beep(pitches[i], 0.06), times[i] + 0.01, 0.7);
    }
    mixInto(s, silence(1.1), 0.0);
    return s;
}

Signal bridge2() {
    // Buttons that answer with a quick two-note blip, in an even rhythm.
    const double pitches[] = {990.0, 1320.0, 1110.0, 1480.0, 990.0, 1660.0, 1320.0};
    std::vector<Note> notes;
    for (int i = 0; i < 7; ++i) {
        notes.push_back({0.18 * i, pitches[i], 0.045});
        notes.push_back({0.18 * i + 0.05, pitches[i] * 1.5, 0.045});
    }
    Signal s = beeps(notes, Wave::Square);
    lowpass(s, constant(2200.0));
    return s;
}

} // namespace synth::recipes
