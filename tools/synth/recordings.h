#pragma once

#include "synth/dsp.h"

#include <vector>

namespace synth {

struct Recording {
    const char* fileName;
    Signal (*make)();
    double peakDb; // level after finish(), dBFS
};

const std::vector<Recording>& allRecordings();

} // namespace synth
