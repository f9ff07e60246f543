#include "platform/audio/mixer.h"

#include "platform/audio/status.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace mci {

namespace {
// The limiter holds its gain down for holdFrames before a peak and, before that, lets it fall
// at most fallPerFrame per frame; both fit in the look-ahead. The gain rises again
// exponentially (about 50 ms) so a long sum does not pump.
constexpr std::size_t holdFrames = Mixer::lookAheadFrames / 2;
constexpr float fallPerFrame = 1.0f / float(Mixer::lookAheadFrames - holdFrames);
constexpr float riseRate = 1.0f / (0.05f * float(outputRate));
constexpr float smallestRise = 1e-6f;
// Keeps float rounding of gain times peak from landing a hair above the ceiling.
constexpr float belowCeiling = 0.99999f;

// The one place that reads a recording's samples: adds count frames of sound, from frame
// position on, to out (interleaved stereo), scaled by a gain that moves by step each frame.
// Only frames already decoded are read; the caller keeps within them.
void addFrames(const Sound& sound, std::size_t position, std::size_t count, float gain, float step,
               float* out) noexcept {
    constexpr float scale = 1.0f / 32768.0f;
    const bool stereo = sound.channels() == 2;
    while (count > 0) {
        std::size_t got = count;
        const std::int16_t* in = sound.read(position, got);
        if (got == 0)
            return;
        for (std::size_t i = 0; i < got; ++i, gain += step, out += 2) {
            const float left = float(in[stereo ? 2 * i : i]) * scale * gain;
            out[0] += left;
            out[1] += stereo ? float(in[2 * i + 1]) * scale * gain : left;
        }
        position += got;
        count -= got;
    }
}
} // namespace

std::int64_t Mixer::steadyNanoseconds() noexcept {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int16_t Mixer::start(SoundPtr sound) {
    reclaim();
    if (!sound || (sound->finished() && sound->frames() == 0))
        return Ok; // nothing to hear
    const Start start{sound.get(), ++nextId_, now_()};
    if (!starts_.push(start))
        return QueueFull;
    held_.emplace_back(start.id, std::move(sound));
    return Ok;
}

void Mixer::reclaim() {
    while (const auto id = finished_.pop()) {
        const auto found = std::find_if(held_.begin(), held_.end(),
                                        [&](const auto& entry) { return entry.first == *id; });
        if (found != held_.end())
            held_.erase(found);
    }
}

bool Mixer::hasWork() const noexcept {
    return !starts_.empty() || std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) {
        return v.used && v.endFrame > frame_;
    });
}

std::size_t Mixer::silentFrames() const noexcept {
    std::int64_t lastEnd = lastReleasedEnd_;
    for (const Voice& voice : voices_) {
        if (!voice.used)
            continue;
        if (voice.endFrame > frame_)
            return 0;
        lastEnd = std::max(lastEnd, voice.endFrame);
    }
    return static_cast<std::size_t>(frame_ - lastEnd);
}

void Mixer::stopAll() noexcept {
    while (const auto start = starts_.pop())
        finished_.push(start->id);
    for (Voice& voice : voices_)
        if (voice.used)
            release(voice);
}

void Mixer::release(Voice& voice) noexcept {
    voice.used = false;
    // What the voice played before now can no longer be rendered again.
    const std::int64_t heardUntil = std::min(voice.endFrame, frame_);
    rewindFloor_ = std::max(rewindFloor_, heardUntil);
    lastReleasedEnd_ = std::max(lastReleasedEnd_, heardUntil);
    // Cannot fail: see finishedCapacity.
    finished_.push(voice.start.id);
}

void Mixer::releaseOld() noexcept {
    for (Voice& voice : voices_)
        if (voice.used && voice.endFrame <= frame_ - std::int64_t(historyFrames))
            release(voice);
}

