#pragma once
// Rate conversion as a file is decoded, block by block, by libsoxr.
#include <cstddef>
#include <memory>
#include <vector>

struct soxr;

namespace mci {

class Resampler {
public:
    // channels: 1 or 2. Rates above zero. Throws std::runtime_error when the converter cannot
    // be made.
    Resampler(int inRate, int outRate, int channels);

    // Takes interleaved input frames and appends every output frame they complete to out.
    void process(const float* in, std::size_t frames, std::vector<float>& out);
    // The input has ended: appends the remaining output frames.
    void finish(std::vector<float>& out);

private:
    // One call to the converter; returns the frames it appended to out.
    std::size_t convert(const float* in, std::size_t frames, std::size_t& taken,
                        std::vector<float>& out);

    struct Delete {
        void operator()(soxr* converter) const noexcept;
    };
    std::unique_ptr<soxr, Delete> converter_;
    std::size_t channels_;
    double ratio_; // output frames per input frame
};

} // namespace mci
