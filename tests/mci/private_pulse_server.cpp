/*
 * Runs a private PulseAudio server as a child process and records its null sink's monitor so tests
 * can check what was played. The server and every tool run against it share one environment that
 * puts the home, runtime and config folders under the given folder. The server listens on a unix
 * socket in that folder, and start() polls `pactl info` until the server answers. Children are
 * tied to the test process by a parent-death signal, so they die with it. MonitorCapture runs
 * parec on null.monitor and keeps appending its raw float stereo output to one buffer. heard and
 * heardTogether scan that whole buffer from its start, so a tone found once stays found, while
 * quiet looks only at its tail.
 */
#include "mci/private_pulse_server.h"

#include <cmath>
#include <csignal>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QtTest>
#include <sys/prctl.h>

namespace {
// Used for both the server and each tool, so they resolve the same runtime and config folders
// under folder.
QProcessEnvironment serverEnvironment(const QString& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/run"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    // Keeps a PULSE_SERVER inherited from the caller's environment from reaching the server or the
    // tools.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    // No desktop bus: with none named, a client on an X display launches a bus daemon of
    // its own that outlives the test.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return environment;
}
} // namespace

// The modifier runs in the forked child before exec, so the death signal applies to the program
// itself; SIGKILL cannot be caught, so the child cannot ignore it.
void endWithParent(QProcess& child) {
    child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

PrivatePulseServer::PrivatePulseServer(const QString& folder)
    : folder_(folder)
    , socket_(folder + QStringLiteral("/native")) {
    // Creates the run and config folders that serverEnvironment points XDG_RUNTIME_DIR and
    // XDG_CONFIG_HOME at; the socket itself lives directly in folder.
    QDir(folder).mkpath(QStringLiteral("run"));
    QDir(folder).mkpath(QStringLiteral("config"));
    // Restricts the runtime folder to its owner (mode 0700).
    QFile::setPermissions(folder + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

PrivatePulseServer::~PrivatePulseServer() {
    // A paused server is continued first, because a stopped process does not act on SIGTERM until
    // it runs again. If it has not exited after 5 s, it is killed.
    if (server_.state() != QProcess::NotRunning) {
        resume();
        server_.terminate();
        if (!server_.waitForFinished(5000))
            kill();
    }
}

bool PrivatePulseServer::start(const QStringList& extraModules) {
    // Environment and death signal must be set before start(), since both take effect when the
    // child is created.
    server_.setProcessEnvironment(serverEnvironment(folder_));
    endWithParent(server_);
    // The null sink runs at 48 kHz stereo, matching what MonitorCapture records. auth-anonymous
    // lets tools connect without a cookie.
    QStringList arguments = {"-n",
                             "--system=false",
                             "--exit-idle-time=-1",
                             "--daemonize=no",
                             "--disallow-exit",
                             "--use-pid-file=false",
                             "--disable-shm=true",
                             "-L",
                             "module-null-sink sink_name=null rate=48000 channels=2",
                             "-L",
                             "module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
    // Each extra module becomes its own "-L module" pair, loaded after the two fixed ones.
    for (const QString& module : extraModules)
        arguments << QStringLiteral("-L") << module;
    // Merges stderr into stdout, so the log read on failure holds everything the server printed.
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // -n: no default configuration; the server runs as root only when told it is not a
    // system-wide one.
    server_.start(QStringLiteral("pulseaudio"), arguments);
    if (!server_.waitForStarted(5000))
        return false;
    // Polls for up to 15 s. It stops early if the server exits, and succeeds once the socket file
    // exists and `pactl info` prints something, i.e. exits 0 within its own 5 s.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (server_.state() == QProcess::NotRunning)
            break;
        if (QFile::exists(socket_) && !tool(QStringLiteral("pactl"), {"info"}).isEmpty())
            return true;
        // Serves as a 20 ms pause between polls that returns sooner when the server prints
        // something.
        server_.waitForReadyRead(20);
    }
    // Only the failure path fills the log, with everything the server has written so far.
    log_ = QString::fromLocal8Bit(server_.readAll());
    return false;
}

void PrivatePulseServer::kill() {
    // SIGKILL gives the server no chance to clean up, like a crash; the wait reaps it so state()
    // reads NotRunning afterwards.
    server_.kill();
    server_.waitForFinished(5000);
}

void PrivatePulseServer::pause() {
    ::kill(pid_t(server_.processId()), SIGSTOP);
}

void PrivatePulseServer::resume() {
    ::kill(pid_t(server_.processId()), SIGCONT);
}

// Passes --server= before the caller's arguments. The result is empty when the tool does not
// finish within 5 s or exits nonzero; only stdout is returned.
QByteArray PrivatePulseServer::tool(const QString& program, const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(serverEnvironment(folder_));
    process.start(program,
                  QStringList{"--server=" + QString::fromLocal8Bit(address())} + arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

MonitorCapture::MonitorCapture(const QByteArray& serverAddress)
    : address_(serverAddress) {}

MonitorCapture::~MonitorCapture() {
    recorder_.kill();
    recorder_.waitForFinished(5000);
}

bool MonitorCapture::start() {
    endWithParent(recorder_);
    // Records the null sink's monitor as raw interleaved 32-bit little-endian floats, 2 channels
    // at 48 kHz. The 10 ms latency keeps data arriving in small pieces.
    recorder_.start(QStringLiteral("parec"),
                    {"--server=" + QString::fromLocal8Bit(address_), "--device=null.monitor",
                     "--raw", "--format=float32le", "--rate=48000", "--channels=2",
                     "--latency-msec=10"});
    return recorder_.waitForStarted(5000);
}

// Needs a full window before it can say quiet. 2 × 9600 samples = 9600 stereo frames = 200 ms at
// 48 kHz. Any sample in it whose magnitude exceeds 0.01 means not quiet.
bool MonitorCapture::quiet() {
    recorder_.waitForReadyRead(20);
    data_ += recorder_.readAllStandardOutput();
    const auto* samples = reinterpret_cast<const float*>(data_.constData());
    // Trailing bytes that do not fill a float are ignored until more data arrives.
    const std::size_t count = std::size_t(data_.size()) / sizeof(float);
    const std::size_t window = 2 * 9600;
    if (count < window)
        return false;
    for (std::size_t i = count - window; i < count; ++i)
        if (std::abs(samples[i]) > 0.01f)
            return false;
    return true;
}

bool MonitorCapture::heard(double frequency) {
    recorder_.waitForReadyRead(20);
    data_ += recorder_.readAllStandardOutput();
    const auto* samples = reinterpret_cast<const float*>(data_.constData());
    // Only the left channel is examined, as sample 2·i of each frame.
    const std::size_t frames = std::size_t(data_.size()) / (2 * sizeof(float));
    // A 20 ms window, loud enough, whose zero crossings match the frequency.
    const std::size_t window = 960;
    // A sine crosses zero twice per cycle. At 440 Hz, 2 × 440 × 0.02 = 17.6, so windows with 15 to
    // 20 crossings pass.
    const double expectedCrossings = 2 * frequency * 0.02;
    // Windows of 960 frames (20 ms) advance by 480, so each half-overlaps the next. The scan
    // covers everything recorded since start().
    for (std::size_t start = 0; start + window <= frames; start += window / 2) {
        double energy = 0;
        int crossings = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            const float left = samples[2 * i];
            energy += double(left) * left;
            if (i > start && (left >= 0) != (samples[2 * (i - 1)] >= 0))
                ++crossings;
        }
        // Requires an RMS above 0.2 and a crossing count within 3 of the expected one.
        if (std::sqrt(energy / window) > 0.2 && std::abs(crossings - expectedCrossings) <= 3)
            return true;
    }
    return false;
}

namespace {
// The level of one frequency in a stretch of the left channel (Goertzel), as a sine's peak.
double levelAt(const float* stereo, std::size_t frames, double frequency) {
    // Goertzel recurrence at 48 kHz; previous and beforeThat hold the last two filter states.
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / 48000.0);
    double previous = 0;
    double beforeThat = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double current = stereo[2 * i] + coefficient * previous - beforeThat;
        beforeThat = previous;
        previous = current;
    }
    // Squared magnitude of the frequency's component. std::max guards against a slightly negative
    // value from rounding.
    const double power =
        previous * previous + beforeThat * beforeThat - coefficient * previous * beforeThat;
    // For a sine of peak A that fits the window exactly (e.g. 1000 Hz over 960 frames is 20
    // cycles), the magnitude is A·N/2, so 2·√power/N gives A back.
    return 2 * std::sqrt(std::max(power, 0.0)) / double(frames);
}
} // namespace

bool MonitorCapture::heardTogether(double first, double second) {
    recorder_.waitForReadyRead(20);
    data_ += recorder_.readAllStandardOutput();
    const auto* samples = reinterpret_cast<const float*>(data_.constData());
    const std::size_t frames = std::size_t(data_.size()) / (2 * sizeof(float));
    const std::size_t window = 960;
    // Same half-overlapping 20 ms windows as heard. Each tone must reach a level of 0.1 in the
    // same window, so both must sound at once rather than one after the other.
    for (std::size_t start = 0; start + window <= frames; start += window / 2)
        if (levelAt(samples + 2 * start, window, first) > 0.1 &&
            levelAt(samples + 2 * start, window, second) > 0.1)
            return true;
    return false;
}
