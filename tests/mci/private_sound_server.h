#pragma once
// A sound server of the test's own that speaks the pulse protocol, with a null sink "null".
#include <QByteArray>
#include <QString>
#include <QStringList>

class PrivateSoundServer {
public:
    virtual ~PrivateSoundServer() = default;
    // Starts the server and waits (with a deadline) until it answers. False, with the
    // server's own words in log(), when it does not come up.
    virtual bool start() = 0;
    // Ends the server at once, as a crash would.
    virtual void kill() = 0;
    // Stops the server without ending it (it answers nothing), and lets it go on.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // For PULSE_SERVER and --server=.
    virtual QByteArray address() const = 0;
    virtual QString log() const = 0;
    // A command-line tool's output, run against this server; empty on failure.
    virtual QByteArray tool(const QString& program, const QStringList& arguments) const = 0;
};
