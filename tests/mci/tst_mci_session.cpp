// Commands end to end, short of the sound server: statuses, the cache, reports and the trace.
#include "fake_output.h"
#include "mci/wav_fixtures.h"
#include "platform/mci/session.h"

#include <atomic>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sndfile.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
struct CountingDecoder {
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    mci::Decoded operator()(const fs::path& file) const {
        ++*count;
        return mci::decodeFile(file);
    }
};
} // namespace

class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void status_data();
    void status();
    void playReachesOutput();
    void cachedSoundIsNotDecodedAgain();
    void changedFileIsDecodedAgain_data();
    void changedFileIsDecodedAgain();
    void preparedFolderNeedsNoDecoding();
    void failureIsReportedOncePerKind();
    void traceLine_data();
    void traceLine();

private:
    QString soundPath(const QString& name) const {
        return dir_.filePath("drive_c/brivo-fx/" + name);
    }
    mci::Session makeSession(std::int16_t openStatus = mci::Ok) {
        auto output = std::make_unique<FakeOutput>(openStatus);
        output_ = output.get();
        return mci::Session(
            std::move(output), [this] { return driveC_; }, decoder_);
    }

    QTemporaryDir root_;
    QDir dir_;
    fs::path driveC_;
    CountingDecoder decoder_;
    FakeOutput* output_ = nullptr;
};

