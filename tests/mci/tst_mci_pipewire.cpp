// The native PipeWire output against a private PipeWire session with a null sink.
#include "mci/private_pipewire_session.h"
#include "mci/private_pulse_server.h"
#include "mci/wav_fixtures.h"
#include "platform/audio/desktop_output.h"
#include "platform/audio/pipewire_output.h"
#include "platform/mci/session.h"

#include <cmath>
#include <pthread.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

namespace fs = std::filesystem;

namespace {
const char* const playTone = "Play c:\\brivo-fx\\tone1k.wav";
const char* const playLongTone = "Play c:\\brivo-fx\\long1k.wav";
const char* const playOtherTone = "Play c:\\brivo-fx\\tone1500.wav";
// Short enough for a test, long enough that the gaps between its clicks do not reach it.
constexpr int testReleaseMs = 2000;

// Threads of this process that the kernel schedules in real time.
int realTimeThreads() {
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Fields after the name in parentheses, from the state (3rd) on; the policy is 41st.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const int policy = fields.value(41 - 3).toInt();
        if (policy == SCHED_FIFO || policy == SCHED_RR)
            ++count;
    }
    return count;
}

// Whether this machine lets a thread of ours run in real time at all.
bool realTimeGranted() {
    bool granted = false;
    std::thread probe([&granted] {
        sched_param parameter{};
        parameter.sched_priority = 1;
        granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
    });
    probe.join();
    return granted;
}

std::vector<float> sine(double frequency, float peak, double seconds) {
    std::vector<float> samples;
    for (int i = 0; i < int(48000 * seconds); ++i) {
        const auto sample = peak * float(std::sin(2 * M_PI * frequency * i / 48000.0));
        samples.insert(samples.end(), {sample, sample});
    }
    return samples;
}
} // namespace

class PipeWireTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toneReachesTheSink();
    void overlappingSoundsMix();
    void noDaemonMeansNoDeviceUntilItStarts();
    void daemonKilledMidPlayThenRestarted();
    void stoppedDaemonMeansNoDeviceUntilItRunsUsAgain_data();
    void stoppedDaemonMeansNoDeviceUntilItRunsUsAgain();
    void streamIsLinkedBeforeTheFirstPlay();
    void streamStaysUpThroughUseAndIsLetGoAfterSilence();
    void streamIntroducesItself();
    void desktopWithoutPulseServerTakesPipeWireWithASink();
    void dataThreadRunsInRealTimeUnlessTurnedOff_data();
    void dataThreadRunsInRealTimeUnlessTurnedOff();
    void programEndsWhilePlaying();
    void noDaemonNoWordFromPipeWire_data();
    void noDaemonNoWordFromPipeWire();

private:
    mci::Session makeSession(int releaseAfterMs = mci::PipeWireOutput::defaultReleaseAfterMs) {
        auto output = std::make_unique<mci::PipeWireOutput>(releaseAfterMs);
        output_ = output.get();
        return mci::Session(std::move(output), [this] { return driveC_; });
    }
    bool startSession() {
        if (session_->start())
            return true;
        qWarning().noquote() << session_->log();
        return false;
    }
    bool heardAfter(mci::Session& session, const char* command);
    // Our stream as the pulse layer lists it, or empty.
    QByteArray ourStream() const {
        const QByteArray inputs = session_->tool("pactl", {"list", "sink-inputs"});
        return inputs.contains("Orvane Sound Modual") ? inputs : QByteArray();
    }

    struct Node {
        QString state; // as the daemon reports it; empty when there is no such node
        int links = 0;
    };
    // Our stream's node in the graph: whether the graph runs it, and its links to the sink.
    Node ourNode() const;

    QTemporaryDir root_;
    fs::path driveC_;
    std::unique_ptr<QTemporaryDir> sessionFolder_;
    std::unique_ptr<PrivatePipeWireSession> session_;
    mci::PipeWireOutput* output_ = nullptr; // the last session's
};

void PipeWireTest::initTestCase() {
    QVERIFY(root_.isValid());
    const QDir dir(root_.path());
    QVERIFY(dir.mkpath(QStringLiteral("drive_c/brivo-fx")));
    driveC_ = fs::path(QFile::encodeName(dir.filePath(QStringLiteral("drive_c"))).toStdString());
    QVERIFY(
        fixtures::writeSamples(dir.filePath("drive_c/brivo-fx/tone1k.wav"), sine(1000, 0.5f, 0.3)));
    QVERIFY(
        fixtures::writeSamples(dir.filePath("drive_c/brivo-fx/long1k.wav"), sine(1000, 0.3f, 10)));
    QVERIFY(fixtures::writeSamples(dir.filePath("drive_c/brivo-fx/tone1500.wav"),
                                   sine(1500, 0.25f, 1)));
    qunsetenv("ORVANE_AUDIO_OUTPUT");
}

