#pragma once
// Rate conversion by a windowed-sinc filter with precomputed phases: cheap enough to convert a
// sound folder in a blink, clean enough that the error against the finest converter stays
// below -80 dB on music-band signals.
#include <cstddef>
#include <vector>

namespace mci {

class Resampler {
public:
    // channels: 1 or 2. Rates above zero.
    Resampler(int inRate, int outRate, int channels);

    // Takes interleaved input frames and appends every output frame they complete to out.
    void process(const float* in, std::size_t frames, std::vector<float>& out);
    // The input has ended: appends the remaining output frames.
    void finish(std::vector<float>& out);

private:
    void produce(std::vector<float>& out, std::size_t limit);

    int channels_;
    std::size_t up_;        // output rate / gcd
    std::size_t down_;      // input rate / gcd
    std::size_t step_;      // whole input frames between output frames
    std::size_t stepPhase_; // and the fraction, in 1/up_ of a frame
    std::size_t half_;      // taps on each side of the centre
    std::size_t phases_;
    std::vector<float> table_;                // phases_ rows of 2 * half_ taps
    std::vector<std::vector<float>> history_; // per channel, from input frame base_ on
    std::size_t base_ = 0;                    // absolute index of history_[c][0], shifted by half_
    std::size_t inputFrames_ = 0;             // input taken so far
    std::size_t position_ = 0;                // input frame of the next output frame
    std::size_t phase_ = 0;                   // its fraction, in 1/up_ of a frame
    std::size_t produced_ = 0;                // output frames written
};

} // namespace mci
