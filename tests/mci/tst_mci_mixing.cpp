// The mixer as the audio thread drives it, through a fake output that pulls on demand.
#include "fake_output.h"
#include "platform/audio/mixer.h"

#include <cmath>
#include <numbers>
#include <QtTest>

namespace {
// Stereo frames of one level (a multiple of 1/32768, so it is stored exactly).
mci::SoundPtr constant(float value, std::size_t frames) {
    // Scales to 16-bit, with the lower bound keeping -1.0 at -32768; 0.25 becomes 8192, which the
    // tests expect back as exactly 0.25 after the mixer's division by 32768.
    const auto sample = static_cast<std::int16_t>(std::max(-32768.0f, value * 32768.0f));
    // Interleaved stereo: two equal samples for each frame.
    return mci::Sound::fromSamples(2, std::vector<std::int16_t>(frames * 2, sample));
}

// A sine in both channels, as stored (16-bit).
std::vector<std::int16_t> sineSamples(float peak, double frequency, std::size_t frames,
                                      double phase = 0) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        // Phase of frame i at the mixer's output rate, so a frequency given here is the one heard,
        // with no resampling.
        const double angle = 2 * std::numbers::pi * frequency * double(i) / mci::outputRate;
        // Rounds to the nearest step, then clamps: at peak 1.0 and sine 1.0 the value would be
        // 32768, one past the largest int16, and is held at 32767.
        const auto s = static_cast<std::int16_t>(
            std::clamp(std::lround(32768 * peak * std::sin(angle + phase)), -32768L, 32767L));
        samples.insert(samples.end(), {s, s});
    }
    return samples;
}

mci::SoundPtr sine(float peak, double frequency, std::size_t frames, double phase = 0) {
    return mci::Sound::fromSamples(2, sineSamples(peak, frequency, frames, phase));
}

// Left channel of an interleaved stereo buffer: frame f is at index 2f.
float left(const std::vector<float>& out, std::size_t frame) {
    return out[2 * frame];
}

float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}

// Compares each sample with the one two places back, which is the same channel one frame earlier;
// starting at 2 skips the first frame, which has no predecessor.
float largestStep(const std::vector<float>& out) {
    float step = 0;
    for (std::size_t i = 2; i < out.size(); ++i)
        step = std::max(step, std::abs(out[i] - out[i - 2]));
    return step;
}

// Time as the mixer sees it, moved by hand.
std::int64_t fakeNow = 0;
// The mixer reads time only through this, so a test moves time by setting fakeNow;
// lateStartsAreDropped treats it as nanoseconds.
std::int64_t fakeClock() noexcept {
    return fakeNow;
}

// A mixer pulled by a fake output, on a clock that stands still unless a test moves it.
struct Rig {
    // The mixer is declared before the output, so it is built first and destroyed after the output
    // that pulls from it.
    Rig() { output.open(mixer); }
    // True only for mci::Ok; a full queue counts as a failed start.
    bool start(const mci::SoundPtr& sound) { return mixer.start(sound) == mci::Ok; }

    mci::Mixer mixer{&fakeClock};
    FakeOutput output;
};
} // namespace

class MixingTest : public QObject {
    Q_OBJECT

private slots:
    void overlappingSoundsSum_data();
    void overlappingSoundsSum();
    void samePlayTwicePlaysTwice();
    void voiceCapStealsOldestWithFade();
    void manyStartsKeepTheCap();
    void finishedSoundsAreReleasedOnTheProducerSide();
    void stopAllDropsPlayingAndWaiting();
    void silenceIsCounted();
    void sumsBelowTheCeilingPassUntouched_data();
    void sumsBelowTheCeilingPassUntouched();
    void overlapsStayBelowTheCeiling_data();
    void overlapsStayBelowTheCeiling();
    void loneFullScaleVoiceKeepsItsLevel();
    void moreVoicesJoiningCauseNoJump();
    void rewindRendersAgainWithTheNewVoice();
    void rewindReachesNoFurtherThanItsHistory();
    void lateStartsAreDropped_data();
    void lateStartsAreDropped();
    void fullQueueSaysSo();
};

