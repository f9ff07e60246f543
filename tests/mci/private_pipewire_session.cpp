/*
 * Runs a private audio stack for tests: a session bus, pipewire, wireplumber and pipewire-pulse,
 * all given an environment whose home, runtime, config and state folders sit under one folder.
 * start brings them up in order, waiting for each socket, then makes a 48000 Hz stereo null sink
 * the default. pointClientsHere aims this process's own clients at it; pause, resume and kill let
 * a test freeze or lose the server, and the destructor resumes, then ends everything and collects
 * its output into the log.
 */
#include "mci/private_pipewire_session.h"

#include "mci/private_pulse_server.h"

#include <csignal>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace {
// Waits, with a deadline, until ready() holds.
template <typename Ready> bool waitFor(Ready ready, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (ready())
            return true;
        QThread::msleep(20);
    }
    // One last check after the deadline, so a condition that became true during the final sleep
    // still counts.
    return ready();
}
} // namespace

PrivatePipeWireSession::PrivatePipeWireSession(const QString& folder)
    : folder_(folder) {
    for (const char* sub : {"run", "home", "config", "state"})
        QDir(folder).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("HOME"), folder + QStringLiteral("/home"));
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    environment_.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), runtimeDir());
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    environment_.insert(QStringLiteral("XDG_STATE_HOME"), folder + QStringLiteral("/state"));
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                        QStringLiteral("unix:path=") + runtimeDir() + QStringLiteral("/bus"));
    // Pulse clients started with this environment connect to the socket address() names inside the
    // private runtime folder.
    environment_.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(address()));
    // Removed so no inherited setting sends clients to another server or display.
    environment_.remove(QStringLiteral("PIPEWIRE_REMOTE"));
    environment_.remove(QStringLiteral("DISPLAY"));
}

PrivatePipeWireSession::~PrivatePipeWireSession() {
    // Stopped daemons are continued first so they can act on terminate.
    resume();
    for (auto it = daemons_.rbegin(); it != daemons_.rend(); ++it)
        end(*it);
    end(bus_);
}

QByteArray PrivatePipeWireSession::address() const {
    return "unix:" + runtimeDir().toLocal8Bit() + "/pulse/native";
}

void PrivatePipeWireSession::pointClientsHere() const {
    for (const char* name : {"XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR", "PULSE_SERVER"})
        qputenv(name, environment_.value(QString::fromLatin1(name)).toLocal8Bit());
    qunsetenv("PIPEWIRE_REMOTE");
}

bool PrivatePipeWireSession::startProcess(QProcess& process, const QString& program,
                                          const QStringList& arguments) {
    // A process already running counts as started, so a second start makes no duplicates.
    if (process.state() != QProcess::NotRunning)
        return true;
    process.setProcessEnvironment(environment_);
    process.setProcessChannelMode(QProcess::MergedChannels);
    endWithParent(process);
    process.start(program, arguments);
    return process.waitForStarted(5000);
}

void PrivatePipeWireSession::end(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Five seconds for a graceful end, then a forced one; whatever the process printed, errors
    // merged in, goes to the log.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    log_ += QString::fromLocal8Bit(process.readAll());
}

bool PrivatePipeWireSession::start() {
    const QString bus = runtimeDir() + QStringLiteral("/bus");
    if (!startProcess(bus_, QStringLiteral("dbus-daemon"),
                      {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus}) ||
        !waitFor([&] { return QFile::exists(bus); }, 5000))
        return false;
    const QString socket = runtimeDir() + QStringLiteral("/pipewire-0");
    // A socket or lock left by an earlier run would let the wait below succeed before the new
    // daemon listens.
    QFile::remove(socket);
    QFile::remove(socket + QStringLiteral(".lock"));
    if (!startProcess(daemons_[pipewire], QStringLiteral("pipewire"), {}) ||
        !waitFor([&] { return QFile::exists(socket); }, 10000))
        return false;
    if (!startProcess(daemons_[wireplumber], QStringLiteral("wireplumber"), {}) ||
        !startProcess(daemons_[pipewirePulse], QStringLiteral("pipewire-pulse"), {}))
        return false;
    // tool returns empty output on failure or timeout, so this waits until pactl info succeeds
    // through pipewire-pulse.
    const bool answers = waitFor(
        [&] { return !tool(QStringLiteral("pactl"), {QStringLiteral("info")}).isEmpty(); }, 15000);
    const bool sinkMade =
        answers && !tool(QStringLiteral("pactl"), {"load-module", "module-null-sink",
                                                   "sink_name=null", "rate=48000", "channels=2"})
                        .isEmpty();
    // The default is set again before each check, until info reports null as the default sink or
    // ten seconds pass.
    const bool isDefault =
        sinkMade && waitFor(
                        [&] {
                            tool(QStringLiteral("pactl"), {"set-default-sink", "null"});
                            return tool(QStringLiteral("pactl"), {QStringLiteral("info")})
                                .contains("Default Sink: null");
                        },
                        10000);
    if (isDefault)
        return true;
    // On failure the daemons' output so far is kept in the log.
    for (QProcess& daemon : daemons_)
        log_ += QString::fromLocal8Bit(daemon.readAll());
    return false;
}

void PrivatePipeWireSession::kill() {
    resume();
    // Killed rather than terminated, so pipewire gets no chance to end cleanly.
    daemons_[pipewire].kill();
    daemons_[pipewire].waitForFinished(5000);
    // The others notice the daemon is gone and end; those that do not are ended.
    end(daemons_[pipewirePulse]);
    end(daemons_[wireplumber]);
}

void PrivatePipeWireSession::pause() {
    // SIGSTOP freezes only these two servers without ending them; wireplumber and the bus keep
    // running.
    for (Daemon daemon : {pipewire, pipewirePulse})
        if (daemons_[daemon].state() == QProcess::Running)
            ::kill(pid_t(daemons_[daemon].processId()), SIGSTOP);
}

void PrivatePipeWireSession::resume() {
    for (Daemon daemon : {pipewire, pipewirePulse})
        if (daemons_[daemon].state() == QProcess::Running)
            ::kill(pid_t(daemons_[daemon].processId()), SIGCONT);
}

QByteArray PrivatePipeWireSession::tool(const QString& program,
                                        const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(environment_);
    process.start(program, arguments);
    // A tool that runs past five seconds or exits nonzero yields an empty array, which the callers
    // read as failure.
    if (!process.waitForFinished(5000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return process.readAllStandardOutput();
}