void PipeWireTest::init() {
    sessionFolder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(sessionFolder_->isValid());
    session_ = std::make_unique<PrivatePipeWireSession>(sessionFolder_->path());
    session_->pointClientsHere();
}

void PipeWireTest::cleanup() {
    session_.reset();
    sessionFolder_.reset();
}

bool PipeWireTest::heardAfter(mci::Session& session, const char* command) {
    MonitorCapture capture(session_->address());
    if (!capture.start())
        return false;
    const std::int16_t status = session.execute(command);
    if (status != mci::Ok) {
        qWarning() << "status" << status;
        return false;
    }
    const QDeadlineTimer deadline(8000);
    while (!deadline.hasExpired())
        if (capture.heard(1000))
            return true;
    return false;
}

PipeWireTest::Node PipeWireTest::ourNode() const {
    const QJsonArray objects = QJsonDocument::fromJson(session_->tool("pw-dump", {})).array();
    Node node;
    int id = -1;
    for (const QJsonValue& object : objects) {
        const QJsonObject info = object[QStringLiteral("info")].toObject();
        if (info[QStringLiteral("props")][QStringLiteral("node.name")].toString() ==
            QStringLiteral("orvane-sound-modual")) {
            id = object[QStringLiteral("id")].toInt();
            node.state = info[QStringLiteral("state")].toString();
        }
    }
    for (const QJsonValue& object : objects)
        if (id >= 0 && object[QStringLiteral("type")].toString().endsWith(QStringLiteral("Link")) &&
            object[QStringLiteral("info")][QStringLiteral("output-node-id")].toInt() == id)
            ++node.links;
    return node;
}

void PipeWireTest::toneReachesTheSink() {
    QVERIFY(startSession());
    mci::Session session = makeSession();
    QVERIFY(heardAfter(session, playTone));
    QVERIFY(heardAfter(session, playTone)); // and again, on the same stream
    QCOMPARE(output_->streamStarts(), 1u);
}

void PipeWireTest::overlappingSoundsMix() {
    QVERIFY(startSession());
    mci::Session session = makeSession();
    MonitorCapture capture(session_->address());
    QVERIFY(capture.start());
    QCOMPARE(session.execute(playLongTone), std::int16_t(mci::Ok));
    QTRY_VERIFY_WITH_TIMEOUT(capture.heard(1000), 8000);
    QCOMPARE(session.execute(playOtherTone), std::int16_t(mci::Ok));
    QTRY_VERIFY_WITH_TIMEOUT(capture.heardTogether(1000, 1500), 8000);
}

void PipeWireTest::noDaemonMeansNoDeviceUntilItStarts() {
    mci::Session session = makeSession();
    QTRY_COMPARE_WITH_TIMEOUT(session.execute(playTone), std::int16_t(mci::NoAudioDevice), 5000);
    QCOMPARE(session.execute(playTone), std::int16_t(mci::NoAudioDevice));
    QVERIFY(!output_->streaming());
    QVERIFY(startSession());
    // Found in the background, before the next play asks.
    QTRY_VERIFY_WITH_TIMEOUT(output_->ready(), 5000);
    QVERIFY(heardAfter(session, playTone));
}

void PipeWireTest::daemonKilledMidPlayThenRestarted() {
    QVERIFY(startSession());
    mci::Session session = makeSession();
    QVERIFY(heardAfter(session, playLongTone));
    session_->kill();
    QTRY_COMPARE_WITH_TIMEOUT(session.execute(playTone), std::int16_t(mci::NoAudioDevice), 5000);
    QVERIFY(startSession());
    QTRY_VERIFY_WITH_TIMEOUT(output_->ready(), 5000);
    // The ten-second tone was stopped with the daemon: it does not go on on the new one.
    MonitorCapture capture(session_->address());
    QVERIFY(capture.start());
    QCOMPARE(session.execute(playOtherTone), std::int16_t(mci::Ok));
    // (heardTogether() with one tone twice: that tone at any level worth hearing)
    QTRY_VERIFY_WITH_TIMEOUT(capture.heardTogether(1500, 1500), 8000);
    QVERIFY(!capture.heardTogether(1000, 1000));
    QVERIFY(heardAfter(session, playTone));
}

void PipeWireTest::stoppedDaemonMeansNoDeviceUntilItRunsUsAgain_data() {
    QTest::addColumn<bool>("whilePlaying");
    QTest::newRow("stopped while the stream waits, linked") << false;
    QTest::newRow("stopped while the stream plays") << true;
}

