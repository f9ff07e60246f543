// The program's own volume in the desktop's mixer: the sound server keeps it for this program
// alone, not with the desktop's alert sounds. Each row is a private sound server that
// remembers stream volumes as a desktop's does.
#include "mci/private_pulse_server.h"
#include "mci/wav_fixtures.h"
#include "platform/audio/pulse_output.h"
#include "platform/mci/session.h"

#include <csignal>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace fs = std::filesystem;

namespace {
// The long tone that initTestCase writes under the drive_c folder; it is three seconds long, so
// our stream is still listed while the tests read and change its volume.
const char* const playLongTone = "Play c:\\brivo-fx\\long1k.wav";
// findInput picks the program's stream by looking for this exact property line, as pactl prints
// it, in each sink-input block; if the text differs in any way, every lookup returns index -1.
const QByteArray ourStream = "application.name = \"Orvane Sound Modual\"";
// The property that paplay's --property=media.role=event gives the alert streams in
// alertVolumeDoesNotReachUs, as pactl prints it.
const QByteArray alertStream = "media.role = \"event\"";

// A private PipeWire session with its pulse layer, its session manager (which remembers
// stream volumes) and a null sink, on a runtime folder of its own.
class PrivatePipeWire {
public:
    // Creates run and home inside the folder; run is made owner-only because it becomes
    // XDG_RUNTIME_DIR, which is expected to be private to its owner.
    explicit PrivatePipeWire(const QString& folder)
        : folder_(folder) {
        QDir(folder).mkpath(QStringLiteral("run"));
        QDir(folder).mkpath(QStringLiteral("home"));
        QFile::setPermissions(folder + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Stops the daemons in the reverse of their start order, so the pulse layer and session
    // manager end before pipewire and the bus; each gets 5 s after terminate before it is killed.
    ~PrivatePipeWire() {
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
            (*it)->terminate();
            if (!(*it)->waitForFinished(5000)) {
                (*it)->kill();
                (*it)->waitForFinished(5000);
            }
        }
    }
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

    // Starts the bus, pipewire, wireplumber and pipewire-pulse in that order, waiting for each
    // socket, and then for pactl to answer; any failure returns false, and the processes already
    // started are left for the destructor to stop.
    bool start() {
        if (!run(QStringLiteral("dbus-daemon"),
                 {"--session", "--nofork", "--address=unix:path=" + folder_ + "/run/bus"}) ||
            !waitFor([&] { return QFile::exists(folder_ + "/run/bus"); }) ||
            !run(QStringLiteral("pipewire"), {}) ||
            !waitFor([&] { return QFile::exists(folder_ + "/run/pipewire-0"); }) ||
            !run(QStringLiteral("wireplumber"), {}) || !run(QStringLiteral("pipewire-pulse"), {}) ||
            !waitFor([&] { return !tool(QStringLiteral("pactl"), {"info"}).isEmpty(); }))
            return false;
        // The results of these two calls are not checked; the final waitFor only succeeds once
        // pactl info names the null sink, which happens after both have taken effect.
        tool(QStringLiteral("pactl"), {"load-module", "module-null-sink", "sink_name=null"});
        tool(QStringLiteral("pactl"), {"set-default-sink", "null"});
        return waitFor([&] { return tool(QStringLiteral("pactl"), {"info"}).contains("null"); });
    }
    // The native socket of the pulse layer under run/pulse; startServer exports it as
    // PULSE_SERVER, and tool passes it with --server.
    QByteArray address() const { return "unix:" + (folder_ + "/run/pulse/native").toLocal8Bit(); }
    QString log() const { return QStringLiteral("a PipeWire session did not come up"); }
    // Prepends --server to the arguments; a timeout after 5 s or a nonzero exit gives an empty
    // result, which start reads as "not ready yet" and findInput as "no streams".
    QByteArray tool(const QString& program, const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program,
                      QStringList{"--server=" + QString::fromLocal8Bit(address())} + arguments);
        if (!process.waitForFinished(5000) || process.exitCode() != 0)
            return {};
        return process.readAllStandardOutput();
    }

private:
    // HOME and the XDG folders point into the private folder, so the daemons keep their state,
    // including remembered stream volumes, per server. PULSE_SERVER is removed because startServer
    // sets it in this process, and the next row would otherwise inherit the previous server's
    // address.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder_ + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_ + QStringLiteral("/run"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_ + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), folder_ + QStringLiteral("/home"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + folder_ + QStringLiteral("/run/bus"));
        environment.remove(QStringLiteral("PULSE_SERVER"));
        return environment;
    }
    // The process is stored before it starts, so even one that fails to start is cleaned up by the
    // destructor. True only means it started within 5 s, not that it is ready; start waits for
    // that separately.
    bool run(const QString& program, const QStringList& arguments) {
        auto& process = processes_.emplace_back(std::make_unique<QProcess>());
        process->setProcessEnvironment(environment());
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(QProcess::nullDevice());
        endWithParent(*process);
        process->start(program, arguments);
        return process->waitForStarted(5000);
    }
    // Polls every 20 ms for up to 15 s, so ready() is checked about 750 times before giving up.
    template <typename Ready> static bool waitFor(Ready ready) {
        const QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            if (ready())
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    QString folder_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

// Either kind of private server, behind one face.
class Server {
public:
    // Any kind other than "pipewire" gives a PulseAudio server; exactly one pointer is set, and
    // every method picks its branch by pipeWire_.
    Server(const QString& kind, const QString& folder) {
        if (kind == QLatin1String("pipewire"))
            pipeWire_ = std::make_unique<PrivatePipeWire>(folder);
        else
            pulse_ = std::make_unique<PrivatePulseServer>(folder);
    }
    // PulseAudio is given module-stream-restore so that it remembers stream volumes; on PipeWire,
    // wireplumber does that remembering.
    bool start() {
        return pipeWire_ ? pipeWire_->start()
                         : pulse_->start({QStringLiteral("module-stream-restore")});
    }
    QByteArray address() const { return pipeWire_ ? pipeWire_->address() : pulse_->address(); }
    QString log() const { return pipeWire_ ? pipeWire_->log() : pulse_->log(); }
    QByteArray tool(const QString& program, const QStringList& arguments) const {
        return pipeWire_ ? pipeWire_->tool(program, arguments) : pulse_->tool(program, arguments);
    }

private:
    std::unique_ptr<PrivatePulseServer> pulse_;
    std::unique_ptr<PrivatePipeWire> pipeWire_;
};

// -1 in a field means it was not found; findInput returns both fields at -1 when no block matches.
struct Input {
    int index = -1;
    int percent = -1;
};

// The first playing stream whose properties contain match: its index and its volume.
Input findInput(const Server& server, const QByteArray& match) {
    // pactl prints each stream as "Sink Input #N" followed by its properties, so splitting on '#'
    // makes the first line of each block the index. For example, "42\n..." gives 42.
    const QByteArray inputs = server.tool(QStringLiteral("pactl"), {"list", "sink-inputs"});
    for (const QByteArray& block : inputs.split('#')) {
        if (!block.contains(match))
            continue;
        // The lazy prefix stops at the first number followed by %. For "Volume: front-left: 22938
        // /  35% / ...", 22938 has no % after it, so 35 is captured: the first channel's percent.
        static const QRegularExpression volume(QStringLiteral("Volume: [^\\n]*?(\\d+)%"));
        const QRegularExpressionMatch found = volume.match(QString::fromUtf8(block));
        if (found.hasMatch())
            return {block.left(block.indexOf('\n')).trimmed().toInt(), found.captured(1).toInt()};
    }
    return {};
}
} // namespace

class VolumeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void alertVolumeDoesNotReachUs_data() { servers(); }
    void alertVolumeDoesNotReachUs();
    void ourVolumeComesBack_data() { servers(); }
    void ourVolumeComesBack();

private:
    // Each test runs twice, once against each kind of server, with the kind read through QFETCH.
    static void servers() {
        QTest::addColumn<QString>("server");
        QTest::newRow("PulseAudio") << QStringLiteral("pulseaudio");
        QTest::newRow("PipeWire") << QStringLiteral("pipewire");
    }
    bool startServer(const QString& kind);
    mci::Session makeSession() {
        return mci::Session(std::make_unique<mci::PulseOutput>(), [this] { return driveC_; });
    }
    // Plays our long tone and waits for our stream to show up; its state then.
    Input playOurs(mci::Session& session);

