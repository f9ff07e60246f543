// The mixer as the audio thread drives it, through a fake output that pulls on demand.
#include "fake_output.h"
#include "platform/mci/mixer.h"

#include <QtTest>

namespace {
// Stereo frames of one level (a multiple of 1/32768, so it is stored exactly).
mci::SoundPtr constant(float value, std::size_t frames) {
    const auto sample = static_cast<std::int16_t>(std::max(-32768.0f, value * 32768.0f));
    return mci::Sound::fromSamples(2, std::vector<std::int16_t>(frames * 2, sample));
}

float left(const std::vector<float>& out, std::size_t frame) {
    return out[2 * frame];
}
} // namespace

class MixingTest : public QObject {
    Q_OBJECT

private slots:
    void overlappingSoundsSumAndClamp_data();
    void overlappingSoundsSumAndClamp();
    void samePlayTwicePlaysTwice();
    void voiceCapStealsOldestWithFade();
    void manyStartsKeepTheCap();
    void finishedSoundsAreReleasedOnTheProducerSide();
    void stopAllDropsPlayingAndWaiting();
    void silenceIsCounted();
};

void MixingTest::overlappingSoundsSumAndClamp_data() {
    QTest::addColumn<float>("first");
    QTest::addColumn<float>("second");
    QTest::addColumn<float>("mixed");

    QTest::newRow("sum") << 0.25f << 0.5f << 0.75f;
    QTest::newRow("cancel") << 0.5f << -0.5f << 0.0f;
    QTest::newRow("clamped high") << 0.75f << 0.5f << 1.0f;
    QTest::newRow("clamped low") << -0.75f << -0.5f << -1.0f;
}

void MixingTest::overlappingSoundsSumAndClamp() {
    QFETCH(float, first);
    QFETCH(float, second);
    QFETCH(float, mixed);
    mci::Mixer mixer;
    FakeOutput output;
    output.open(mixer);
    QVERIFY(mixer.start(constant(first, 100)));
    const std::vector<float> alone = output.pull(10);
    QCOMPARE(left(alone, 9), first);
    QVERIFY(mixer.start(constant(second, 100)));
    const std::vector<float> both = output.pull(100);
    for (std::size_t frame : {0u, 89u}) {
        QCOMPARE(both[2 * frame], mixed);
        QCOMPARE(both[2 * frame + 1], mixed);
    }
    QCOMPARE(left(both, 90), second); // the first has ended
    QCOMPARE(left(both, 99), second);
    QCOMPARE(left(output.pull(1), 0), 0.0f);
}

void MixingTest::samePlayTwicePlaysTwice() {
    mci::Mixer mixer;
    FakeOutput output;
    output.open(mixer);
    const mci::SoundPtr sound = constant(0.25f, 50);
    QVERIFY(mixer.start(sound));
    QVERIFY(mixer.start(sound));
    QCOMPARE(left(output.pull(1), 0), 0.5f);
}

void MixingTest::voiceCapStealsOldestWithFade() {
    mci::Mixer mixer;
    FakeOutput output;
    output.open(mixer);
    const float unit = 1.0f / 1024;
    float all = 0;
    for (int voice = 1; voice <= mci::Mixer::voiceLimit; ++voice) {
        QVERIFY(mixer.start(constant(unit * float(voice), 10000)));
        all += unit * float(voice);
    }
    QCOMPARE(left(output.pull(1), 0), all);

    const float newest = unit * 100;
    QVERIFY(mixer.start(constant(newest, 10000)));
    const std::size_t fade = mci::Mixer::fadeFrames;
    const std::vector<float> out = output.pull(fade + 10);
    const float oldest = unit;
    QCOMPARE(left(out, 0), all + newest); // no click: the fade starts at full level
    QVERIFY(left(out, fade / 2) < all + newest && left(out, fade / 2) > all + newest - oldest);
    for (std::size_t frame = 1; frame < fade; ++frame)
        QVERIFY(left(out, frame) <= left(out, frame - 1));
    QCOMPARE(left(out, fade + 5), all + newest - oldest);
}

void MixingTest::manyStartsKeepTheCap() {
    mci::Mixer mixer;
    FakeOutput output;
    output.open(mixer);
    const float level = 1.0f / 128;
    for (int voice = 0; voice < 3 * mci::Mixer::voiceLimit; ++voice) {
        QVERIFY(mixer.start(constant(level, 100000)));
        const std::vector<float> out = output.pull(1);
        QVERIFY(left(out, 0) <= level * float(mci::Mixer::voiceLimit + 8) + 1e-6f);
    }
    const std::vector<float> settled = output.pull(mci::Mixer::fadeFrames + 1);
    QCOMPARE(left(settled, mci::Mixer::fadeFrames), level * float(mci::Mixer::voiceLimit));
    mixer.reclaim();
    QCOMPARE(mixer.voicesHeld(), std::size_t(mci::Mixer::voiceLimit));
}

void MixingTest::finishedSoundsAreReleasedOnTheProducerSide() {
    mci::Mixer mixer;
    FakeOutput output;
    output.open(mixer);
    std::weak_ptr<const mci::Sound> watched;
    {
        const mci::SoundPtr sound = constant(0.1f, 20);
        watched = sound;
        QVERIFY(mixer.start(sound));
    }
    output.pull(10);
    mixer.reclaim();
    QVERIFY(!watched.expired()); // still playing
    output.pull(10);
    QVERIFY(!watched.expired()); // finished, but the renderer never frees
    mixer.reclaim();
    QVERIFY(watched.expired());
    QCOMPARE(mixer.voicesHeld(), std::size_t(0));
}

void MixingTest::stopAllDropsPlayingAndWaiting() {
    mci::Mixer mixer;
    FakeOutput output;
    output.open(mixer);
    QVERIFY(mixer.start(constant(0.1f, 1000)));
    output.pull(1);
    QVERIFY(mixer.start(constant(0.2f, 1000)));
    QVERIFY(mixer.hasWork());
    mixer.stopAll();
    QVERIFY(!mixer.hasWork());
    QCOMPARE(left(output.pull(1), 0), 0.0f);
    mixer.reclaim();
    QCOMPARE(mixer.voicesHeld(), std::size_t(0));
}

void MixingTest::silenceIsCounted() {
    mci::Mixer mixer;
    FakeOutput output;
    output.open(mixer);
    QVERIFY(mixer.start(constant(0.1f, 10)));
    output.pull(10);
    QCOMPARE(mixer.silentFrames(), std::size_t(0));
    output.pull(30);
    output.pull(20);
    QCOMPARE(mixer.silentFrames(), std::size_t(50));
    QVERIFY(mixer.start(constant(0.1f, 10)));
    output.pull(5);
    QCOMPARE(mixer.silentFrames(), std::size_t(0));
}

QTEST_GUILESS_MAIN(MixingTest)
#include "tst_mci_mixing.moc"