// A stopped daemon keeps its socket open and answers nothing: plays would only wait. For a
// short while they are taken; then the output says it has no device, until the graph runs
// the stream again.
void PipeWireTest::stoppedDaemonMeansNoDeviceUntilItRunsUsAgain() {
    QFETCH(bool, whilePlaying);
    QVERIFY(startSession());
    mci::Session session = makeSession();
    if (whilePlaying) {
        QVERIFY(heardAfter(session, playLongTone));
    } else {
        session.prepare("c:\\brivo-fx");
        QTRY_COMPARE_WITH_TIMEOUT(ourNode().links, 2, 8000);
        QVERIFY(!output_->streaming());
    }
    session_->pause();
    QTRY_COMPARE_WITH_TIMEOUT(session.execute(playTone), std::int16_t(mci::NoAudioDevice), 5000);
    QCOMPARE(session.execute(playTone), std::int16_t(mci::NoAudioDevice));
    QVERIFY(output_->ready()); // still connected: only the graph has stopped
    session_->resume();
    QTRY_COMPARE_WITH_TIMEOUT(session.execute(playTone), std::int16_t(mci::Ok), 5000);
    // A tone of its own, as the long one may still be playing.
    MonitorCapture capture(session_->address());
    QVERIFY(capture.start());
    QCOMPARE(session.execute(playOtherTone), std::int16_t(mci::Ok));
    QTRY_VERIFY_WITH_TIMEOUT(capture.heardTogether(1500, 1500), 8000);
}

// Prepared, the stream is already linked to the sink, so the first play only sets it going;
// until then the graph does not run it.
void PipeWireTest::streamIsLinkedBeforeTheFirstPlay() {
    QVERIFY(startSession());
    mci::Session session = makeSession();
    session.prepare("c:\\brivo-fx");
    QTRY_COMPARE_WITH_TIMEOUT(ourNode().links, 2, 8000); // one link a channel
    QCOMPARE(output_->streamCreations(), 1u);
    QVERIFY(!output_->streaming());
    QVERIFY(ourNode().state != QStringLiteral("running"));
    QVERIFY(heardAfter(session, playTone));
    QCOMPARE(ourNode().state, QStringLiteral("running"));
    QCOMPARE(output_->streamCreations(), 1u);
    QCOMPARE(output_->streamStarts(), 1u);
}

void PipeWireTest::streamStaysUpThroughUseAndIsLetGoAfterSilence() {
    QVERIFY(startSession());
    mci::Session session = makeSession(testReleaseMs);
    QVERIFY(!output_->streaming()); // the graph runs nothing of ours until the first play
    QVERIFY(heardAfter(session, playTone));
    {
        // Between clicks, after the tone has ended, the stream plays on (silence).
        MonitorCapture capture(session_->address());
        QVERIFY(capture.start());
        QTRY_VERIFY_WITH_TIMEOUT(capture.quiet(), 5000);
        QVERIFY(!ourStream().isEmpty());
        QVERIFY(output_->streaming());
    }
    QVERIFY(heardAfter(session, playTone));
    QCOMPARE(output_->streamStarts(), 1u);
    QCOMPARE(ourNode().state, QStringLiteral("running"));
    // After the long silence the graph no longer runs it (it stays linked), and the next
    // play sets the same stream going again.
    QTRY_VERIFY_WITH_TIMEOUT(!output_->streaming(), testReleaseMs * 4);
    QTRY_VERIFY_WITH_TIMEOUT(ourNode().state != QStringLiteral("running"), 5000);
    QCOMPARE(ourNode().links, 2);
    QVERIFY(heardAfter(session, playTone));
    QCOMPARE(output_->streamStarts(), 2u);
    QCOMPARE(output_->streamCreations(), 1u);
}

void PipeWireTest::streamIntroducesItself() {
    QVERIFY(startSession());
    mci::Session session = makeSession();
    QVERIFY(heardAfter(session, playTone));
    const QByteArray stream = ourStream();
    for (const char* property :
         {"application.name = \"Orvane Sound Modual\"", "application.id = \"" ORVANE_APP_ID "\"",
          "application.icon_name = \"" ORVANE_APP_ID "\"", "media.type = \"Audio\"",
          "media.category = \"Playback\"", "node.latency = \"256/48000\""})
        QVERIFY2(stream.contains(property), stream.constData());
    // A role would file its volume with the desktop's alert sounds.
    QVERIFY2(!stream.contains("media.role"), stream.constData());
}

