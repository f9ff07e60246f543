/*
 * Stores decoded frames in blocks of blockFrames frames: frame f lives in block f / blockFrames,
 * held in slot block modulo the slot count. The writer publishes its count through ready_ after
 * copying, and readers take runs that stop at block ends. For a stream, release() moves the point
 * up to which room() lets the writer reuse ring slots.
 */
#include "platform/audio/sound.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace mci {

Sound::Sound(int channels, std::size_t maxFrames, std::size_t slots, bool stream)
    : channels_(channels)
    , maxFrames_(maxFrames)
    , stream_(stream)
    , blocks_(slots) {}

std::shared_ptr<Sound> Sound::whole(int channels, std::size_t maxFrames) {
    // Rounds up: 10000 frames need 3 blocks, the last holding 1808 frames.
    return std::make_shared<Sound>(channels, maxFrames, (maxFrames + blockFrames - 1) / blockFrames,
                                   false);
}

std::shared_ptr<Sound> Sound::stream(int channels) {
    return std::make_shared<Sound>(channels, std::numeric_limits<std::size_t>::max(), streamBlocks,
                                   true);
}

std::shared_ptr<Sound> Sound::fromSamples(int channels, const std::vector<std::int16_t>& samples) {
    // A trailing sample that does not fill a whole frame is dropped.
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    auto sound = whole(channels, frames);
    sound->write(samples.data(), frames);
    sound->finish();
    return sound;
}

// A whole sound's last block holds only what maxFrames leaves for it.
std::size_t Sound::slotFrames(std::size_t block) const noexcept {
    return stream_ ? blockFrames : std::min(blockFrames, maxFrames_ - block * blockFrames);
}

std::size_t Sound::room() const noexcept {
    if (!stream_)
        return maxFrames_ - written_;
    // Only whole released blocks free a slot: released 5000 gives (1 + 16) * 4096 = 69632, so the
    // writer may run up to frame 69632.
    const std::size_t freeUpTo =
        (released_.load(std::memory_order_acquire) / blockFrames + blocks_.size()) * blockFrames;
    return freeUpTo - written_;
}

std::size_t Sound::write(const std::int16_t* frames, std::size_t count) {
    const auto channels = static_cast<std::size_t>(channels_);
    std::size_t taken = 0;
    count = std::min(count, room());
    while (taken < count) {
        const std::size_t block = written_ / blockFrames;
        const std::size_t offset = written_ % blockFrames;
        auto& slot = blocks_[block % blocks_.size()];
        // A stream's slot stays allocated and is overwritten when the ring comes round, so bytes_
        // counts each slot once.
        if (!slot) {
            const std::size_t samples = slotFrames(block) * channels;
            slot = std::make_unique<std::int16_t[]>(samples);
            bytes_.fetch_add(samples * sizeof(std::int16_t), std::memory_order_relaxed);
        }
        const std::size_t run = std::min(count - taken, blockFrames - offset);
        std::memcpy(slot.get() + offset * channels, frames + taken * channels,
                    run * channels * sizeof(std::int16_t));
        taken += run;
        written_ += run;
        // Stored after the copy with release order, so a reader whose acquire load sees this count
        // also sees the samples.
        ready_.store(written_, std::memory_order_release);
    }
    return taken;
}

const std::int16_t* Sound::read(std::size_t first, std::size_t& count) const noexcept {
    const std::size_t ready = frames();
    const std::size_t offset = first % blockFrames;
    // Stops at the block end; the reader calls again for the next block.
    count = first >= ready ? 0 : std::min({count, ready - first, blockFrames - offset});
    if (count == 0)
        return nullptr;
    const auto& slot = blocks_[(first / blockFrames) % blocks_.size()];
    return slot.get() + offset * static_cast<std::size_t>(channels_);
}

void Sound::release(std::size_t frame) const noexcept {
    if (stream_)
        released_.store(frame, std::memory_order_release);
}

} // namespace mci
