#pragma once
// The real program on the test's X server, driven the way a user drives it: clicks and keys
// through xdotool, its multimedia trace read from its stderr, its size read from /proc.
#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QString>

class ProgramUnderTest {
public:
    struct Setup {
        QString driveC;
        QByteArray pulseServer;
        QString home;                      // HOME and XDG_RUNTIME_DIR live below it
        qint64 addressSpaceLimitBytes = 0; // 0: no limit
    };

    explicit ProgramUnderTest(const Setup& setup);
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // Starts the program and waits for its window; false (with why()) when none appears.
    bool start();
    // Starts the program and shows the Main Sounds panel, whose buttons click() presses.
    bool startOnMainSounds();
    bool alive() const { return process_.state() != QProcess::NotRunning; }
    QString why() const { return why_; }

    // Presses the button at a place on the Main Sounds panel (client coordinates).
    void click(QPoint place, int times = 1);
    // Plays traced so far for a file name (as "mci: Play c:\brivo-fx\<name> -> <status>").
    QList<int> statusesOf(const QString& fileName);
    // Waits up to the deadline for the count-th play of a file to be traced; its status, or
    // -1 when it never came.
    int waitForPlay(const QString& fileName, int count, int deadlineMs = 5000);

    // The window follows a panel switch (Ctrl+B there, Ctrl+M back) within the deadline:
    // the program's own event loop answers, not only the X server.
    bool answers(int deadlineMs = 2000);
    // Ctrl+Q; true when the process has ended within the deadline.
    bool quits(int deadlineMs);

    // From /proc: resident kilobytes, open descriptors, threads.
    qint64 residentKb() const;
    int openFiles() const;
    int threads() const;
    QByteArray stderrText();

private:
    // How long a start may take before it counts as a program that shows no window.
    static constexpr int windowDeadlineMs = 180000;

    bool startOnce();
    bool key(const char* keys, const QString& title, int deadlineMs);
    QString procStatus(const char* field) const;

    Setup setup_;
    QProcess process_;
    QString window_;
    QByteArray stderr_;
    QString why_;
};

// Runs a short command-line tool; its standard output, empty on failure.
QByteArray runTool(const QString& program, const QStringList& arguments, int deadlineMs = 10000);
