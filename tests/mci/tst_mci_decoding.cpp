// Every WAV variant reaches the output as the samples it holds; broken files fail cleanly.
#include "fake_output.h"
#include "mci/wav_fixtures.h"
#include "platform/audio/decoder.h"
#include "platform/audio/mixer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Encodes the QString as the file system's bytes, as the decoder takes std::filesystem paths.
fs::path hostPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

// Reorders the arguments of fixtures::wavHeader so rows can give the two chunk sizes first,
// defaulting to mono at 48 kHz. A consistent header has riffSize = 36 + dataSize, e.g. 37 for one
// data byte.
QByteArray wavHeader(quint32 riffSize, quint32 dataSize, quint16 channels = 1,
                     quint32 rate = 48000) {
    return fixtures::wavHeader(channels, int(rate), dataSize, riffSize);
}
} // namespace

// Checks decodeFile on every WAV variant and on broken or unreadable files, and checks how a
// decoded Sound feeds the mixer, whole or as a stream.
class DecodingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void variantReachesOutput_data();
    void variantReachesOutput();
    void brokenFile_data();
    void brokenFile();
    void unreadableFile();
    void longRecordingStreams();
    void channelsFoldIntoTwo();
    void soundPlaysWhileWritten();
    void streamRefillsAsItPlays();

private:
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    QTemporaryDir dir_;
};

void DecodingTest::variantReachesOutput_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("tolerance");

    QTest::newRow("8-bit mono 11025 Hz")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 11025 << 1 << 0.02;
    QTest::newRow("16-bit stereo 44100 Hz")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2 << 0.005;
    QTest::newRow("16-bit mono 48000 Hz")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 48000 << 1 << 0.001;
    QTest::newRow("24-bit stereo 96000 Hz")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 96000 << 2 << 0.005;
    QTest::newRow("32-bit stereo 32000 Hz")
        << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 32000 << 2 << 0.005;
    QTest::newRow("float stereo 22050 Hz")
        << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 22050 << 2 << 0.005;
    QTest::newRow("extensible 16-bit stereo 48000 Hz")
        << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_16) << 48000 << 2 << 0.001;
    QTest::newRow("extensible float mono 44100 Hz")
        << (SF_FORMAT_WAVEX | SF_FORMAT_FLOAT) << 44100 << 1 << 0.005;
    QTest::newRow("IMA ADPCM mono 22050 Hz")
        << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 22050 << 1 << 0.05;
    QTest::newRow("MS ADPCM stereo 22050 Hz")
        << (SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM) << 22050 << 2 << 0.05;
    QTest::newRow("mu-law mono 8000 Hz") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 8000 << 1 << 0.03;
}

// Decodes the file, plays it through the real mixer into the fake output and compares every
// frame (away from the ends, where rate conversion rounds the edges) with the test signal.
void DecodingTest::variantReachesOutput() {
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, tolerance);
    const double seconds = 0.25;
    const QString file = path(QStringLiteral("variant.wav"));
    QVERIFY(fixtures::writeTone(file, format, rate, channels, seconds));

    const mci::Decoded decoded = mci::decodeFile(hostPath(file));
    QCOMPARE(int(decoded.status), int(mci::Ok));
    // Decoding resamples to the output rate, so the expected length is counted in output frames
    // whatever the file's rate.
    const auto expectedFrames = static_cast<std::size_t>(seconds * mci::outputRate);
    // ADPCM pads its last block with silence.
    const std::size_t padding = mci::outputRate * 6 / 100;
    // The length must be no more than 64 frames short and less than 60 ms long, which leaves room
    // for ADPCM's padded last block.
    QVERIFY2(decoded.sound->frames() + 64 > expectedFrames &&
                 decoded.sound->frames() < expectedFrames + padding,
             qPrintable(QString::number(decoded.sound->frames())));

    mci::Mixer mixer;
    FakeOutput output;
    output.open(mixer);
    QCOMPARE(mixer.start(decoded.sound), std::int16_t(mci::Ok));
    const std::vector<float> out = output.pull(expectedFrames);
    // 10 ms at each end is left out of the comparison.
    const std::size_t edge = mci::outputRate / 100;
    double worst = 0;
    for (std::size_t frame = edge; frame + edge < expectedFrames; ++frame) {
        const double t = double(frame) / mci::outputRate;
        const double left = fixtures::toneLeft(t);
        // A mono file is expected to sound the same on both channels.
        const double right = channels == 2 ? fixtures::toneRight(t) : left;
        worst = std::max(
            {worst, std::abs(out[2 * frame] - left), std::abs(out[2 * frame + 1] - right)});
    }
    QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("largest error %1").arg(worst)));
}