Mixer::Voice& Mixer::freeSlot() noexcept {
    const auto free =
        std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.used; });
    if (free != voices_.end())
        return *free;
    // Every slot is taken (mostly by voices kept for rewinds): give up the one that ends first.
    Voice& first =
        *std::min_element(voices_.begin(), voices_.end(),
                          [](const Voice& a, const Voice& b) { return a.endFrame < b.endFrame; });
    release(first);
    return first;
}

void Mixer::admitStarts() noexcept {
    if (starts_.empty())
        return;
    const std::int64_t now = now_();
    while (const auto start = starts_.pop()) {
        if (now - start->requestedAt > startDeadlineNs)
            finished_.push(start->id); // too late to be the answer to its click
        else
            admit(*start, frame_);
    }
}

void Mixer::admit(const Start& start, std::int64_t frame) noexcept {
    const auto playing = std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
        return v.used && v.fadeFrom == never && v.endFrame > frame;
    });
    if (playing >= voiceLimit) {
        Voice* oldest = nullptr;
        for (Voice& voice : voices_)
            if (voice.used && voice.fadeFrom == never && voice.endFrame > frame &&
                (!oldest || voice.start.id < oldest->start.id))
                oldest = &voice;
        oldest->fadeFrom = frame;
        oldest->endFrame = std::min(oldest->endFrame, frame + std::int64_t(fadeFrames));
    }
    // Voices beyond the limit fade out in spare slots; when too many fade at once, the one
    // nearest its end is cut.
    const auto sounding = std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) {
        return v.used && v.endFrame > frame;
    });
    if (sounding >= voiceLimit + fadingLimit) {
        Voice* nearest = nullptr;
        for (Voice& voice : voices_)
            if (voice.used && voice.fadeFrom != never && voice.endFrame > frame &&
                (!nearest || voice.endFrame < nearest->endFrame))
                nearest = &voice;
        if (nearest)
            release(*nearest);
    }
    ++admitted_;
    Voice voice{start, frame, never, never, true};
    // When the new voice would make the limiter drop its gain at once, it starts one
    // look-ahead later, so the gain comes down smoothly ahead of it.
    mixSpan(frame, lookAheadFrames);
    addVoice(voice, frame, lookAheadFrames);
    limitGains(lookAheadFrames);
    if (gainLimit_[0] < gain_ - fallPerFrame)
        voice.firstFrame += std::int64_t(lookAheadFrames);
    follow(voice);
    freeSlot() = voice;
}

void Mixer::addVoice(const Voice& voice, std::int64_t from, std::size_t frames) noexcept {
    const std::int64_t begin = std::max(from, voice.firstFrame);
    const std::int64_t decoded = voice.firstFrame + std::int64_t(voice.start.sound->frames());
    const std::int64_t end = std::min({from + std::int64_t(frames), voice.endFrame, decoded});
    const std::int64_t fullUntil = std::min(end, voice.fadeFrom);
    const Sound& sound = *voice.start.sound;
    auto at = [&](std::int64_t frame) { return mix_.data() + (frame - from) * outputChannels; };
    auto position = [&](std::int64_t frame) { return std::size_t(frame - voice.firstFrame); };
    if (begin < fullUntil)
        addFrames(sound, position(begin), std::size_t(fullUntil - begin), 1.0f, 0.0f, at(begin));
    const std::int64_t fadeBegin = std::max(begin, voice.fadeFrom);
    if (fadeBegin < end) {
        const float step = -1.0f / float(fadeFrames);
        const float gain = 1.0f + step * float(fadeBegin - voice.fadeFrom);
        addFrames(sound, position(fadeBegin), std::size_t(end - fadeBegin), gain, step,
                  at(fadeBegin));
    }
}

void Mixer::mixSpan(std::int64_t from, std::size_t frames) noexcept {
    std::fill_n(mix_.begin(), frames * outputChannels, 0.0f);
    for (const Voice& voice : voices_)
        if (voice.used)
            addVoice(voice, from, frames);
}

