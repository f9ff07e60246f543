#pragma once
// A PipeWire session of the test's own: a session bus, the PipeWire daemon, its session
// manager and its pulse layer, with a null sink "null", all under a temporary folder.
#include "mci/private_sound_server.h"

#include <array>
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

class PrivatePipeWireSession final : public PrivateSoundServer {
public:
    // Keeps its home, runtime folder and sockets under folder.
    explicit PrivatePipeWireSession(const QString& folder);
    // Ends every process it started.
    ~PrivatePipeWireSession() override;
    PrivatePipeWireSession(const PrivatePipeWireSession&) = delete;
    PrivatePipeWireSession& operator=(const PrivatePipeWireSession&) = delete;

    // Starts the daemons (the bus only once) and waits, with a deadline, until the pulse
    // layer answers and the null sink is the default.
    bool start() override;
    // Ends the PipeWire daemon at once, as a crash would; its session manager and pulse layer
    // go with it.
    void kill() override;
    // Stops the daemon and its pulse layer without ending them, and lets them go on.
    void pause() override;
    void resume() override;

    QByteArray address() const override;
    QString log() const override { return log_; }
    QByteArray tool(const QString& program, const QStringList& arguments) const override;

    // Where a PipeWire client finds the daemon (PIPEWIRE_RUNTIME_DIR).
    QString runtimeDir() const { return folder_ + QStringLiteral("/run"); }
    // Sets this process's environment so that its clients reach this session.
    void pointClientsHere() const;

private:
    enum Daemon { pipewire, wireplumber, pipewirePulse, daemonCount };
    bool startProcess(QProcess& process, const QString& program, const QStringList& arguments);
    void end(QProcess& process);

    QString folder_;
    QProcessEnvironment environment_;
    QString log_;
    QProcess bus_;
    std::array<QProcess, daemonCount> daemons_;
};