void MixingTest::overlappingSoundsSum_data() {
    QTest::addColumn<float>("first");
    QTest::addColumn<float>("second");
    QTest::addColumn<float>("mixed");

    QTest::newRow("sum") << 0.25f << 0.5f << 0.75f;
    QTest::newRow("cancel") << 0.5f << -0.5f << 0.0f;
    QTest::newRow("negative") << -0.25f << -0.5f << -0.75f;
}

// The first voice plays 10 of its 100 frames alone, so 90 overlap: frames 0 to 89 of the second
// pull hold the sum, and frames 90 to 99 hold only the second. The second then ends at frame 100,
// leaving silence.
void MixingTest::overlappingSoundsSum() {
    QFETCH(float, first);
    QFETCH(float, second);
    QFETCH(float, mixed);
    Rig rig;
    QVERIFY(rig.start(constant(first, 100)));
    const std::vector<float> alone = rig.output.pull(10);
    QCOMPARE(left(alone, 9), first);
    QVERIFY(rig.start(constant(second, 100)));
    const std::vector<float> both = rig.output.pull(100);
    for (std::size_t frame : {0u, 89u}) {
        QCOMPARE(both[2 * frame], mixed);
        QCOMPARE(both[2 * frame + 1], mixed);
    }
    QCOMPARE(left(both, 90), second); // the first has ended
    QCOMPARE(left(both, 99), second);
    QCOMPARE(left(rig.output.pull(1), 0), 0.0f);
}

// One SoundPtr started twice gives two voices, so 0.25 + 0.25 = 0.5 in the first frame.
void MixingTest::samePlayTwicePlaysTwice() {
    Rig rig;
    const mci::SoundPtr sound = constant(0.25f, 50);
    QVERIFY(rig.start(sound));
    QVERIFY(rig.start(sound));
    QCOMPARE(left(rig.output.pull(1), 0), 0.5f);
}

void MixingTest::voiceCapStealsOldestWithFade() {
    Rig rig;
    // Levels are multiples of 1/1024, which is 32/32768, so each stores exactly and their float
    // sum compares equal.
    const float unit = 1.0f / 1024;
    float all = 0;
    for (int voice = 1; voice <= mci::Mixer::voiceLimit; ++voice) {
        QVERIFY(rig.start(constant(unit * float(voice), 10000)));
        all += unit * float(voice);
    }
    QCOMPARE(left(rig.output.pull(1), 0), all);

    const float newest = unit * 100;
    // One voice past the limit: the oldest, at level unit, is faded out over fadeFrames rather
    // than cut, so the output falls steadily from all + newest to all + newest - oldest.
    QVERIFY(rig.start(constant(newest, 10000)));
    const std::size_t fade = mci::Mixer::fadeFrames;
    const std::vector<float> out = rig.output.pull(fade + 10);
    const float oldest = unit;
    QCOMPARE(left(out, 0), all + newest); // no click: the fade starts at full level
    QVERIFY(left(out, fade / 2) < all + newest && left(out, fade / 2) > all + newest - oldest);
    for (std::size_t frame = 1; frame < fade; ++frame)
        QVERIFY(left(out, frame) <= left(out, frame - 1));
    QCOMPARE(left(out, fade + 5), all + newest - oldest);
}

void MixingTest::manyStartsKeepTheCap() {
    Rig rig;
    const float level = 1.0f / 128;
    // Each start past the limit steals a voice, but stolen voices still sound while they fade; the
    // bound allows up to 8 of them at once on top of the cap.
    for (int voice = 0; voice < 3 * mci::Mixer::voiceLimit; ++voice) {
        QVERIFY(rig.start(constant(level, 100000)));
        const std::vector<float> out = rig.output.pull(1);
        QVERIFY(left(out, 0) <= level * float(mci::Mixer::voiceLimit + 8) + 1e-6f);
    }
    const std::vector<float> settled = rig.output.pull(mci::Mixer::fadeFrames + 1);
    QCOMPARE(left(settled, mci::Mixer::fadeFrames), level * float(mci::Mixer::voiceLimit));
    // Once the rewind history has passed the stolen voices too, reclaim hands them back, leaving
    // just the voiceLimit that still play.
    rig.output.pull(mci::Mixer::historyFrames);
    rig.mixer.reclaim();
    QCOMPARE(rig.mixer.voicesHeld(), std::size_t(mci::Mixer::voiceLimit));
}