    QTemporaryDir root_;
    fs::path driveC_;
    QString longTone_;
    std::unique_ptr<QTemporaryDir> serverFolder_;
    std::unique_ptr<Server> server_;
};

// The tone is 3 s of a 1 kHz sine at half amplitude, sampled at 48000 Hz. Each sample is pushed
// twice as two interleaved channels, which gives 144000 frames and 288000 floats.
void VolumeTest::initTestCase() {
    QVERIFY(root_.isValid());
    const QDir dir(root_.path());
    QVERIFY(dir.mkpath(QStringLiteral("drive_c/brivo-fx")));
    driveC_ = fs::path(QFile::encodeName(dir.filePath(QStringLiteral("drive_c"))).toStdString());
    std::vector<float> longTone;
    for (int i = 0; i < 48000 * 3; ++i) {
        const float sample = 0.5f * float(std::sin(2 * 3.14159265358979 * 1000 * i / 48000.0));
        longTone.insert(longTone.end(), {sample, sample});
    }
    longTone_ = dir.filePath(QStringLiteral("drive_c/brivo-fx/long1k.wav"));
    QVERIFY(fixtures::writeSamples(longTone_, longTone));
}

// Each row gets a new folder and a new server, so volumes remembered in one row cannot carry over
// to the next.
bool VolumeTest::startServer(const QString& kind) {
    serverFolder_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<Server>(kind, serverFolder_->path());
    if (!server_->start()) {
        qWarning().noquote() << server_->log();
        return false;
    }
    // Sets PULSE_SERVER in this process, so that pulse clients created afterwards, such as the
    // session's output, use the private server.
    qputenv("PULSE_SERVER", server_->address());
    return true;
}

