#include "platform/audio/resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace mci {

namespace {
constexpr double pi = 3.14159265358979323846;
// Taps on each side when the rate goes up; more, in proportion, when it goes down.
constexpr std::size_t baseHalfTaps = 16;
// The passband ends this far into the lower of the two Nyquist bands.
constexpr double passband = 0.91;
constexpr double kaiserBeta = 8.0;
// Rows of coefficients kept at most; rates whose ratio needs more share the nearest row.
constexpr std::size_t tableCoefficients = 1 << 18;

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

double kaiser(double x) { // x in [-1, 1]
    return besselI0(kaiserBeta * std::sqrt(std::max(0.0, 1 - x * x))) / besselI0(kaiserBeta);
}
} // namespace

Resampler::Resampler(int inRate, int outRate, int channels)
    : channels_(channels)
    , history_(static_cast<std::size_t>(channels)) {
    const auto divisor = static_cast<std::size_t>(std::gcd(inRate, outRate));
    up_ = static_cast<std::size_t>(outRate) / divisor;
    down_ = static_cast<std::size_t>(inRate) / divisor;
    step_ = down_ / up_;
    stepPhase_ = down_ % up_;
    const double ratio = std::min(1.0, static_cast<double>(outRate) / inRate);
    half_ = static_cast<std::size_t>(std::ceil(baseHalfTaps / ratio));
    const std::size_t taps = 2 * half_;
    phases_ = std::min(up_, std::max<std::size_t>(64, tableCoefficients / taps));
    const double cutoff = 0.5 * ratio * passband; // cycles per input frame
    table_.resize(phases_ * taps);
    for (std::size_t row = 0; row < phases_; ++row) {
        const double fraction = static_cast<double>(row) / static_cast<double>(phases_);
        float* coefficients = table_.data() + row * taps;
        double sum = 0;
        for (std::size_t k = 0; k < taps; ++k) {
            const double distance =
                static_cast<double>(k) - static_cast<double>(half_) + 1 - fraction;
            const double x = 2 * cutoff * distance;
            const double sinc = x == 0 ? 1 : std::sin(pi * x) / (pi * x);
            const double value = 2 * cutoff * sinc * kaiser(distance / static_cast<double>(half_));
            coefficients[k] = static_cast<float>(value);
            sum += value;
        }
        for (std::size_t k = 0; k < taps; ++k)
            coefficients[k] = static_cast<float>(coefficients[k] / sum);
    }
    for (auto& channel : history_)
        channel.assign(half_, 0.0f);
}

void Resampler::process(const float* in, std::size_t frames, std::vector<float>& out) {
    const auto channels = static_cast<std::size_t>(channels_);
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<float>& history = history_[c];
        const std::size_t start = history.size();
        history.resize(start + frames);
        for (std::size_t i = 0; i < frames; ++i)
            history[start + i] = in[i * channels + c];
    }
    inputFrames_ += frames;
    produce(out, std::numeric_limits<std::size_t>::max());
}

void Resampler::finish(std::vector<float>& out) {
    for (auto& channel : history_)
        channel.resize(channel.size() + 2 * half_, 0.0f);
    const std::size_t total = (inputFrames_ * up_ + down_ - 1) / down_;
    produce(out, total);
}

// Writes output frames while their taps are all in the history (and fewer than limit have
// been written in all), then drops the input no later frame needs.
void Resampler::produce(std::vector<float>& out, std::size_t limit) {
    const auto channels = static_cast<std::size_t>(channels_);
    const std::size_t taps = 2 * half_;
    const std::size_t available = base_ + history_[0].size(); // padded input frames
    if (position_ + taps < available)
        out.reserve(out.size() + channels * ((available - position_) * up_ / down_ + 1));
    while (produced_ < limit && position_ + taps < available) {
        const std::size_t row = up_ == phases_ ? phase_ : phase_ * phases_ / up_;
        const float* coefficients = table_.data() + row * taps;
        const std::size_t first = position_ + 1 - base_;
        for (std::size_t c = 0; c < channels; ++c) {
            const float* input = history_[c].data() + first;
            float sum = 0;
#pragma omp simd reduction(+ : sum)
            for (std::size_t k = 0; k < taps; ++k)
                sum += input[k] * coefficients[k];
            out.push_back(sum);
        }
        ++produced_;
        position_ += step_;
        phase_ += stepPhase_;
        if (phase_ >= up_) {
            phase_ -= up_;
            ++position_;
        }
    }
    const std::size_t drop = std::min(position_ + 1, available) - base_;
    for (auto& channel : history_)
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(drop));
    base_ += drop;
}

} // namespace mci
