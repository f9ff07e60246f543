// The recordings the build wrote into the sound folder, judged one by one and side by side.

#include "recordings/recording_analysis.h"
#include "recordings/recording_names.h"

#include <QTest>

#include <cmath>
#include <cstdint>
#include <numbers>

using recordings::Recording;

namespace {

// Path of the sound folder, fixed at build time by a macro; recordings are read from it by name.
const QString soundDir = QStringLiteral(ORVANE_SOUND_DIR);

// A clean test signal: a 440 Hz tone with 10 ms raised-cosine fades, at -6 dBFS.
Recording cleanTone(double seconds = 1.0, double frequency = 440.0) {
    // x is the time to the nearer end in units of 10 ms, capped at 1, and the raised cosine takes
    // the gain smoothly from 0 to 1. At t = 5 ms, x = 0.5 and the gain is 0.5.
    const auto fadeAt = [seconds](double t) {
        const double x = std::min({1.0, t / 0.01, (seconds - t) / 0.01});
        return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
    };
    // 44.1 kHz mono 16-bit PCM WAV, so the format check passes unless a case changes it.
    Recording r{44100, 1, true, {}};
    const auto count = static_cast<std::size_t>(seconds * r.sampleRate);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / r.sampleRate;
        // Amplitude 0.5 gives a -6 dBFS peak. At 1 ms the fade gain is about 0.025, so both edge
        // windows stay near -38 dBFS.
        r.samples.push_back(0.5 * fadeAt(t) * std::sin(2.0 * std::numbers::pi * frequency * t));
    }
    return r;
}

Recording whiteNoise(std::uint32_t seed) {
    Recording r{44100, 1, true, std::vector<double>(44100)};
    for (double& s : r.samples) {
        // Linear congruential step in 32-bit unsigned arithmetic, where wraparound is defined, so
        // a seed always gives the same noise.
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits are scaled into [0, 1), mapped to [-1, 1) and halved, giving samples in
        // [-0.5, 0.5).
        s = 0.5 * (static_cast<double>(seed >> 8) / double(1 << 24) * 2.0 - 1.0);
    }
    return r;
}

// On a failed read it logs the reason and returns an empty Recording, so callers must check for
// missing samples.
Recording readOrFail(const QString& name) {
    QString error;
    const auto r = recordings::readWav(soundDir + "/" + name, &error);
    if (!r)
        qWarning("%s: %s", qPrintable(name), qPrintable(error));
    return r.value_or(Recording{});
}

} // namespace

// Registers Recording with the meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(Recording)

class TestRecordings : public QObject {
    Q_OBJECT

private slots:
    void recordingMeetsTheBounds_data();
    void recordingMeetsTheBounds();
    void everyPairSoundsDifferent();
    void burstsAreCountable_data();
    void burstsAreCountable();
    void pitchMovesTheRightWay_data();
    void pitchMovesTheRightWay();

    void boundsCatchAFaultyRecording_data();
    void boundsCatchAFaultyRecording();
    void profileTellsSoundsApart_data();
    void profileTellsSoundsApart();
};

void TestRecordings::recordingMeetsTheBounds_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : recordingNames)
        QTest::newRow(qPrintable(name)) << name;
}

void TestRecordings::recordingMeetsTheBounds() {
    QFETCH(QString, name);
    QString error;
    const auto recording = recordings::readWav(soundDir + "/" + name, &error);
    // A failed read fails the row with the reader's message; otherwise all complaints are joined
    // into one failure message.
    QVERIFY2(recording, qPrintable(name + ": " + error));
    const QStringList problems = recordings::problemsWith(*recording);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

void TestRecordings::everyPairSoundsDifferent() {
    std::vector<std::vector<double>> profiles;
    for (const QString& name : recordingNames) {
        const Recording r = readOrFail(name);
        // Stops at the first unreadable recording rather than comparing an empty profile.
        QVERIFY2(!r.samples.empty(), qPrintable(name));
        profiles.push_back(recordings::bandProfile(r));
    }
    QStringList alike;
    double closest = 1e9;
    QString closestPair;
    // Visits each unordered pair once: 28 names give 378 comparisons.
    for (qsizetype a = 0; a < recordingNames.size(); ++a) {
        for (qsizetype b = a + 1; b < recordingNames.size(); ++b) {
            const double d =
                recordings::profileDistance(profiles[std::size_t(a)], profiles[std::size_t(b)]);
            const QString pair = recordingNames[a] + " / " + recordingNames[b];
            // Collects every pair under the margin instead of stopping at the first, so one run
            // reports them all.
            if (d < recordings::distinctMarginDb)
                alike << QStringLiteral("%1 (%2 dB)").arg(pair).arg(d, 0, 'f', 2);
            if (d < closest) {
                closest = d;
                closestPair = pair;
            }
        }
    }
    // The closest pair is logged even on success, showing how near any pair comes to the margin.
    qInfo("closest pair: %s, %.2f dB apart", qPrintable(closestPair), closest);
    QVERIFY2(alike.isEmpty(), qPrintable("too alike: " + alike.join(", ")));
}

void TestRecordings::burstsAreCountable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("bursts");
    QTest::newRow("klaxon whoops three times") << "redalert.wav" << 3;
    QTest::newRow("door opens, then closes") << "DOORLONG.wav" << 2;
    QTest::newRow("error buzzes twice") << "AMBBRDG7.wav" << 2;
    QTest::newRow("message: short-short-long, twice") << "inmesage.wav" << 6;
    QTest::newRow("ambience never stops") << "ENTAMBNT.wav" << 1;
}

