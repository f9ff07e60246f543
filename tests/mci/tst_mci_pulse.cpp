// The libpulse output against a private pulse server with a null sink: PulseAudio, and the
// pulse layer of a private PipeWire session.
#include "mci/private_pipewire_session.h"
#include "mci/private_pulse_server.h"
#include "mci/wav_fixtures.h"
#include "platform/audio/desktop_output.h"
#include "platform/audio/mixer.h"
#include "platform/audio/pulse_output.h"
#include "platform/mci/session.h"

#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
const char* const playTone = "Play c:\\brivo-fx\\tone1k.wav";
const char* const playLongTone = "Play c:\\brivo-fx\\long1k.wav";
} // namespace

class PulseTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void toneReachesTheSink();
    void idleStreamIsCorked();
    void noServerMeansNoDevice();
    void serverStartedLaterIsPickedUp();
    void serverKilledMidPlayThenRestarted();
    void stalledServerMeansNoDeviceUntilItAnswers_data();
    void stalledServerMeansNoDeviceUntilItAnswers();
    void failedOutputThreadIsSetUpAgain_data();
    void failedOutputThreadIsSetUpAgain();
    void streamIntroducesItself();
    void programEndsWhilePlaying();
    void desktopOutputFitsTheServer_data();
    void desktopOutputFitsTheServer();
    void desktopOutputCountsStarts();

private:
    mci::Session makeSession() {
        auto output = std::make_unique<mci::PulseOutput>();
        output_ = output.get();
        return mci::Session(std::move(output), [this] { return driveC_; });
    }
    bool startServer() {
        if (server_->start()) {
            qputenv("PULSE_SERVER", server_->address());
            return true;
        }
        qWarning().noquote() << server_->log();
        return false;
    }
    bool heardAfter(mci::Session& session, const char* command);

    QTemporaryDir root_;
    fs::path driveC_;
    std::unique_ptr<QTemporaryDir> serverFolder_;
    std::unique_ptr<PrivateSoundServer> server_;
    mci::PulseOutput* output_ = nullptr; // the last session's
};

enum class ServerKind { PulseAudio, PipeWire };
Q_DECLARE_METATYPE(ServerKind)

void PulseTest::initTestCase_data() {
    QTest::addColumn<ServerKind>("server");
    QTest::newRow("PulseAudio") << ServerKind::PulseAudio;
    QTest::newRow("PipeWire") << ServerKind::PipeWire;
}

void PulseTest::initTestCase() {
    QVERIFY(root_.isValid());
    const QDir dir(root_.path());
    QVERIFY(dir.mkpath(QStringLiteral("drive_c/brivo-fx")));
    driveC_ = fs::path(QFile::encodeName(dir.filePath(QStringLiteral("drive_c"))).toStdString());
    std::vector<float> tone;
    std::vector<float> longTone;
    for (int i = 0; i < 48000 * 3; ++i) {
        const float sample = 0.5f * float(std::sin(2 * 3.14159265358979 * 1000 * i / 48000.0));
        if (i < 48000 * 3 / 10)
            tone.insert(tone.end(), {sample, sample});
        longTone.insert(longTone.end(), {sample, sample});
    }
    QVERIFY(fixtures::writeSamples(dir.filePath("drive_c/brivo-fx/tone1k.wav"), tone));
    QVERIFY(fixtures::writeSamples(dir.filePath("drive_c/brivo-fx/long1k.wav"), longTone));
}

void PulseTest::init() {
    serverFolder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(serverFolder_->isValid());
    QFETCH_GLOBAL(ServerKind, server);
    if (server == ServerKind::PipeWire) {
        auto session = std::make_unique<PrivatePipeWireSession>(serverFolder_->path());
        session->pointClientsHere();
        server_ = std::move(session);
    } else {
        server_ = std::make_unique<PrivatePulseServer>(serverFolder_->path());
    }
    // Until a server runs, clients look at a socket that does not exist.
    qputenv("PULSE_SERVER", server_->address());
}

void PulseTest::cleanup() {
    qunsetenv("ORVANE_AUDIO_OUTPUT");
    server_.reset();
    serverFolder_.reset();
}

bool PulseTest::heardAfter(mci::Session& session, const char* command) {
    MonitorCapture capture(server_->address());
    if (!capture.start())
        return false;
    // A play made while the output is still connecting is dropped when the connection takes
    // longer than a play may wait, as it can on a busy machine: such a play is made once more
    // when nothing is heard a second after the output has come up.
    bool replayed = output_->ready();
    const std::int16_t status = session.execute(command);
    if (status != mci::Ok) {
        qWarning() << "status" << status;
        return false;
    }
    QDeadlineTimer replayAt = QDeadlineTimer::Forever;
    const QDeadlineTimer deadline(8000);
    while (!deadline.hasExpired()) {
        if (capture.heard(1000))
            return true;
        if (!replayed && output_->ready() && replayAt.isForever())
            replayAt.setRemainingTime(1000);
        if (!replayed && replayAt.hasExpired()) {
            replayed = true;
            if (session.execute(command) != mci::Ok)
                return false;
        }
    }
    return false;
}