// No pulse server at all: PipeWire is the desktop's sound when it has a sink.
void PipeWireTest::desktopWithoutPulseServerTakesPipeWireWithASink() {
    qputenv("PULSE_SERVER", QFile::encodeName(sessionFolder_->path()) + "/none");
    QCOMPARE(mci::detectDesktopOutput(), mci::OutputKind::Pulse);
    QVERIFY(startSession());
    qputenv("PULSE_SERVER", QFile::encodeName(sessionFolder_->path()) + "/none");
    QCOMPARE(mci::detectDesktopOutput(), mci::OutputKind::PipeWire);
    // Without its sinks (the pulse layer would make a stand-in for the last one) it is a
    // PipeWire for video only.
    for (const char* name : {"module-always-sink", "module-null-sink"})
        for (const QByteArray& line :
             session_->tool("pactl", {"list", "short", "modules"}).split('\n'))
            if (line.contains(name))
                session_->tool("pactl",
                               {"unload-module", QString::fromLatin1(line.split('\t').value(0))});
    QTRY_VERIFY_WITH_TIMEOUT(
        session_->tool("pactl", {"list", "short", "sinks"}).trimmed().isEmpty(), 5000);
    QCOMPARE(mci::detectDesktopOutput(), mci::OutputKind::Pulse);
}

void PipeWireTest::dataThreadRunsInRealTimeUnlessTurnedOff_data() {
    QTest::addColumn<bool>("realTime");
    QTest::newRow("by default") << true;
    QTest::newRow("ORVANE_NO_REALTIME=1") << false;
}

void PipeWireTest::dataThreadRunsInRealTimeUnlessTurnedOff() {
    QFETCH(bool, realTime);
    if (realTime && !realTimeGranted())
        QSKIP("this machine grants no thread real-time scheduling");
    if (!realTime)
        qputenv("ORVANE_NO_REALTIME", "1");
    const auto restore = qScopeGuard([] { qunsetenv("ORVANE_NO_REALTIME"); });
    QVERIFY(startSession());
    mci::Session session = makeSession();
    QVERIFY(heardAfter(session, playTone));
    QCOMPARE(realTimeThreads() > 0, realTime);
}

void PipeWireTest::programEndsWhilePlaying() {
    QVERIFY(startSession());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_DRIVE_C"), QString::fromStdString(driveC_.string()));
    environment.insert(QStringLiteral("ORVANE_MCI_TRACE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("ORVANE_AUDIO_OUTPUT"), QStringLiteral("pipewire"));
    program.setProcessEnvironment(environment);
    MonitorCapture capture(session_->address());
    QVERIFY(capture.start());
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mci_play_and_quit"),
                  {QString::fromLatin1(playLongTone)});
    QVERIFY(program.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(capture.heard(1000), 5000);
    QVERIFY(!ourStream().isEmpty());
    program.closeWriteChannel();
    // A hang detector, not a speed check: the process must end on its own.
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError().trimmed(),
             QByteArray("mci: ") + playLongTone + " -> 0");
}

void PipeWireTest::noDaemonNoWordFromPipeWire_data() {
    QTest::addColumn<QString>("output");
    QTest::newRow("the desktop's choice") << QString();
    QTest::newRow("ORVANE_AUDIO_OUTPUT=pipewire") << QStringLiteral("pipewire");
}

// No daemon runs, and PipeWire's daemon is not even installed (no client configuration):
// the play fails with the program's own line, and libpipewire is never asked.
void PipeWireTest::noDaemonNoWordFromPipeWire() {
    QFETCH(QString, output);
    const QString empty = sessionFolder_->path() + QStringLiteral("/empty");
    QVERIFY(QDir().mkpath(empty));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVANE_DRIVE_C"), QString::fromStdString(driveC_.string()));
    for (const char* name : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "PIPEWIRE_CONFIG_DIR"})
        environment.insert(QString::fromLatin1(name), empty);
    environment.insert(QStringLiteral("PULSE_SERVER"), empty + QStringLiteral("/none"));
    environment.remove(QStringLiteral("PIPEWIRE_REMOTE"));
    environment.remove(QStringLiteral("ORVANE_AUDIO_OUTPUT"));
    if (!output.isEmpty())
        environment.insert(QStringLiteral("ORVANE_AUDIO_OUTPUT"), output);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/mci_play_and_quit"),
                  {QString::fromLatin1(playTone)});
    QVERIFY(program.waitForStarted(5000));
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 1); // the play did not start
    const QList<QByteArray> lines = program.readAllStandardError().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().startsWith("orvane-sound-modual: "), lines.front().constData());
}

QTEST_GUILESS_MAIN(PipeWireTest)
#include "tst_mci_pipewire.moc"
