/*
 * Passes sounds from a producer thread to the output thread. start queues a raw pointer and an id
 * on starts_, while held_ keeps the owning SoundPtr on the producer side. render admits queued
 * starts into fixed voice slots, mixes them into float stereo and pushes the ids of ended voices
 * onto finished_. reclaim then drops the matching owners. Because the renderer uses only raw
 * pointers, a sound must stay in held_ until its id comes back.
 */
#include "platform/mci/mixer.h"

#include <algorithm>

namespace mci {

bool Mixer::start(SoundPtr sound) {
    reclaim();
    // A finished sound with no frames could never sound, so it is refused.
    if (!sound || (sound->finished() && sound->frames() == 0))
        return false;
    // Ids only increase, so admit can find the oldest voice by comparing ids.
    const Start start{sound.get(), ++nextId_};
    if (!starts_.push(start))
        return false;
    held_.emplace_back(start.id, std::move(sound));
    return true;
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
    return !starts_.empty() ||
           std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; });
}

void Mixer::stopAll() noexcept {
    // Queued starts that never played are still reported finished, so the producer can release
    // their sounds.
    while (const auto start = starts_.pop())
        finished_.push(start->id);
    for (Voice& voice : voices_)
        if (voice.active)
            finish(voice);
}

void Mixer::finish(Voice& voice) noexcept {
    voice.active = false;
    // Cannot fail: the queue holds more than can ever be started and not yet reclaimed.
    finished_.push(voice.sound.id);
}

void Mixer::admit(const Start& start) noexcept {
    auto older = [](const Voice& a, const Voice& b) { return a.sound.id < b.sound.id; };
    const auto playing = std::count_if(voices_.begin(), voices_.end(),
                                       [](const Voice& v) { return v.active && v.fadeLeft == 0; });
    // At voiceLimit non-fading voices, the oldest starts fading but keeps its slot until the fade
    // ends. slotCount leaves 8 spare slots for such fades. The count guarantees oldest is found.
    if (playing >= voiceLimit) {
        Voice* oldest = nullptr;
        for (Voice& voice : voices_)
            if (voice.active && voice.fadeLeft == 0 && (!oldest || older(voice, *oldest)))
                oldest = &voice;
        oldest->fadeLeft = fadeFrames;
    }
    auto free =
        std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.active; });
    if (free == voices_.end()) {
        // Every spare slot is fading: cut the one nearest its end.
        free = std::min_element(voices_.begin(), voices_.end(), [](const Voice& a, const Voice& b) {
            // Fading slots sort by frames left and non-fading ones last: with fades at 40 and 100
            // frames left, the 40 one is cut.
            return a.fadeLeft != 0 && (b.fadeLeft == 0 || a.fadeLeft < b.fadeLeft);
        });
        finish(*free);
    }
    *free = Voice{start, 0, 0, true};
}

// Adds the voice's next frames. A sound still being decoded plays what is there and the voice
// waits, silent, for the rest; it ends once its sound is finished and read to the end.
void Mixer::mix(Voice& voice, float* out, std::size_t frames) noexcept {
    const Sound& sound = *voice.sound.sound;
    const bool complete = sound.finished();
    const auto channels = static_cast<std::size_t>(sound.channels());
    const bool fading = voice.fadeLeft != 0;
    // A fade bounds the frames mixed: with 100 frames of fade left and a 256-frame buffer, only
    // 100 are added.
    const std::size_t wanted = fading ? std::min(frames, voice.fadeLeft) : frames;
    constexpr float scale = 1.0f / 32768.0f;
    std::size_t done = 0;
    while (done < wanted) {
        std::size_t count = wanted - done;
        // read may shorten count to what has been decoded. A count of 0 ends the loop, and the
        // rest of the buffer stays silent for this voice.
        const std::int16_t* in = sound.read(voice.position, count);
        for (std::size_t i = 0; i < count; ++i) {
            // Gain falls linearly frame by frame, from fadeLeft/fadeFrames toward zero.
            const float gain = fading ? scale * static_cast<float>(voice.fadeLeft - done - i) /
                                            static_cast<float>(fadeFrames)
                                      : scale;
            const float left = in[i * channels] * gain;
            out[2 * (done + i)] += left;
            // A mono sample goes to both channels.
            out[2 * (done + i) + 1] += channels == 2 ? in[i * channels + 1] * gain : left;
        }
        if (count == 0)
            break;
        done += count;
        voice.position += count;
    }
    if (fading)
        voice.fadeLeft -= done;
    sound.release(voice.position);
    // complete was read before mixing, so a sound that finishes decoding during this call ends
    // only on a later call, after its last frames are read.
    if (complete && voice.position >= sound.frames())
        finish(voice);
}

void Mixer::render(float* out, std::size_t frames) noexcept {
    while (const auto start = starts_.pop())
        admit(*start);
    std::fill(out, out + frames * outputChannels, 0.0f);
    bool sounding = false;
    for (Voice& voice : voices_) {
        if (!voice.active)
            continue;
        sounding = true;
        const bool fading = voice.fadeLeft != 0;
        mix(voice, out, frames);
        // mix may already have finished the voice, and the check keeps finish from reporting its
        // id twice.
        if (voice.active && fading && voice.fadeLeft == 0)
            finish(voice);
    }
    // Voices are summed unscaled, so the total can pass ±1 and is clamped here.
    for (std::size_t i = 0; i < frames * outputChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // Counts consecutive frames rendered with no active voice. PulseOutput::corkWhenIdle compares
    // this count with its idle threshold.
    silentFrames_ = sounding ? 0 : silentFrames_ + frames;
}

} // namespace mci
