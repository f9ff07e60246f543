#include "platform/audio/resampler.h"

#include <soxr.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace mci {

namespace {
// Output frames asked for per call beyond what the input makes: room for what the
// converter still holds from earlier blocks.
constexpr std::size_t slackFrames = 256;
} // namespace

void Resampler::Delete::operator()(soxr* converter) const noexcept {
    soxr_delete(converter);
}

// High quality (20-bit precision, linear phase, flat to 91 % of the lower Nyquist band): the
// recipe sox itself uses by default, and cheaper than our own filter was.
Resampler::Resampler(int inRate, int outRate, int channels)
    : channels_(static_cast<std::size_t>(channels))
    , ratio_(static_cast<double>(outRate) / inRate) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    converter_.reset(soxr_create(inRate, outRate, static_cast<unsigned>(channels), &error, &io,
                                 &quality, &runtime));
    if (error || !converter_)
        throw std::runtime_error(std::string("rate conversion: ") +
                                 (error ? error : "no converter"));
}

std::size_t Resampler::convert(const float* in, std::size_t frames, std::size_t& taken,
                               std::vector<float>& out) {
    const auto room =
        static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio_)) + slackFrames;
    const std::size_t start = out.size();
    out.resize(start + room * channels_);
    std::size_t made = 0;
    taken = 0;
    const soxr_error_t error = soxr_process(converter_.get(), in, frames, in ? &taken : nullptr,
                                            out.data() + start, room, &made);
    out.resize(start + made * channels_);
    if (error)
        throw std::runtime_error(std::string("rate conversion: ") + error);
    return made;
}

void Resampler::process(const float* in, std::size_t frames, std::vector<float>& out) {
    std::size_t done = 0;
    while (done < frames) {
        std::size_t taken = 0;
        const std::size_t made = convert(in + done * channels_, frames - done, taken, out);
        done += taken;
        if (taken == 0 && made == 0)
            throw std::runtime_error("rate conversion: the converter takes no input");
    }
}

void Resampler::finish(std::vector<float>& out) {
    std::size_t taken = 0;
    while (convert(nullptr, 0, taken, out) > 0) {
    }
}

} // namespace mci