void TestRecordings::burstsAreCountable() {
    QFETCH(QString, name);
    QFETCH(int, bursts);
    // An unreadable file gives an empty Recording and 0 bursts, which fails every row here since
    // each expects at least one.
    QCOMPARE(recordings::burstCount(readOrFail(name)), bursts);
}

void TestRecordings::pitchMovesTheRightWay_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("rising");
    QTest::newRow("hailing whistle climbs") << "hailfreq.wav" << true;
    QTest::newRow("transporter shimmer climbs") << "MATERIL1.wav" << true;
    QTest::newRow("view screen blip falls") << "viewoff.wav" << false;
}

void TestRecordings::pitchMovesTheRightWay() {
    QFETCH(QString, name);
    QFETCH(bool, rising);
    const double trend = recordings::centroidTrend(readOrFail(name));
    // Rising needs the late centroid more than 25% above the early one, and falling needs it under
    // 0.8; a trend between the two fails either way.
    QVERIFY2(rising ? trend > 1.25 : trend < 0.8, qPrintable(QString::number(trend)));
}

void TestRecordings::boundsCatchAFaultyRecording_data() {
    QTest::addColumn<Recording>("recording");
    QTest::addColumn<QString>("problem"); // start of the expected complaint; empty: none

    // Each faulty row below must produce exactly one complaint, so each variant changes only one
    // property of the clean tone.
    QTest::newRow("clean tone") << cleanTone() << QString();
    QTest::newRow("shorter than a blip") << cleanTone(0.2) << "length";
    QTest::newRow("longer than an ambience") << cleanTone(8.5) << "length";

    Recording loud = cleanTone();
    for (double& s : loud.samples)
        s *= 1.9; // peak 0.95, -0.4 dBFS
    QTest::newRow("above -1 dBFS") << loud << "peak";

    Recording quiet = cleanTone();
    for (double& s : quiet.samples)
        s *= 0.005;
    QTest::newRow("near silence") << quiet << "silent";

    Recording clickIn = cleanTone();
    // Sample 1 lies in the 45-sample start window, and 0.5 there is about -6 dBFS.
    clickIn.samples[1] = 0.5;
    QTest::newRow("click at the start") << clickIn << "loud start";

    Recording cutOff = cleanTone(1.0);
    // Dropping 200 samples ends the tone about 4.5 ms before its fade finishes, where the gain is
    // still near 0.43, so the last millisecond peaks far above -30 dBFS.
    cutOff.samples.resize(cutOff.samples.size() - 200); // stops mid-wave
    QTest::newRow("cut off at the end") << cutOff << "loud end";

    Recording offset = cleanTone();
    // Skipping 441 samples (10 ms) at each end leaves the edge windows untouched. The mean becomes
    // about 0.0098, roughly -40 dB, which is above the -60 dB limit.
    for (std::size_t i = 441; i + 441 < offset.samples.size(); ++i)
        offset.samples[i] += 0.01;
    QTest::newRow("DC offset") << offset << "DC offset";

    Recording stereo = cleanTone();
    stereo.channels = 2;
    QTest::newRow("two channels") << stereo << "format";
    Recording lowRate = cleanTone();
    // Only the recorded rate changes: 44100 samples at 22050 Hz last 2 s, still within the length
    // bounds.
    lowRate.sampleRate = 22050;
    QTest::newRow("22 kHz") << lowRate << "format";
    Recording floatWav = cleanTone();
    floatWav.pcm16Wav = false;
    QTest::newRow("not 16-bit PCM") << floatWav << "format";
}

void TestRecordings::boundsCatchAFaultyRecording() {
    QFETCH(Recording, recording);
    QFETCH(QString, problem);
    const QStringList problems = recordings::problemsWith(recording);
    if (problem.isEmpty()) {
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    } else {
        // Exactly one complaint is required, and it must start with the expected word.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(problem), qPrintable(problems.first()));
    }
}

void TestRecordings::profileTellsSoundsApart_data() {
    QTest::addColumn<Recording>("a");
    QTest::addColumn<Recording>("b");
    QTest::addColumn<bool>("distinct");

    Recording softer = cleanTone();
    for (double& s : softer.samples)
        s *= 0.1;
    // The first three rows expect distances under the margin, because profiles are relative to
    // total power and summed over frames; the last two rows differ in spectral shape.
    QTest::newRow("same tone, 20 dB apart") << cleanTone() << softer << false;
    QTest::newRow("same tone, different length") << cleanTone(1.0) << cleanTone(3.0) << false;
    QTest::newRow("noise, different seeds") << whiteNoise(1) << whiteNoise(2) << false;
    QTest::newRow("440 Hz and 880 Hz") << cleanTone(1.0, 440.0) << cleanTone(1.0, 880.0) << true;
    QTest::newRow("tone and noise") << cleanTone() << whiteNoise(1) << true;
}

void TestRecordings::profileTellsSoundsApart() {
    QFETCH(Recording, a);
    QFETCH(Recording, b);
    QFETCH(bool, distinct);
    const double d =
        recordings::profileDistance(recordings::bandProfile(a), recordings::bandProfile(b));
    // Distinct means at or above the 4 dB margin; the distance is printed on failure.
    QVERIFY2((d >= recordings::distinctMarginDb) == distinct, qPrintable(QString::number(d)));
}

QTEST_GUILESS_MAIN(TestRecordings)
#include "tst_recordings.moc"
