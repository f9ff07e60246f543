#pragma once
// A PulseAudio server of the test's own, with one null sink, on a socket in a temporary folder.
#include "mci/private_sound_server.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Makes a child of a test end with the test, however the test ends (crash, timeout, kill).
void endWithParent(QProcess& child);

class PrivatePulseServer final : public PrivateSoundServer {
public:
    // Keeps its home, runtime folder and socket under folder.
    explicit PrivatePulseServer(const QString& folder);
    ~PrivatePulseServer() override;
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // Starts the server and waits (with a deadline) until it answers. False, with the
    // server's own words in log(), when it does not come up. extraModules: more -L arguments.
    bool start(const QStringList& extraModules);
    bool start() override { return start({}); }
    // Ends the server at once, as a crash would.
    void kill() override;
    // Stops the server without ending it (it answers nothing), and lets it go on.
    void pause() override;
    void resume() override;

    // For PULSE_SERVER and --server=.
    QByteArray address() const override { return "unix:" + socket_.toLocal8Bit(); }
    QString log() const override { return log_; }
    // A command-line tool's output, run against this server; empty on failure.
    QByteArray tool(const QString& program, const QStringList& arguments) const override;

private:
    QString folder_;
    QString socket_;
    QString log_;
    QProcess server_;
};

// Records the null sink's monitor as 48 kHz float stereo.
class MonitorCapture {
public:
    explicit MonitorCapture(const QByteArray& serverAddress);
    ~MonitorCapture();
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    bool start();
    // Reads what has arrived; true once a tone of the given frequency has been heard.
    bool heard(double frequency);
    // Reads what has arrived; true once both tones have been heard in the same 20 ms.
    bool heardTogether(double first, double second);
    // Reads what has arrived; true when the last 200 ms of it are silent.
    bool quiet();

private:
    QByteArray address_;
    QProcess recorder_;
    QByteArray data_;
};
