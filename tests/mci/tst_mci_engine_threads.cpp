// The mixer between two threads, as the program runs it: one thread starts plays while the
// output thread renders, rewinds and renders again, and a third decodes a sound as it plays.
// Plain C++ (no Qt) so it runs under ThreadSanitizer; exits non-zero on any fault found.
#include "platform/audio/mixer.h"
#include "platform/mci/mci.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
int failures = 0;

void check(bool ok, const char* what) {
    if (!ok && failures++ < 10)
        std::fprintf(stderr, "tst_mci_engine_threads: %s\n", what);
}

mci::SoundPtr level(std::int16_t value, std::size_t frames, int channels) {
    return mci::Sound::fromSamples(
        channels, std::vector<std::int16_t>(frames * std::size_t(channels), value));
}
} // namespace

int main() {
    mci::Mixer mixer;
    std::vector<mci::SoundPtr> sounds = {level(2000, 50, 2), level(-3000, 700, 1),
                                         level(8000, 2400, 2), level(30000, 5000, 1)};
    // Decoded while it plays: written a block at a time by its own thread.
    const std::size_t growingFrames = 6 * mci::Sound::blockFrames;
    const auto growing = mci::Sound::whole(2, growingFrames);
    std::thread decoder([&] {
        const std::vector<std::int16_t> block(2 * 512, 1000);
        for (std::size_t done = 0; done < growingFrames;)
            done += growing->write(block.data(), std::min<std::size_t>(512, growingFrames - done));
        growing->finish();
    });

    std::atomic<bool> producing{true};
    std::thread output([&] {
        std::vector<float> out(2 * 256);
        for (unsigned round = 0; producing.load() || mixer.hasWork(); ++round) {
            const std::size_t frames = 32 + round % 200;
            mixer.render(out.data(), frames);
            for (std::size_t i = 0; i < 2 * frames; ++i)
                check(std::isfinite(out[i]) && std::abs(out[i]) <= mci::Mixer::ceiling,
                      "a rendered sample is out of range");
            if (round % 5 == 0 && mixer.startsWaiting())
                mixer.rewind(20 + round % 300);
        }
        // Past the rewind history, so every voice is handed back.
        for (std::size_t done = 0; done <= mci::Mixer::historyFrames; done += 256)
            mixer.render(out.data(), 256);
    });

    int started = 0;
    int full = 0;
    for (int i = 0; i < 20000; ++i) {
        const mci::SoundPtr sound = i % 50 == 0 ? growing : sounds[std::size_t(i) % sounds.size()];
        const std::int16_t status = mixer.start(sound);
        check(status == mci::Ok || status == mci::QueueFull, "a start has an unknown status");
        started += status == mci::Ok;
        if (status == mci::QueueFull) {
            ++full;
            std::this_thread::yield();
        }
    }
    producing = false;
    output.join();
    decoder.join();
    mixer.reclaim();
    check(mixer.voicesHeld() == 0, "voices are still held after all have ended");
    for (const mci::SoundPtr& sound : sounds)
        check(sound.use_count() == 1, "a sound is still referenced");
    check(started > 0, "nothing started");
    std::printf("%d plays started, %d found the queue full\n", started, full);
    return failures == 0 ? 0 : 1;
}
