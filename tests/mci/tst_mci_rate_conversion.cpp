// A file at another rate reaches the output rate with its highs whole; a file at the output
// rate comes through untouched.
#include "mci/wav_fixtures.h"
#include "platform/audio/decoder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <sndfile.h>

namespace fs = std::filesystem;

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double sweepSeconds = 2;
constexpr double lowestHz = 20;
constexpr double fadeSeconds = 0.01;
// Stretches of the sweep measured on their own, so a fault in any part of the band shows.
constexpr double stretchSeconds = 0.1;

// A linear sweep from lowestHz to topHz at half scale, faded in and out; the right channel
// carries it at half that level, inverted.
double sweep(double t, double topHz, int channel) {
    if (t < 0 || t > sweepSeconds)
        return 0;
    const double phase = 2 * pi * (lowestHz * t + (topHz - lowestHz) * t * t / (2 * sweepSeconds));
    const double edge = std::min({1.0, t / fadeSeconds, (sweepSeconds - t) / fadeSeconds});
    const double fade = 0.5 - 0.5 * std::cos(pi * edge);
    return (channel == 0 ? 0.5 : -0.25) * fade * std::sin(phase);
}

fs::path hostPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// The decoded sound's samples, interleaved.
std::vector<std::int16_t> samplesOf(const mci::Sound& sound) {
    std::vector<std::int16_t> samples;
    const auto channels = static_cast<std::size_t>(sound.channels());
    for (std::size_t frame = 0; frame < sound.frames();) {
        std::size_t count = sound.frames() - frame;
        const std::int16_t* block = sound.read(frame, count);
        samples.insert(samples.end(), block, block + count * channels);
        frame += count;
    }
    return samples;
}
} // namespace

class RateConversionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void sweepKeepsItsHighs_data();
    void sweepKeepsItsHighs();
    void outputRateIsBitExact_data();
    void outputRateIsBitExact();

private:
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    QTemporaryDir dir_;
};

void RateConversionTest::sweepKeepsItsHighs_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("topHz"); // 90 % of the lower of the two Nyquist bands

    QTest::newRow("44100 Hz mono to 20 kHz") << 44100 << 1 << 20000.0;
    QTest::newRow("44100 Hz stereo to 20 kHz") << 44100 << 2 << 20000.0;
    QTest::newRow("22050 Hz mono to 10 kHz") << 22050 << 1 << 10000.0;
    QTest::newRow("32000 Hz stereo to 14.4 kHz") << 32000 << 2 << 14400.0;
    QTest::newRow("11025 Hz mono to 5 kHz") << 11025 << 1 << 5000.0;
    QTest::newRow("96000 Hz stereo to 20 kHz") << 96000 << 2 << 20000.0;
}

// Written as floats at its own rate, decoded through the converter block by block, and held
// against the same sweep computed at the output rate, a tenth of a second at a time.
// Every stretch up to the top must reach 60 dB. The lower three quarters of the band must
// reach the floor of the 16-bit output less a few dB: near 92 dB for the half-scale left
// channel, 90 for the quieter right. A filter that dulls the top of the band, a cheaper
// interpolation or a slip at a block's seam all fall below.
void RateConversionTest::sweepKeepsItsHighs() {
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, topHz);
    constexpr double leastSnr = 60;
    constexpr double leastSnrBelow = 86;
    constexpr double belowShare = 0.75;

    const auto inFrames = static_cast<std::size_t>(sweepSeconds * rate);
    std::vector<float> input;
    for (std::size_t frame = 0; frame < inFrames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            input.push_back(float(sweep(double(frame) / rate, topHz, channel)));
    const QString file = path(QStringLiteral("sweep.wav"));
    QVERIFY(fixtures::writeSamples(file, input, channels, rate));

    const mci::Decoded decoded = mci::decodeFile(hostPath(file));
    QCOMPARE(int(decoded.status), int(mci::Ok));
    QCOMPARE(decoded.sound->channels(), channels);
    const auto outFrames = static_cast<std::size_t>(sweepSeconds * mci::outputRate);
    QVERIFY2(decoded.sound->frames() + 2 >= outFrames && decoded.sound->frames() <= outFrames + 2,
             qPrintable(QString::number(decoded.sound->frames())));
    const std::vector<std::int16_t> out = samplesOf(*decoded.sound);

    const auto stretchFrames = static_cast<std::size_t>(stretchSeconds * mci::outputRate);
    for (std::size_t first = 0; first + stretchFrames <= outFrames; first += stretchFrames) {
        double signal = 0, error = 0;
        for (std::size_t frame = first; frame < first + stretchFrames; ++frame)
            for (int channel = 0; channel < channels; ++channel) {
                const double want = sweep(double(frame) / mci::outputRate, topHz, channel);
                const double got =
                    out[frame * std::size_t(channels) + std::size_t(channel)] / 32768.0;
                signal += want * want;
                error += (got - want) * (got - want);
            }
        const double snr = 10 * std::log10(signal / std::max(error, 1e-20));
        const double share = double(first + stretchFrames / 2) / double(outFrames);
        const double hz = lowestHz + (topHz - lowestHz) * share;
        const double least = share <= belowShare ? leastSnrBelow : leastSnr;
        QVERIFY2(snr >= least,
                 qPrintable(QStringLiteral("%1 dB SNR around %2 Hz").arg(snr).arg(hz)));
    }
}

void RateConversionTest::outputRateIsBitExact_data() {
    QTest::addColumn<int>("channels");
    QTest::newRow("mono") << 1;
    QTest::newRow("stereo") << 2;
}

// Random 16-bit samples, both extremes among them, over several blocks: every one arrives as
// it was written.
void RateConversionTest::outputRateIsBitExact() {
    QFETCH(int, channels);
    QRandomGenerator generator(16);
    std::vector<std::int16_t> written(std::size_t(channels) * (3 * mci::Sound::blockFrames + 17));
    for (std::int16_t& sample : written)
        sample = std::int16_t(generator.bounded(-32768, 32768));
    written[0] = -32768;
    written[1] = 32767;
    const QString file = path(QStringLiteral("exact.wav"));
    SF_INFO info{};
    info.samplerate = mci::outputRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info);
    QVERIFY(sound);
    const auto frames = sf_count_t(written.size()) / channels;
    QCOMPARE(sf_writef_short(sound, written.data(), frames), frames);
    QCOMPARE(sf_close(sound), 0);

    const mci::Decoded decoded = mci::decodeFile(hostPath(file));
    QCOMPARE(int(decoded.status), int(mci::Ok));
    QCOMPARE(decoded.sound->channels(), channels);
    const std::vector<std::int16_t> out = samplesOf(*decoded.sound);
    QCOMPARE(out.size(), written.size());
    const auto differ = std::mismatch(out.begin(), out.end(), written.begin());
    QVERIFY2(differ.first == out.end(),
             qPrintable(QStringLiteral("sample %1: %2 instead of %3")
                            .arg(differ.first - out.begin())
                            .arg(differ.first == out.end() ? 0 : *differ.first)
                            .arg(differ.first == out.end() ? 0 : *differ.second)));
}

QTEST_GUILESS_MAIN(RateConversionTest)
#include "tst_mci_rate_conversion.moc"