void MixingTest::finishedSoundsAreReleasedOnTheProducerSide() {
    Rig rig;
    std::weak_ptr<const mci::Sound> watched;
    {
        const mci::SoundPtr sound = constant(0.125f, 20);
        watched = sound;
        QVERIFY(rig.start(sound));
    }
    rig.output.pull(10);
    rig.mixer.reclaim();
    QVERIFY(!watched.expired()); // still playing
    // The 20-frame sound has now ended, yet the render side only marks it; freeing waits for
    // reclaim on the producer's side, after historyFrames more.
    rig.output.pull(10);
    QVERIFY(!watched.expired()); // finished, but the renderer never frees
    // Kept while a rewind could still render it again.
    rig.output.pull(mci::Mixer::historyFrames);
    rig.mixer.reclaim();
    QVERIFY(watched.expired());
    QCOMPARE(rig.mixer.voicesHeld(), std::size_t(0));
}

void MixingTest::stopAllDropsPlayingAndWaiting() {
    Rig rig;
    QVERIFY(rig.start(constant(0.125f, 1000)));
    rig.output.pull(1);
    // This start is only queued, with no pull since, so stopAll must drop waiting starts as well
    // as the voice already playing.
    QVERIFY(rig.start(constant(0.25f, 1000)));
    QVERIFY(rig.mixer.hasWork());
    rig.mixer.stopAll();
    QVERIFY(!rig.mixer.hasWork());
    QCOMPARE(left(rig.output.pull(1), 0), 0.0f);
    rig.mixer.reclaim();
    QCOMPARE(rig.mixer.voicesHeld(), std::size_t(0));
    // Rewinding after stopAll must not bring back voices that were dropped.
    rig.mixer.rewind(10);
    QCOMPARE(left(rig.output.pull(1), 0), 0.0f); // what was dropped is not played again
}

void MixingTest::silenceIsCounted() {
    Rig rig;
    QVERIFY(rig.start(constant(0.125f, 10)));
    // The 10-frame sound fills these 10 frames, so no silence yet; the 30 and 20 frames that
    // follow add up to 50, counted across pulls.
    rig.output.pull(10);
    QCOMPARE(rig.mixer.silentFrames(), std::size_t(0));
    rig.output.pull(30);
    rig.output.pull(20);
    QCOMPARE(rig.mixer.silentFrames(), std::size_t(50));
    QVERIFY(rig.start(constant(0.125f, 10)));
    // Sound reaching the output resets the count to zero.
    rig.output.pull(5);
    QCOMPARE(rig.mixer.silentFrames(), std::size_t(0));
}

void MixingTest::sumsBelowTheCeilingPassUntouched_data() {
    QTest::addColumn<int>("voices");
    QTest::addColumn<float>("peak");

    // Each row keeps voices × peak under the ceiling: 1 × 0.891, 2 × 0.445 and 8 × 0.12 = 0.96.
    QTest::newRow("one voice at -1 dBFS") << 1 << 0.891f;
    QTest::newRow("two reaching -1 dBFS") << 2 << 0.445f;
    QTest::newRow("eight reaching 0.96") << 8 << 0.12f;
}

// Builds the expected output from the same int16 samples the sound holds, so any gain or limiting
// below the ceiling would show as a difference above 1e-5.
void MixingTest::sumsBelowTheCeilingPassUntouched() {
    QFETCH(int, voices);
    QFETCH(float, peak);
    Rig rig;
    const std::size_t frames = 4800;
    const std::vector<std::int16_t> samples = sineSamples(peak, 997, frames);
    const mci::SoundPtr sound = mci::Sound::fromSamples(2, samples);
    // Each starts 10 frames after the last, so their sum peaks near voices * peak.
    std::vector<float> out;
    for (int voice = 0; voice < voices; ++voice) {
        QVERIFY(rig.start(sound));
        const std::vector<float> part = rig.output.pull(10);
        out.insert(out.end(), part.begin(), part.end());
    }
    const std::vector<float> rest = rig.output.pull(frames);
    out.insert(out.end(), rest.begin(), rest.end());
    for (std::size_t i = 0; i < out.size(); ++i) {
        float expected = 0;
        for (int voice = 0; voice < voices; ++voice) {
            // Start of this voice in samples: 10 frames apart, times 2 channels; voice 1 begins at
            // index 20.
            const std::size_t start = std::size_t(voice) * 10 * 2;
            if (i >= start && i - start < samples.size())
                expected += float(samples[i - start]) / 32768;
        }
        QVERIFY2(std::abs(out[i] - expected) < 1e-5f, qPrintable(QString::number(i)));
    }
}