void SessionTest::initTestCase() {
    QVERIFY(root_.isValid());
    dir_ = QDir(root_.path());
    QVERIFY(dir_.mkpath(QStringLiteral("drive_c/brivo-fx")));
    driveC_ = fs::path(QFile::encodeName(dir_.filePath(QStringLiteral("drive_c"))).toStdString());
    QVERIFY(fixtures::writeTone(soundPath("tone.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2,
                                0.1));
    QVERIFY(fixtures::writeTone(soundPath("LOUD.WAV"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1,
                                0.1));
    QVERIFY(fixtures::writeBytes(soundPath("broken.wav"), QByteArray("not a recording")));
    QVERIFY(fixtures::writeBytes(soundPath("notes.txt"), QByteArray("not a recording either")));
}

void SessionTest::init() {
    decoder_ = CountingDecoder();
    qunsetenv("ORVANE_MCI_TRACE");
}

void SessionTest::status_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("openStatus");
    QTest::addColumn<int>("status");

    QTest::newRow("plays") << QByteArray("Play c:\\brivo-fx\\tone.wav") << int(mci::Ok)
                           << int(mci::Ok);
    QTest::newRow("plays, other case")
        << QByteArray("play C:\\Brivo-FX\\loud.wav") << int(mci::Ok) << int(mci::Ok);
    QTest::newRow("unknown verb") << QByteArray("Open c:\\brivo-fx\\tone.wav") << int(mci::Ok)
                                  << int(mci::UnrecognisedCommand);
    QTest::newRow("empty") << QByteArray("") << int(mci::Ok) << int(mci::UnrecognisedCommand);
    QTest::newRow("missing file") << QByteArray("Play c:\\brivo-fx\\gone.wav") << int(mci::Ok)
                                  << int(mci::FileNotFound);
    QTest::newRow("not a recording")
        << QByteArray("Play c:\\brivo-fx\\broken.wav") << int(mci::Ok) << int(mci::UnsupportedFile);
    QTest::newRow("a folder") << QByteArray("Play c:\\brivo-fx") << int(mci::Ok)
                              << int(mci::UnsupportedFile);
    QTest::newRow("other drive") << QByteArray("Play d:\\brivo-fx\\tone.wav") << int(mci::Ok)
                                 << int(mci::InvalidPath);
    QTest::newRow("no sound server") << QByteArray("Play c:\\brivo-fx\\tone.wav")
                                     << int(mci::NoAudioDevice) << int(mci::NoAudioDevice);
    QTest::newRow("missing file wins over no server")
        << QByteArray("Play c:\\brivo-fx\\gone.wav") << int(mci::NoAudioDevice)
        << int(mci::FileNotFound);
}

void SessionTest::status() {
    QFETCH(QByteArray, command);
    QFETCH(int, openStatus);
    QFETCH(int, status);
    mci::Session session = makeSession(std::int16_t(openStatus));
    std::int16_t result = -1;
    fixtures::captureStderr([&] { result = session.execute(command.constData()); });
    QCOMPARE(int(result), status);
    QCOMPARE(output_->wakes, status == mci::Ok ? 1 : 0);
    const std::vector<float> out = output_->pull(2400);
    QCOMPARE(*std::max_element(out.begin(), out.end()) > 0.1f, status == mci::Ok);
}

void SessionTest::playReachesOutput() {
    mci::Session session = makeSession();
    QCOMPARE(session.execute("Play c:\\brivo-fx\\tone.wav"), std::int16_t(mci::Ok));
    const std::vector<float> out = output_->pull(4800);
    for (std::size_t frame : {100u, 1234u, 4000u}) {
        const double t = double(frame) / mci::outputRate;
        QVERIFY(std::abs(out[2 * frame] - fixtures::toneLeft(t)) < 0.001);
        QVERIFY(std::abs(out[2 * frame + 1] - fixtures::toneRight(t)) < 0.001);
    }
    QCOMPARE(session.execute(nullptr), std::int16_t(mci::UnrecognisedCommand));
}

void SessionTest::cachedSoundIsNotDecodedAgain() {
    mci::Session session = makeSession();
    for (const char* command : {"Play c:\\brivo-fx\\tone.wav", "Play c:\\brivo-fx\\TONE.wav",
                                "Play c:\\brivo-fx\\tone.wav"})
        QCOMPARE(session.execute(command), std::int16_t(mci::Ok));
    QCOMPARE(decoder_.count->load(), 1);
}

void SessionTest::changedFileIsDecodedAgain_data() {
    QTest::addColumn<bool>("sameSize");
    QTest::newRow("new size") << false;
    QTest::newRow("same size, new time") << true;
}

void SessionTest::changedFileIsDecodedAgain() {
    QFETCH(bool, sameSize);
    const QString file = soundPath("changing.wav");
    QVERIFY(fixtures::writeSamples(file, std::vector<float>(200, 0.25f)));
    mci::Session session = makeSession();
    QCOMPARE(session.execute("Play c:\\brivo-fx\\changing.wav"), std::int16_t(mci::Ok));
    QCOMPARE(output_->pull(1)[0], 0.25f);
    output_->pull(200);

    QVERIFY(fixtures::writeSamples(file, std::vector<float>(sameSize ? 200 : 400, 0.5f)));
    if (sameSize) {
        // Coarse file-system clocks could give the rewrite the old time: move it on.
        const timespec times[2] = {{0, UTIME_OMIT}, {QDateTime::currentSecsSinceEpoch() + 60, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    }
    QCOMPARE(session.execute("Play c:\\brivo-fx\\changing.wav"), std::int16_t(mci::Ok));
    QCOMPARE(output_->pull(1)[0], 0.5f);
    QCOMPARE(decoder_.count->load(), 2);
}

void SessionTest::preparedFolderNeedsNoDecoding() {
    mci::Session session = makeSession();
    session.prepare("c:\\BRIVO-FX");
    // tone.wav, LOUD.WAV, broken.wav and changing.wav (when an earlier case left it) are WAVs.
    const int wavFiles = int(
        QDir(dir_.filePath("drive_c/brivo-fx")).entryList({"*.wav", "*.WAV"}, QDir::Files).size());
    QTRY_COMPARE(decoder_.count->load(), wavFiles);
    QCOMPARE(session.execute("Play c:\\brivo-fx\\tone.wav"), std::int16_t(mci::Ok));
    QCOMPARE(session.execute("Play c:\\brivo-fx\\loud.wav"), std::int16_t(mci::Ok));
    QCOMPARE(decoder_.count->load(), wavFiles);
}

void SessionTest::failureIsReportedOncePerKind() {
    mci::Session session = makeSession();
    const QString report = fixtures::captureStderr([&] {
        session.execute("Play c:\\brivo-fx\\gone.wav");
        session.execute("Play c:\\brivo-fx\\gone.wav");
        session.execute("Play c:\\brivo-fx\\tone.wav");
        session.execute("Play c:\\brivo-fx\\broken.wav");
        session.execute("Play c:\\brivo-fx\\broken.wav");
        session.execute("Jump");
    });
    const QStringList lines = report.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].contains(QLatin1String("Play c:\\brivo-fx\\gone.wav")));
    QVERIFY(lines[0].contains(QLatin1String("not found")));
    QVERIFY(lines[0].contains(QString::fromStdString(driveC_.string())));
    QVERIFY(lines[1].contains(QLatin1String("broken.wav")));
    QVERIFY(lines[1].contains(QLatin1String("not a readable sound file")));
    QVERIFY(lines[2].contains(QLatin1String("Jump")));
    for (const QString& line : lines)
        QVERIFY(!line.startsWith(QLatin1String("mci:")));
}

void SessionTest::traceLine_data() {
    QTest::addColumn<QByteArray>("trace");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("line"); // the first line written; empty for none

    QTest::newRow("started") << QByteArray("1") << QByteArray("Play c:\\brivo-fx\\tone.wav")
                             << "mci: Play c:\\brivo-fx\\tone.wav -> 0";
    QTest::newRow("failed") << QByteArray("1") << QByteArray("Play c:\\brivo-fx\\gone.wav")
                            << "mci: Play c:\\brivo-fx\\gone.wav -> 2";
    QTest::newRow("not a command") << QByteArray("1") << QByteArray("Stop") << "mci: Stop -> 1";
    QTest::newRow("trace off") << QByteArray("0") << QByteArray("Play c:\\brivo-fx\\tone.wav")
                               << "";
}

void SessionTest::traceLine() {
    QFETCH(QByteArray, trace);
    QFETCH(QByteArray, command);
    QFETCH(QString, line);
    qputenv("ORVANE_MCI_TRACE", trace);
    mci::Session session = makeSession();
    const QString written = fixtures::captureStderr([&] { session.execute(command.constData()); });
    const QStringList lines = written.split(u'\n', Qt::SkipEmptyParts);
    if (line.isEmpty()) {
        QVERIFY(written.isEmpty());
        return;
    }
    QCOMPARE(lines.value(0), line);
    QVERIFY(written.startsWith(line + u'\n'));
    QCOMPARE(int(lines.filter(QRegularExpression("^mci:")).size()), 1);
}

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_mci_session.moc"