void DecodingTest::brokenFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("maxFrames"); // when the status is Ok

    // The fixed seed 7 makes the random bytes the same on every run.
    QByteArray random(4096, '\0');
    QRandomGenerator generator(7);
    for (char& byte : random)
        byte = char(generator.bounded(256));
    // 9600 bytes are 4800 16-bit samples, so 0.1 s at 48 kHz. Rows whose header claims more data
    // but carry only this expect at most 4800 frames, plus 64 frames of slack.
    QByteArray pcm(9600, '\0'); // 0.1 s of 16-bit mono silence
    QTest::newRow("zero bytes") << "empty.wav" << QByteArray() << int(mci::UnsupportedFile) << 0;
    QTest::newRow("random bytes") << "random.wav" << random << int(mci::UnsupportedFile) << 0;
    QTest::newRow("header only") << "header.wav" << wavHeader(36, 0) << int(mci::UnsupportedFile)
                                 << 0;
    QTest::newRow("one-byte data chunk")
        << "onebyte.wav" << wavHeader(37, 1) + QByteArray(1, 'x') << int(mci::UnsupportedFile) << 0;
    QTest::newRow("truncated data: what is there plays")
        << "truncated.wav" << wavHeader(36 + 96000, 96000) + pcm << int(mci::Ok) << 4800 + 64;
    // Sizes near 4 GiB in the header must not drive the allocation; only the 4800 frames actually
    // present are decoded.
    QTest::newRow("header claims a huge size")
        << "huge.wav" << wavHeader(0xfffffff0u, 0xffffffe0u) + pcm << int(mci::Ok) << 4800 + 64;
    // Outside the bounds: refused on the header's word, before any allocation.
    QTest::newRow("more channels than accepted")
        << "nine.wav" << wavHeader(36 + 18 * 480, 18 * 480, 9) + QByteArray(18 * 480, '\1')
        << int(mci::UnsupportedFile) << 0;
    QTest::newRow("rate above the highest")
        << "fast.wav" << wavHeader(36 + 9600, 9600, 1, 400000) + pcm << int(mci::UnsupportedFile)
        << 0;
    QTest::newRow("rate below the lowest")
        << "slow.wav" << wavHeader(36 + 9600, 9600, 1, 999) + pcm << int(mci::UnsupportedFile) << 0;
    // Combines the widest shown values with a huge size claim; the row expects a refusal.
    QTest::newRow("64 channels at 768 kHz, claiming hours")
        << "wide.wav" << wavHeader(0xfffffff0u, 0xffffffe0u, 64, 768000) + pcm
        << int(mci::UnsupportedFile) << 0;
    QTest::newRow("text named .wav")
        << "text.wav" << QByteArray("RIFF but not really\n") << int(mci::UnsupportedFile) << 0;
}

// On success the sound holds at least one frame. Its frame count and bytes stay within maxFrames,
// proving memory follows the data read, not the header. On failure, no sound is returned.
void DecodingTest::brokenFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(int, maxFrames);
    QVERIFY(fixtures::writeBytes(path(name), bytes));
    const mci::Decoded decoded = mci::decodeFile(hostPath(path(name)));
    QCOMPARE(int(decoded.status), status);
    if (status == mci::Ok) {
        QVERIFY(decoded.sound->frames() > 0);
        QVERIFY2(decoded.sound->frames() <= std::size_t(maxFrames),
                 qPrintable(QString::number(decoded.sound->frames())));
        QVERIFY(decoded.sound->bytes() <= std::size_t(maxFrames) * sizeof(std::int16_t));
    } else {
        QVERIFY(!decoded.sound);
    }
}

void DecodingTest::unreadableFile() {
    // A folder named .wav is refused as UnsupportedFile, while a missing path is FileNotFound.
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder.wav")));
    QCOMPARE(int(mci::decodeFile(hostPath(path("folder.wav"))).status), int(mci::UnsupportedFile));
    QCOMPARE(int(mci::decodeFile(hostPath(path("missing.wav"))).status), int(mci::FileNotFound));

    // A fifo must be refused without waiting for a writer.
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.wav")).constData(), 0600), 0);
    QCOMPARE(int(mci::decodeFile(hostPath(path("fifo.wav"))).status), int(mci::UnsupportedFile));

    const QString locked = path(QStringLiteral("locked.wav"));
    QVERIFY(fixtures::writeTone(locked, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, 0.1));
    // Removing every permission makes the file unreadable to anyone but root.
    QVERIFY(QFile::setPermissions(locked, {}));
    // Root reads any file; look at it as an unprivileged user instead.
    const bool root = ::geteuid() == 0;
    if (root)
        QCOMPARE(::seteuid(65534), 0);
    const int status = mci::decodeFile(hostPath(locked)).status;
    if (root)
        QCOMPARE(::seteuid(0), 0);
    // A file that cannot be read counts as UnsupportedFile, not FileNotFound.
    QCOMPARE(status, int(mci::UnsupportedFile));
}