void PulseTest::toneReachesTheSink() {
    QVERIFY(startServer());
    mci::Session session = makeSession();
    QVERIFY(heardAfter(session, playTone));
    QVERIFY(heardAfter(session, playTone)); // and again, on the same stream
}

void PulseTest::idleStreamIsCorked() {
    QVERIFY(startServer());
    mci::Session session = makeSession();
    QVERIFY(heardAfter(session, playTone));
    auto corked = [&] {
        const QByteArray inputs = server_->tool("pactl", {"list", "sink-inputs"});
        return inputs.contains("Corked: yes") && !inputs.contains("Corked: no");
    };
    QTRY_VERIFY_WITH_TIMEOUT(corked(), 5000);
    QVERIFY(heardAfter(session, playTone)); // and uncorked by the next play
}

void PulseTest::noServerMeansNoDevice() {
    mci::Session session = makeSession();
    QCOMPARE(session.execute(playTone), std::int16_t(mci::NoAudioDevice));
    QCOMPARE(session.execute(playTone), std::int16_t(mci::NoAudioDevice));
    QCOMPARE(session.execute("Play c:\\brivo-fx\\missing.wav"), std::int16_t(mci::FileNotFound));
}

void PulseTest::serverStartedLaterIsPickedUp() {
    mci::Session session = makeSession();
    QCOMPARE(session.execute(playTone), std::int16_t(mci::NoAudioDevice));
    QVERIFY(startServer());
    // Found in the background, before the next play asks.
    QTRY_VERIFY_WITH_TIMEOUT(output_->ready(), 5000);
    QVERIFY(heardAfter(session, playTone));
}

void PulseTest::serverKilledMidPlayThenRestarted() {
    QVERIFY(startServer());
    mci::Session session = makeSession();
    QVERIFY(heardAfter(session, playLongTone));
    server_->kill();
    QTRY_COMPARE_WITH_TIMEOUT(session.execute(playTone), std::int16_t(mci::NoAudioDevice), 5000);
    QVERIFY(startServer());
    QVERIFY(heardAfter(session, playTone));
}

void PulseTest::stalledServerMeansNoDeviceUntilItAnswers_data() {
    QTest::addColumn<bool>("whilePlaying");
    QTest::newRow("stopped before the stream is up") << false;
    QTest::newRow("stopped while the stream plays") << true;
}

void PulseTest::stalledServerMeansNoDeviceUntilItAnswers() {
    QFETCH(bool, whilePlaying);
    QVERIFY(startServer());
    if (!whilePlaying)
        server_->pause();
    mci::Session session = makeSession();
    if (whilePlaying) {
        QVERIFY(heardAfter(session, playLongTone));
        server_->pause();
    }
    // Opening or waiting for the server, for a short while; then the output says it has no
    // device, and keeps saying so.
    QTRY_COMPARE_WITH_TIMEOUT(session.execute(playTone), std::int16_t(mci::NoAudioDevice), 5000);
    QCOMPARE(session.execute(playTone), std::int16_t(mci::NoAudioDevice));
    server_->resume();
    QTRY_VERIFY_WITH_TIMEOUT(output_->ready(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(session.execute(playTone), std::int16_t(mci::Ok), 5000);
    QVERIFY(heardAfter(session, playTone));
}

// Setting up the output thread fails part way (too few file descriptors left); the next open
// sets it up again rather than taking the half-made one for a running output.
void PulseTest::failedOutputThreadIsSetUpAgain_data() {
    QTest::addColumn<int>("free");
    for (int free = 0; free <= 4; ++free)
        QTest::addRow("%d descriptors free", free) << free;
}

void PulseTest::failedOutputThreadIsSetUpAgain() {
    QFETCH(int, free);
    QVERIFY(startServer());
    mci::Mixer mixer;
    mci::PulseOutput output;
    rlimit files{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &files), 0);
    std::vector<int> taken;
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
        taken.push_back(fd);
        if (taken.size() == 1) { // no need to fill a large table
            rlimit tight = files;
            tight.rlim_cur = rlim_t(fd) + 64;
            QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
        }
    }
    for (int i = 0; i < free && !taken.empty(); ++i) {
        ::close(taken.back());
        taken.pop_back();
    }
    output.open(mixer);
    for (int fd : taken)
        ::close(fd);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &files), 0);
    QTRY_VERIFY_WITH_TIMEOUT(output.open(mixer) == mci::Ok && output.ready(), 5000);
}

