#pragma once
// Mixes the playing recordings. One producer thread starts voices; one output thread renders.
//
// Every voice is placed on the output's frame timeline (the frame its first sample plays), so
// the mix of any stretch of time can be rendered again after a rewind. A peak limiter keeps
// the sum below the ceiling: it looks ahead into the voices' own samples, so it delays
// nothing, and a voice that alone stays below the ceiling passes untouched.
#include "platform/audio/audio_output.h"
#include "platform/audio/sound.h"
#include "platform/audio/spsc_queue.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace mci {

class Mixer final : public FrameSource {
public:
    // Monotonic time in nanoseconds.
    using Clock = std::int64_t (*)() noexcept;
    static std::int64_t steadyNanoseconds() noexcept;

    // Voices beyond this many steal the oldest, which fades out over fadeFrames.
    static constexpr int voiceLimit = 32;
    static constexpr std::size_t fadeFrames = outputRate * 4 / 1000;
    static constexpr int fadingLimit = 8;
    // The mix never goes past this (just under full scale once the server makes it 16-bit).
    static constexpr float ceiling = 0.99f;
    // How far the limiter sees ahead; also the longest it takes to bring the gain down.
    static constexpr std::size_t lookAheadFrames = outputRate * 2 / 1000;
    // How far back rewind() reaches.
    static constexpr std::size_t historyFrames = outputRate / 4;
    // A start that waited longer than this for the output (a stalled server) is dropped.
    static constexpr std::int64_t startDeadlineNs = 200'000'000;

    explicit Mixer(Clock now = &steadyNanoseconds)
        : now_(now) {}

    // Producer side. Queues the sound to start at the next render: Ok, or QueueFull when the
    // renderer has not kept up. Keeps the sound alive until the renderer is done with it.
    std::int16_t start(SoundPtr sound);
    // Producer side. Releases the sounds of finished voices; start() does it too.
    void reclaim();
    // Producer side: voices started and not yet reclaimed.
    std::size_t voicesHeld() const { return held_.size(); }

    void render(float* out, std::size_t frames) noexcept override;
    std::size_t rewind(std::size_t frames) noexcept override;
    bool hasWork() const noexcept override;
    bool startsWaiting() const noexcept override { return !starts_.empty(); }
    std::size_t silentFrames() const noexcept override;
    void stopAll() noexcept override;
    std::uint64_t startsAdmitted() const noexcept override { return admitted_; }

private:
    static constexpr std::int64_t never = INT64_MAX;
    struct Start {
        const Sound* sound = nullptr;
        std::uint64_t id = 0;
        std::int64_t requestedAt = 0;
    };
    struct Voice {
        Start start;
        std::int64_t firstFrame = 0; // on the output's timeline
        std::int64_t fadeFrom = never;
        std::int64_t endFrame = never; // known once the sound is decoded to its end
        bool used = false;
    };
    static constexpr std::size_t slotCount = 64;
    static constexpr std::size_t startCapacity = 64;
    // Ids the renderer hands back. The producer empties the queue at every start(); until the
    // next one, every id it has not taken back waits to start (startCapacity), is being
    // admitted (one), holds a slot (slotCount) or is the one start() queues after emptying it
    // (one), and all of them may end before the producer runs again. A full queue would lose
    // an id, and its sound would be held for good.
    static constexpr std::size_t finishedCapacity = 256;
    static_assert(finishedCapacity >= startCapacity + slotCount + 2);
    static constexpr std::size_t chunkFrames = 128;
    static constexpr std::size_t spanFrames = chunkFrames + lookAheadFrames;

    void admitStarts() noexcept;
    void admit(const Start& start, std::int64_t frame) noexcept;
    Voice& freeSlot() noexcept;
    void release(Voice& voice) noexcept;
    void releaseOld() noexcept;
    // Sum of every voice over [from, from + frames) into mix_, frames <= spanFrames.
    void mixSpan(std::int64_t from, std::size_t frames) noexcept;
    void addVoice(const Voice& voice, std::int64_t from, std::size_t frames) noexcept;
    void follow(Voice& voice) noexcept;
    void limitGains(std::size_t frames) noexcept;
    void renderChunk(float* out, std::size_t frames) noexcept;

    // producer
    std::uint64_t nextId_ = 0;
    std::vector<std::pair<std::uint64_t, SoundPtr>> held_;
    // shared
    Clock now_;
    SpscQueue<Start, startCapacity> starts_;
    SpscQueue<std::uint64_t, finishedCapacity> finished_;
    // consumer
    std::array<Voice, slotCount> voices_{};
    std::int64_t frame_ = 0; // the next frame render() produces
    std::uint64_t admitted_ = 0;
    std::int64_t rewindFloor_ = 0; // voices that ended before this are released
    std::int64_t lastReleasedEnd_ = 0;
    float gain_ = 1.0f;                              // the limiter's gain on frame_ - 1
    std::array<float, historyFrames> gainHistory_{}; // by frame, modulo historyFrames
    std::array<float, spanFrames * outputChannels> mix_{};
    std::array<float, spanFrames> gainLimit_{};
    std::array<float, spanFrames> holdAfter_{};  // running minimum from each block's start
    std::array<float, spanFrames> holdBefore_{}; // running minimum to each block's end
};

} // namespace mci
