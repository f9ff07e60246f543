#pragma once
// An output that pulls frames only when the test asks, so mixing is deterministic.
#include "platform/audio/audio_output.h"
#include "platform/mci/mci.h"

#include <vector>

class FakeOutput final : public mci::AudioOutput {
public:
    explicit FakeOutput(std::int16_t openStatus = mci::Ok)
        : openStatus_(openStatus) {}

    std::int16_t open(mci::FrameSource& source) override {
        source_ = &source;
        return openStatus_;
    }
    void wake() override { ++wakes; }

    // Renders frames the way the audio thread would; interleaved stereo.
    std::vector<float> pull(std::size_t frames) {
        std::vector<float> out(frames * 2);
        if (source_)
            source_->render(out.data(), frames);
        return out;
    }

    int wakes = 0;

private:
    std::int16_t openStatus_;
    mci::FrameSource* source_ = nullptr;
};