void MixingTest::overlapsStayBelowTheCeiling_data() {
    QTest::addColumn<int>("voices");
    QTest::addColumn<int>("framesApart");

    // A gap of 0 pulls nothing between starts, so all voices begin on the same frame.
    QTest::newRow("8 at once") << 8 << 0;
    QTest::newRow("8, 20 ms apart") << 8 << 960;
    QTest::newRow("32 at once") << 32 << 0;
    QTest::newRow("32, 1 ms apart") << 32 << 48;
    QTest::newRow("32, 7 frames apart") << 32 << 7;
}

void MixingTest::overlapsStayBelowTheCeiling() {
    QFETCH(int, voices);
    QFETCH(int, framesApart);
    Rig rig;
    std::vector<float> out;
    for (int voice = 0; voice < voices; ++voice) {
        // Full scale, each its own pitch and phase.
        QVERIFY(rig.start(sine(1.0f, 200 + 37 * voice, 24000, voice)));
        const std::vector<float> part = rig.output.pull(std::size_t(framesApart));
        out.insert(out.end(), part.begin(), part.end());
    }
    const std::vector<float> rest = rig.output.pull(24000);
    out.insert(out.end(), rest.begin(), rest.end());
    // The peak must stay under the ceiling but above 90% of it, so the limiter reduces the gain
    // without muting.
    QVERIFY2(peakOf(out) <= mci::Mixer::ceiling, qPrintable(QString::number(peakOf(out), 'g', 9)));
    QVERIFY(peakOf(out) > 0.9f * mci::Mixer::ceiling); // limited, not silenced
}

void MixingTest::loneFullScaleVoiceKeepsItsLevel() {
    Rig rig;
    const std::vector<std::int16_t> samples = sineSamples(1.0f, 440, 9600);
    QVERIFY(rig.start(mci::Sound::fromSamples(2, samples)));
    const std::vector<float> out = rig.output.pull(9600);
    double heard = 0;
    double stored = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        heard += double(out[i]) * out[i];
        // Both energies are on the same scale (samples divided by 32768), so their ratio in
        // decibels measures how much a single full-scale voice loses; at most 0.5 dB is allowed.
        stored += double(samples[i]) * samples[i] / (32768.0 * 32768.0);
    }
    const double decibels = 10 * std::log10(heard / stored);
    QVERIFY2(std::abs(decibels) <= 0.5, qPrintable(QString::number(decibels)));
    QVERIFY(peakOf(out) <= mci::Mixer::ceiling);
}

// Seven more voices joining one: the gain comes down without a jump, so no sample steps
// further than a sine at the ceiling does.
void MixingTest::moreVoicesJoiningCauseNoJump() {
    Rig rig;
    const double frequency = 1000;
    const mci::SoundPtr sound = sine(0.891f, frequency, 24000);
    QVERIFY(rig.start(sound));
    // One voice plays 1010 frames alone before seven more start on the same sound.
    std::vector<float> out = rig.output.pull(1010);
    for (int voice = 0; voice < 7; ++voice)
        QVERIFY(rig.start(sound));
    const std::vector<float> rest = rig.output.pull(9600);
    out.insert(out.end(), rest.begin(), rest.end());
    // The largest change between frames of a sine of amplitude A at frequency f is 2A sin(π f /
    // rate); with A at the ceiling, this is the step a clean full-level tone already makes.
    const double ownStep =
        2 * mci::Mixer::ceiling * std::sin(std::numbers::pi * frequency / mci::outputRate);
    QVERIFY2(largestStep(out) <= 1.25 * ownStep,
             qPrintable(QString("%1 against %2").arg(largestStep(out)).arg(ownStep)));
    QVERIFY(peakOf(out) <= mci::Mixer::ceiling);
}

