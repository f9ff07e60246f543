#include "platform/mci/mixer.h"

#include <algorithm>

namespace mci {

bool Mixer::start(SoundPtr sound) {
    reclaim();
    if (!sound || sound->frames() == 0)
        return false;
    const Start start{sound->samples.data(), sound->frames(), ++nextId_};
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
            return a.fadeLeft != 0 && (b.fadeLeft == 0 || a.fadeLeft < b.fadeLeft);
        });
        finish(*free);
    }
    *free = Voice{start, 0, 0, true};
}

void Mixer::mix(Voice& voice, float* out, std::size_t frames) noexcept {
    const float* in = voice.sound.samples + voice.position * outputChannels;
    std::size_t count = std::min(frames, voice.sound.frames - voice.position);
    if (voice.fadeLeft == 0) {
        for (std::size_t i = 0; i < count * outputChannels; ++i)
            out[i] += in[i];
    } else {
        count = std::min(count, voice.fadeLeft);
        for (std::size_t frame = 0; frame < count; ++frame) {
            const float gain =
                static_cast<float>(voice.fadeLeft - frame) / static_cast<float>(fadeFrames);
            out[2 * frame] += in[2 * frame] * gain;
            out[2 * frame + 1] += in[2 * frame + 1] * gain;
        }
        voice.fadeLeft -= count;
    }
    voice.position += count;
    if (voice.position == voice.sound.frames)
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
        if (voice.active && fading && voice.fadeLeft == 0)
            finish(voice);
    }
    for (std::size_t i = 0; i < frames * outputChannels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    silentFrames_ = sounding ? 0 : silentFrames_ + frames;
}

} // namespace mci
