#pragma once
// The seam between the mixer and the sound output.
#include <cstddef>
#include <cstdint>

namespace mci {

// What an output pulls frames from. Everything here runs on the output's own thread and must
// not lock, allocate, free or block.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Fills frames interleaved stereo frames.
    virtual void render(float* out, std::size_t frames) noexcept = 0;
    // Steps back over up to frames of what render() produced, so that the next render()
    // produces them again, now with the voices started since. Returns how many frames it
    // stepped back (fewer when the history does not reach that far).
    virtual std::size_t rewind(std::size_t frames) noexcept = 0;
    // True while voices play or wait to start.
    virtual bool hasWork() const noexcept = 0;
    // True while voices wait to start at the next render().
    virtual bool startsWaiting() const noexcept = 0;
    // Frames of silence rendered since the last voice ended.
    virtual std::size_t silentFrames() const noexcept = 0;
    // Drops every voice, playing or waiting (the output has lost its device).
    virtual void stopAll() noexcept = 0;
    // How many voices render() has started so far; an output tells from it which of its
    // writes placed new sounds.
    virtual std::uint64_t startsAdmitted() const noexcept = 0;
};

// Where an output's new sounds landed, as far as the output knows from its server.
struct StartCounts {
    bool known = false; // false: the output keeps no such count (it has no buffer to rewrite)
    std::uint64_t rewritten = 0; // written over what the server held, just ahead of the play point
    std::uint64_t lost = 0;      // written over a point the server had already played: start cut
    std::uint64_t waited = 0;    // played after what the server held, not where the click was
};

// Where the mixed frames go. The owner calls both functions from one thread, the producer's.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Ok when the output is playing, idle or opening; NoAudioDevice when nothing answers.
    // May start opening the output but never waits for it.
    virtual std::int16_t open(FrameSource& source) = 0;
    // New voices are waiting: make the output pull them soon.
    virtual void wake() = 0;
    // Producer side: the output's own count of where new sounds landed (none kept: not known).
    virtual StartCounts startCounts() const { return {}; }
};

} // namespace mci
