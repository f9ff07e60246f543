#pragma once
// Mixes the playing recordings. One producer thread starts voices; one output thread renders.
#include "platform/mci/audio_output.h"
#include "platform/mci/sound.h"
#include "platform/mci/spsc_queue.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace mci {

class Mixer final : public FrameSource {
public:
    // Voices beyond this many steal the oldest, which fades out over fadeFrames.
    static constexpr int voiceLimit = 32;
    static constexpr std::size_t fadeFrames = outputRate * 4 / 1000;

    // Producer side. Queues the sound to start at the next render; false when the queue is
    // full (nothing renders). Keeps the sound alive until the renderer is done with it.
    bool start(SoundPtr sound);
    // Producer side. Releases the sounds of finished voices; start() does it too.
    void reclaim();
    // Producer side: voices started and not yet reclaimed.
    std::size_t voicesHeld() const { return held_.size(); }

    void render(float* out, std::size_t frames) noexcept override;
    bool hasWork() const noexcept override;
    std::size_t silentFrames() const noexcept override { return silentFrames_; }
    void stopAll() noexcept override;

private:
    struct Start {
        const Sound* sound = nullptr;
        std::uint64_t id = 0;
    };
    struct Voice {
        Start sound;
        std::size_t position = 0;
        std::size_t fadeLeft = 0; // frames of fade-out left; 0 when not fading
        bool active = false;
    };
    static constexpr std::size_t slotCount = voiceLimit + 8;

    void admit(const Start& start) noexcept;
    void finish(Voice& voice) noexcept;
    void mix(Voice& voice, float* out, std::size_t frames) noexcept;

    // producer
    std::uint64_t nextId_ = 0;
    std::vector<std::pair<std::uint64_t, SoundPtr>> held_;
    // shared
    SpscQueue<Start, 64> starts_;
    SpscQueue<std::uint64_t, 128> finished_;
    // consumer
    std::array<Voice, slotCount> voices_{};
    std::size_t silentFrames_ = 0;
};

} // namespace mci
