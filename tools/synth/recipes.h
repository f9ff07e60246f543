#pragma once

// One function per recording; each returns the raw mix, before finish().

#include "synth/dsp.h"

namespace synth::recipes {

// On every sound panel
Signal redAlert();
Signal commBadge();
Signal hailingFrequencies();
Signal warpOut();
Signal viewScreenOff();
Signal incomingMessage();

// Main
Signal turboLift();
Signal doorBell();
Signal doorOpenClose();
Signal largeDoor();
Signal holodeck();
Signal miscNoise();
Signal transporter();
Signal transporterBoth();

// Bridge
Signal computer1();
Signal computer2();
Signal computer3();
Signal computerError();
Signal navAlert();
Signal bridge1();
Signal bridge2();

// Battle
Signal torpedoBarrage();
Signal phaserBarrage();
Signal phaserTorpedoBarrage();

// Engineering
Signal engineNoise();
Signal station1();
Signal station2();
Signal generatorNoise();

} // namespace synth::recipes
