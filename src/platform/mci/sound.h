#pragma once
// A recording decoded to the output format: interleaved stereo float at the output rate.
#include <cstddef>
#include <memory>
#include <vector>

namespace mci {

inline constexpr int outputRate = 48000;
inline constexpr int outputChannels = 2;

struct Sound {
    std::vector<float> samples; // left, right, left, right, ...

    std::size_t frames() const { return samples.size() / outputChannels; }
};

using SoundPtr = std::shared_ptr<const Sound>;

} // namespace mci
