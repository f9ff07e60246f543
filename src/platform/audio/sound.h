#pragma once
// A recording in memory, in the compact form the mixer reads: interleaved 16-bit frames at the
// output rate, one channel (spread to both sides as it is mixed) or two.
//
// One decoding thread writes it block by block while the mixer may already play what is there,
// so a play starts as soon as the first block is decoded. A whole sound keeps every block; a
// stream keeps a small ring of blocks that the decoder refills as the mixer moves on.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mci {

inline constexpr int outputRate = 48000;
inline constexpr int outputChannels = 2;

class Sound {
public:
    // Frames per block: the unit of allocation and of hand-over to the mixer (85 ms).
    static constexpr std::size_t blockFrames = 4096;
    // Blocks a stream holds between the decoder and the mixer (1.4 s).
    static constexpr std::size_t streamBlocks = 16;

    // A sound of at most maxFrames frames, all kept (callers check maxFrames against their
    // bounds first; blocks are allocated only as frames arrive).
    static std::shared_ptr<Sound> whole(int channels, std::size_t maxFrames);
    // A sound of any length held in a ring of streamBlocks blocks.
    static std::shared_ptr<Sound> stream(int channels);
    // A finished whole sound holding these interleaved samples.
    static std::shared_ptr<Sound> fromSamples(int channels,
                                              const std::vector<std::int16_t>& samples);

    int channels() const noexcept { return channels_; }
    bool isStream() const noexcept { return stream_; }

    // Writer side, one thread. Appends up to count frames and returns how many it took: fewer
    // when a whole sound is full or a stream's ring has no free block. May throw bad_alloc.
    std::size_t write(const std::int16_t* frames, std::size_t count);
    // Frames write() would take now.
    std::size_t room() const noexcept;
    // No more frames will come.
    void finish() noexcept { finished_.store(true, std::memory_order_release); }
    // Bytes of sample blocks held.
    std::size_t bytes() const noexcept { return bytes_.load(std::memory_order_relaxed); }

    // Reader side: any thread; never blocks, allocates or frees.
    // Frames written so far (for a finished sound, its length).
    std::size_t frames() const noexcept { return ready_.load(std::memory_order_acquire); }
    // Read before frames(): once true, frames() is final.
    bool finished() const noexcept { return finished_.load(std::memory_order_acquire); }
    // The written frames from first on that lie in one block: at most count of them (count is
    // set to how many; 0 when none is written yet).
    const std::int16_t* read(std::size_t first, std::size_t& count) const noexcept;
    // The one reader of a stream is done with every frame before frame; their blocks may be
    // refilled. Nothing for a whole sound.
    void release(std::size_t frame) const noexcept;

    // Use the factories.
    Sound(int channels, std::size_t maxFrames, std::size_t slots, bool stream);

private:
    std::size_t slotFrames(std::size_t block) const noexcept;

    const int channels_;
    const std::size_t maxFrames_;
    const bool stream_;
    std::vector<std::unique_ptr<std::int16_t[]>> blocks_; // sized once; slots filled as needed
    std::size_t written_ = 0;                             // writer's own count
    std::atomic<std::size_t> ready_{0};
    std::atomic<bool> finished_{false};
    std::atomic<std::size_t> bytes_{0};
    mutable std::atomic<std::size_t> released_{0};
};

using SoundPtr = std::shared_ptr<const Sound>;

} // namespace mci