void MixingTest::rewindRendersAgainWithTheNewVoice() {
    Rig rig;
    std::vector<std::int16_t> ramp;
    for (int i = 0; i < 2000; ++i)
        ramp.insert(ramp.end(), {std::int16_t(8 * i), 0}); // i / 4096
    QVERIFY(rig.start(mci::Sound::fromSamples(2, ramp)));
    rig.output.pull(1000);
    // After 1000 frames, a rewind of 400 goes back to frame 600, and the new voice is mixed from
    // there.
    QCOMPARE(rig.mixer.rewind(400), std::size_t(400));
    QVERIFY(rig.start(constant(0.25f, 100)));
    const std::vector<float> again = rig.output.pull(400);
    // Frames 0 to 99 are ramp 600 to 699 plus the 100-frame constant; frames from 100 on are the
    // ramp alone, and the next pull continues at 1000.
    QCOMPARE(left(again, 0), 600.0f / 4096 + 0.25f); // the new voice starts where it stepped to
    QCOMPARE(left(again, 99), 699.0f / 4096 + 0.25f);
    QCOMPARE(left(again, 100), 700.0f / 4096); // and the old one goes on as before
    QCOMPARE(left(again, 399), 999.0f / 4096);
    QCOMPARE(left(rig.output.pull(1), 0), 1000.0f / 4096);
}

void MixingTest::rewindReachesNoFurtherThanItsHistory() {
    Rig rig;
    // With nothing rendered there is no history, so the rewind steps back 0 frames.
    QCOMPARE(rig.mixer.rewind(10), std::size_t(0)); // nothing rendered yet
    QVERIFY(rig.start(constant(0.125f, 100000)));
    rig.output.pull(3 * mci::Mixer::historyFrames);
    // Asks for twice the history; the step actually taken is the return value, more than 0 and
    // less than historyFrames.
    const std::size_t stepped = rig.mixer.rewind(2 * mci::Mixer::historyFrames);
    QVERIFY(stepped > 0 && stepped < mci::Mixer::historyFrames);
    // The long constant voice keeps playing after a partial rewind.
    QCOMPARE(left(rig.output.pull(1), 0), 0.125f);
}

void MixingTest::lateStartsAreDropped_data() {
    QTest::addColumn<int>("waitedMs");
    QTest::addColumn<bool>("heard");

    // 190 ms is still heard and 250 ms is dropped, so the age limit falls between them.
    QTest::newRow("waited 50 ms") << 50 << true;
    QTest::newRow("waited 190 ms") << 190 << true;
    QTest::newRow("waited 250 ms") << 250 << false;
    QTest::newRow("waited 5 s") << 5000 << false;
}

void MixingTest::lateStartsAreDropped() {
    QFETCH(int, waitedMs);
    QFETCH(bool, heard);
    Rig rig;
    fakeNow = 0;
    QVERIFY(rig.start(constant(0.5f, 100)));
    // Milliseconds times 1000000: nanoseconds on the fake clock, which advances only between the
    // start and the render.
    fakeNow = std::int64_t(waitedMs) * 1000000; // the output stalled this long
    QCOMPARE(left(rig.output.pull(1), 0), heard ? 0.5f : 0.0f);
    // fakeNow is shared by every Rig, so it goes back to 0 for the tests that follow.
    fakeNow = 0;
    if (!heard) {
        // A dropped start must hold no voice once reclaim has run.
        rig.mixer.reclaim();
        QCOMPARE(rig.mixer.voicesHeld(), std::size_t(0));
    }
}

void MixingTest::fullQueueSaysSo() {
    Rig rig;
    const mci::SoundPtr sound = constant(0.01f, 100);
    std::int16_t status = mci::Ok;
    int started = 0;
    // Starts without rendering until the queue refuses; the 1000 cap ends the loop even if the
    // queue never fills, in which case status is still Ok and the comparison below fails.
    while (status == mci::Ok && started < 1000) {
        status = rig.mixer.start(sound);
        started += status == mci::Ok;
    }
    QCOMPARE(status, std::int16_t(mci::QueueFull));
    QVERIFY(started > 0);
    // A single render takes the queued starts, which leaves room for the next start.
    rig.output.pull(1); // the renderer catches up
    QCOMPARE(rig.mixer.start(sound), std::int16_t(mci::Ok));
}

QTEST_GUILESS_MAIN(MixingTest)
#include "tst_mci_mixing.moc"