// The highest gain each of frames frames of mix_ allows, held over the frames just before
// it, then lowered ahead of that so the gain can get there without a jump.
void Mixer::limitGains(std::size_t frames) noexcept {
    for (std::size_t k = 0; k < frames; ++k) {
        const float peak = std::max(std::abs(mix_[2 * k]), std::abs(mix_[2 * k + 1]));
        gainLimit_[k] = peak > ceiling ? ceiling / peak * belowCeiling : 1.0f;
    }
    // The lowest over [k, k + holdFrames), from running minima inside blocks of holdFrames.
    for (std::size_t k = 0; k < frames; ++k)
        holdAfter_[k] =
            k % holdFrames == 0 ? gainLimit_[k] : std::min(gainLimit_[k], holdAfter_[k - 1]);
    for (std::size_t k = frames; k-- > 0;)
        holdBefore_[k] = (k + 1) % holdFrames == 0 || k + 1 == frames
                             ? gainLimit_[k]
                             : std::min(gainLimit_[k], holdBefore_[k + 1]);
    float next = 1.0f;
    for (std::size_t k = frames; k-- > 0;) {
        const std::size_t last = std::min(k + holdFrames - 1, frames - 1);
        const float held = k % holdFrames == 0 || last / holdFrames == k / holdFrames
                               ? holdBefore_[k]
                               : std::min(holdBefore_[k], holdAfter_[last]);
        next = std::min(held, next + fallPerFrame);
        gainLimit_[k] = next;
    }
}

void Mixer::renderChunk(float* out, std::size_t frames) noexcept {
    const std::size_t span = frames + lookAheadFrames;
    mixSpan(frame_, span);
    limitGains(span);
    float gain = gain_;
    for (std::size_t k = 0; k < frames; ++k) {
        const float limit = gainLimit_[k];
        gain = limit <= gain
                   ? limit
                   : std::min(limit, gain + std::max((limit - gain) * riseRate, smallestRise));
        out[2 * k] = mix_[2 * k] * gain;
        out[2 * k + 1] = mix_[2 * k + 1] * gain;
        gainHistory_[std::size_t(frame_ + std::int64_t(k)) % historyFrames] = gain;
    }
    gain_ = gain;
    frame_ += std::int64_t(frames);
    for (Voice& voice : voices_)
        if (voice.used)
            follow(voice);
}

// Keeps a voice in step with its sound's decoding: its end once the sound is whole; a wait
// when it has played all that is decoded so far; blocks it no longer needs handed back.
void Mixer::follow(Voice& voice) noexcept {
    const Sound& sound = *voice.start.sound;
    const bool finished = sound.finished(); // before frames(), which is then final
    const auto decoded = std::int64_t(sound.frames());
    if (finished)
        voice.endFrame = std::min(voice.endFrame, voice.firstFrame + decoded);
    else if (voice.firstFrame + decoded < frame_)
        voice.firstFrame = frame_ - decoded; // resumes where it stopped
    // Kept back as far as a rewind may reach.
    const std::int64_t needed = frame_ - std::int64_t(historyFrames) - voice.firstFrame;
    if (needed > 0)
        sound.release(std::size_t(std::min(needed, decoded)));
}

void Mixer::render(float* out, std::size_t frames) noexcept {
    admitStarts();
    while (frames > 0) {
        const std::size_t chunk = std::min(frames, chunkFrames);
        renderChunk(out, chunk);
        out += chunk * outputChannels;
        frames -= chunk;
    }
    releaseOld();
}

std::size_t Mixer::rewind(std::size_t frames) noexcept {
    const std::int64_t floor =
        std::max({rewindFloor_, frame_ - std::int64_t(historyFrames) + 1, std::int64_t(0)});
    const std::int64_t target = std::max(frame_ - std::int64_t(frames), floor);
    if (target >= frame_)
        return 0;
    const auto stepped = std::size_t(frame_ - target);
    frame_ = target;
    gain_ = target > 0 ? gainHistory_[std::size_t(target - 1) % historyFrames] : 1.0f;
    return stepped;
}

} // namespace mci
