#include "synth/motifs.h"
#include "synth/recipes.h"

namespace synth::recipes {

Signal torpedoBarrage() {
    Rng rng(0xBA77);
    const struct {
        double at, pitch;
    } launches[] = {{0.0, 1.0}, {0.45, 0.9}, {0.8, 1.1}, {1.35, 0.95}, {1.7, 1.05}};
    Signal s;
    for (const auto& l : launches)
        mixInto(s, torpedoLaunch(l.pitch, rng), l.at);
    return s;
}

Signal phaserBarrage() {
    Rng rng(0xFA5E);
    Signal s = phaserBeam(1.6, 210.0, rng);
    mixInto(s, phaserBeam(1.8, 190.0, rng), 1.9);
    return s;
}

Signal phaserTorpedoBarrage() {
    // Two beams, with torpedoes going out in the pause between them and under the second.
    Rng rng(0xB0B0);
    Signal s = phaserBeam(1.4, 230.0, rng);
    mixInto(s, phaserBeam(1.6, 250.0, rng), 2.3);
    for (const double at : {1.3, 1.75, 3.0})
        mixInto(s, torpedoLaunch(0.9, rng), at, 0.6);
    return s;
}

} // namespace synth::recipes