// Waits up to 8 s in all; each play is followed by up to 1 s of polling every 20 ms. If our stream
// never appears, the returned index stays -1.
Input VolumeTest::playOurs(mci::Session& session) {
    Input ours;
    const QDeadlineTimer deadline(8000);
    // The first play may come while the output still connects; it is made again until heard.
    while (ours.index < 0 && !deadline.hasExpired()) {
        session.execute(playLongTone);
        const QDeadlineTimer wait(1000);
        while (ours.index < 0 && !wait.hasExpired()) {
            ours = findInput(*server_, ourStream);
            QThread::msleep(20);
        }
    }
    return ours;
}

// The user turns the desktop's alert sounds down; our stream is not one of them.
void VolumeTest::alertVolumeDoesNotReachUs() {
    QFETCH(QString, server);
    QVERIFY(startServer(server));
    auto playAlert = [&](QProcess& alert) {
        endWithParent(alert);
        alert.start(QStringLiteral("paplay"),
                    {"--server=" + QString::fromLocal8Bit(server_->address()),
                     "--property=media.role=event", longTone_});
        QVERIFY(alert.waitForStarted(5000));
    };
    {
        QProcess alert;
        playAlert(alert);
        Input input;
        // The assignment inside the macro keeps the stream's index, which set-sink-input-volume
        // needs.
        QTRY_VERIFY_WITH_TIMEOUT((input = findInput(*server_, alertStream)).index >= 0, 5000);
        server_->tool(QStringLiteral("pactl"),
                      {"set-sink-input-volume", QString::number(input.index), "20%"});
        QTRY_COMPARE_WITH_TIMEOUT(findInput(*server_, alertStream).percent, 20, 5000);
        // The alert is killed instead of waiting for it, because the tone lasts 3 s.
        alert.kill();
        alert.waitForFinished(5000);
    }
    {
        // The server does remember it for the next alert sound.
        QProcess alert;
        // A new alert stream starting at 20% shows that the server restores the volume by role;
        // without this, a 100% result for our stream below would prove nothing.
        playAlert(alert);
        QTRY_COMPARE_WITH_TIMEOUT(findInput(*server_, alertStream).percent, 20, 5000);
        alert.kill();
        alert.waitForFinished(5000);
    }
    mci::Session session = makeSession();
    QVERIFY(playOurs(session).index >= 0);
    // A stream just made may show no volume for a moment; whatever the server restores is in
    // place within a moment after that.
    QTRY_VERIFY_WITH_TIMEOUT(findInput(*server_, ourStream).percent > 0, 5000);
    // Our stream's volume must stay at 100 for a full second, checked every 50 ms, so a restore
    // that lands late would still fail the test.
    const QDeadlineTimer settle(1000);
    while (!settle.hasExpired()) {
        QCOMPARE(findInput(*server_, ourStream).percent, 100);
        QThread::msleep(50);
    }
}

// The user gives the program a volume of its own; the program's next start finds it again.
void VolumeTest::ourVolumeComesBack() {
    QFETCH(QString, server);
    QVERIFY(startServer(server));
    {
        mci::Session session = makeSession();
        const Input ours = playOurs(session);
        QVERIFY(ours.index >= 0);
        // Waits for the stream's first volume to settle at 100 before changing it, since a stream
        // just made may not show a volume yet.
        QTRY_COMPARE_WITH_TIMEOUT(findInput(*server_, ourStream).percent, 100, 5000);
        server_->tool(QStringLiteral("pactl"),
                      {"set-sink-input-volume", QString::number(ours.index), "35%"});
        QTRY_COMPARE_WITH_TIMEOUT(findInput(*server_, ourStream).percent, 35, 5000);
    }
    // The session's scope has ended; waiting until the old stream is gone means the lookups below
    // can only find the new session's stream.
    QTRY_COMPARE_WITH_TIMEOUT(findInput(*server_, ourStream).index, -1, 5000);
    mci::Session next = makeSession();
    QVERIFY(playOurs(next).index >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(findInput(*server_, ourStream).percent, 35, 5000);
}

QTEST_GUILESS_MAIN(VolumeTest)
#include "tst_mci_volume.moc"