void PulseTest::streamIntroducesItself() {
    QVERIFY(startServer());
    mci::Session session = makeSession();
    QVERIFY(heardAfter(session, playLongTone));
    const QByteArray inputs = server_->tool("pactl", {"list", "sink-inputs"});
    // The id and the icon are the desktop's: the menu entry's file name and its icon's name.
    for (const char* property :
         {"application.name = \"Orvane Sound Modual\"", "application.id = \"" ORVANE_APP_ID "\"",
          "application.icon_name = \"" ORVANE_APP_ID "\""})
        QVERIFY2(inputs.contains(property), inputs.constData());
    // A role would file the stream's volume with every stream of that role, not as ours.
    QVERIFY2(!inputs.contains("media.role"), inputs.constData());
}

void PulseTest::programEndsWhilePlaying() {
    QVERIFY(startServer());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_DRIVE_C"), QString::fromStdString(driveC_.string()));
    environment.insert(QStringLiteral("ORVANE_MCI_TRACE"), QStringLiteral("1"));
    // The libpulse output on either server (the native one has a test of its own).
    environment.insert(QStringLiteral("ORVANE_AUDIO_OUTPUT"), QStringLiteral("pulse"));
    program.setProcessEnvironment(environment);
    MonitorCapture capture(server_->address());
    QVERIFY(capture.start());
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mci_play_and_quit"),
                  {QString::fromLatin1(playLongTone)});
    QVERIFY(program.waitForStarted(5000));
    const QDeadlineTimer deadline(5000);
    while (!capture.heard(1000) && !deadline.hasExpired()) {
    }
    QVERIFY(capture.heard(1000));
    program.closeWriteChannel();
    // A hang detector, not a speed check: the process must end on its own.
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The play's line, then the output's count of where its sounds landed as the program ends.
    QCOMPARE(program.readAllStandardError().trimmed(),
             QByteArray("mci: ") + playLongTone +
                 " -> 0\nmci: sound output so far: 0 starts rewritten ahead of the play point, "
                 "0 of them lost their start, 0 waited behind the buffer");
}

// The program picks the native PipeWire output where the pulse server is PipeWire's, and the
// libpulse output on PulseAudio, unless told otherwise.
void PulseTest::desktopOutputFitsTheServer_data() {
    QTest::addColumn<QByteArray>("forced");
    QTest::newRow("by the server") << QByteArray();
    QTest::newRow("forced pulse") << QByteArray("pulse");
    QTest::newRow("forced pipewire") << QByteArray("pipewire");
}

void PulseTest::desktopOutputFitsTheServer() {
    QFETCH_GLOBAL(ServerKind, server);
    QFETCH(QByteArray, forced);
    const bool pipewire = forced.isEmpty() ? server == ServerKind::PipeWire : forced == "pipewire";
    QVERIFY(startServer());
    if (forced.isEmpty())
        qunsetenv("ORVANE_AUDIO_OUTPUT");
    else
        qputenv("ORVANE_AUDIO_OUTPUT", forced);
    const mci::OutputKind kind = mci::detectDesktopOutput();
    qunsetenv("ORVANE_AUDIO_OUTPUT");
    QCOMPARE(kind == mci::OutputKind::PipeWire, pipewire);
}

// The session's count of where new sounds landed (read by the trace and the bench) is the
// chosen output's own count, through the output that picks one for the desktop.
void PulseTest::desktopOutputCountsStarts() {
    QVERIFY(startServer());
    // The libpulse output on either server: the native PipeWire stream keeps no such count.
    qputenv("ORVANE_AUDIO_OUTPUT", "pulse");
    mci::Session session(mci::makeDesktopOutput(), [this] { return driveC_; });
    MonitorCapture capture(server_->address());
    QVERIFY(capture.start());
    // A play made while the output still connects may be dropped: played again until heard.
    bool heard = false;
    for (const QDeadlineTimer deadline(10000); !heard && !deadline.hasExpired();) {
        QCOMPARE(session.execute(playLongTone), mci::Ok);
        const QDeadlineTimer again(2000);
        while (!(heard = capture.heard(1000)) && !again.hasExpired()) {
        }
    }
    QVERIFY(heard);
    // A start while the long tone plays is rewritten ahead of the play point (PulseAudio) or
    // waits behind the buffer (the pulse layer, which takes no rewrites): counted either way.
    QCOMPARE(session.execute(playTone), mci::Ok);
    QTRY_VERIFY_WITH_TIMEOUT(session.startCounts().rewritten + session.startCounts().waited > 0,
                             5000);
}

QTEST_GUILESS_MAIN(PulseTest)
#include "tst_mci_pulse.moc"
