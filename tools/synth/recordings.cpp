#include "synth/recordings.h"

#include "synth/recipes.h"

namespace synth {

const std::vector<Recording>& allRecordings() {
    using namespace recipes;
    static const std::vector<Recording> table = {
        {"redalert.wav", redAlert, -1.5},
        {"comm2.wav", commBadge, -1.5},
        {"hailfreq.wav", hailingFrequencies, -1.5},
        {"warpefx.wav", warpOut, -1.5},
        {"viewoff.wav", viewScreenOff, -1.5},
        {"inmesage.wav", incomingMessage, -1.5},
        {"TRBOLFTL.wav", turboLift, -3.0},
        {"DOORBEL1.wav", doorBell, -1.5},
        {"DOORLONG.wav", doorOpenClose, -1.5},
        {"AMBDOORS.wav", largeDoor, -1.5},
        {"HOLOCOMP.wav", holodeck, -1.5},
        {"ENTAMBNT.wav", miscNoise, -9.0},
        {"MATERIL1.wav", transporter, -1.5},
        {"MATERIL2.wav", transporterBoth, -1.5},
        {"AMBBRDG1.wav", computer1, -3.0},
        {"AMBBRDG3.wav", computer2, -3.0},
        {"AMBBRDG8.wav", computer3, -3.0},
        {"AMBBRDG7.wav", computerError, -1.5},
        {"navstat4.wav", navAlert, -1.5},
        {"multbtn1.wav", bridge1, -1.5},
        {"multbtn2.wav", bridge2, -1.5},
        {"bfirwrk2.wav", torpedoBarrage, -1.5},
        {"phasers.wav", phaserBarrage, -1.5},
        {"bfirwrk3.wav", phaserTorpedoBarrage, -1.5},
        {"engnoise.wav", engineNoise, -3.0},
        {"engroom1.wav", station1, -3.0},
        {"engroom2.wav", station2, -3.0},
        {"engroom5.wav", generatorNoise, -4.0},
    };
    return table;
}

} // namespace synth