// Longer than what is held whole: decoded through a small ring, never held whole.
void DecodingTest::longRecordingStreams() {
    // Five seconds over the limit for whole sounds forces streaming. 8-bit mono at 8 kHz keeps the
    // file small.
    const double seconds = mci::longestWholeSeconds + 5;
    const QString file = path(QStringLiteral("long.wav"));
    QVERIFY(fixtures::writeTone(file, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1, seconds));
    const mci::Decoded decoded = mci::decodeFile(hostPath(file));
    QCOMPARE(int(decoded.status), int(mci::Ok));
    QVERIFY(decoded.sound->isStream());
    QVERIFY(std::abs(double(decoded.sound->frames()) - seconds * mci::outputRate) < 64);
    // Memory is bounded by the stream's ring of streamBlocks × blockFrames samples, however long
    // the recording is.
    QVERIFY(decoded.sound->bytes() <=
            mci::Sound::streamBlocks * mci::Sound::blockFrames * sizeof(std::int16_t));
}

// Even channels go left, odd ones right, each side the average of its own.
void DecodingTest::channelsFoldIntoTwo() {
    const QString file = path(QStringLiteral("four.wav"));
    std::vector<float> samples;
    for (int frame = 0; frame < 480; ++frame)
        samples.insert(samples.end(), {0.5f, 0.25f, -0.25f, 0.125f});
    QVERIFY(fixtures::writeSamples(file, samples, 4));
    const mci::Decoded decoded = mci::decodeFile(hostPath(file));
    QCOMPARE(int(decoded.status), int(mci::Ok));
    QCOMPARE(decoded.sound->channels(), 2);
    std::size_t count = 1;
    // count is both input and output: one frame is asked for at frame 100, and count reports how
    // many came back.
    const std::int16_t* frame = decoded.sound->read(100, count);
    QCOMPARE(count, std::size_t(1));
    QCOMPARE(frame[0] / 32768.0, 0.125);
    QCOMPARE(frame[1] / 32768.0, 0.1875);
}

// A sound plays what is decoded, waits silent for the rest, and ends only once finished.
void DecodingTest::soundPlaysWhileWritten() {
    const std::size_t block = mci::Sound::blockFrames;
    // A mono sound with room for three blocks. 8192 / 32768 = 0.25 is the level every written
    // sample should play at.
    const auto sound = mci::Sound::whole(1, 3 * block);
    const std::vector<std::int16_t> quarter(3 * block, 8192);
    QCOMPARE(sound->write(quarter.data(), block), block);
    mci::Mixer mixer;
    FakeOutput output;
    output.open(mixer);
    QVERIFY(mixer.start(sound) == mci::Ok);
    // Pulls 100 frames past the one written block. The last written frame plays at 0.25 on both
    // sides, and the frames after it are silence, since the sound is not yet finished.
    std::vector<float> out = output.pull(block + 100);
    QCOMPARE(out[2 * (block - 1)], 0.25f);
    QCOMPARE(out[2 * (block - 1) + 1], 0.25f);
    QCOMPARE(out[2 * block], 0.0f);
    QVERIFY(mixer.hasWork());
    // Only the two blocks that still fit are taken, since the sound's bound is three blocks.
    QCOMPARE(sound->write(quarter.data(), 3 * block), 2 * block); // full at its bound
    sound->finish();
    // Continues from the sound's second block. Two blocks play at 0.25, then silence follows, and
    // the finished sound leaves the mixer with no work.
    out = output.pull(2 * block + 1);
    QCOMPARE(out[0], 0.25f);
    QCOMPARE(out[2 * (2 * block - 1)], 0.25f);
    QCOMPARE(out[2 * 2 * block], 0.0f);
    QVERIFY(!mixer.hasWork());
}

// A stream's ring frees its blocks as the mixer moves on past them.
void DecodingTest::streamRefillsAsItPlays() {
    const std::size_t block = mci::Sound::blockFrames;
    const std::size_t ring = mci::Sound::streamBlocks * block;
    // A stereo stream; 4096 / 32768 = 0.125 is the level each sample should play at.
    const auto sound = mci::Sound::stream(2);
    const std::vector<std::int16_t> samples(2 * (ring + block), 4096);
    // A ring's worth of frames is taken out of ring + block, after which the ring has no room.
    QCOMPARE(sound->write(samples.data(), ring + block), ring);
    QCOMPARE(sound->room(), std::size_t(0));
    mci::Mixer mixer;
    FakeOutput output;
    output.open(mixer);
    QVERIFY(mixer.start(sound) == mci::Ok);
    const std::vector<float> out = output.pull(ring);
    QCOMPARE(out[2 * (ring - 1)], 0.125f);
    QVERIFY(sound->room() >= block); // the mixer keeps only a little behind it
    const std::size_t bytes = sound->bytes();
    QCOMPARE(sound->write(samples.data(), block), block);
    // Unchanged bytes after the write show the freed block was reused rather than new memory
    // allocated.
    QCOMPARE(sound->bytes(), bytes); // the freed block is reused
}

// Runs the test slots without creating a GUI application.
QTEST_GUILESS_MAIN(DecodingTest)
#include "tst_mci_decoding.moc"
