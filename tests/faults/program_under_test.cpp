/*
 * Runs the binary named by ORVANE_BIN under a private HOME, with its sound server address and
 * trace switch in the environment. It finds the binary's window with xdotool and drives it with
 * keys and clicks. stderr accumulates in stderr_ and is parsed for play statuses, while /proc
 * supplies memory, thread and descriptor counts. start() or startOnMainSounds() must succeed
 * first: key, click and quits need window_, and the /proc readers need a live process id. Every
 * external tool goes through runTool with a deadline.
 */
#include "faults/program_under_test.h"

#include "mci/private_pulse_server.h"

#include <csignal>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {
// Serves both as the prefix of xdotool's window-name search and as the start of every expected
// title.
const char* const title = "Orvane Sound Modual";

// For example, titled("Main Sounds") gives "Orvane Sound Modual - [Main Sounds]".
QString titled(const char* panel) {
    return QStringLiteral("%1 - [%2]").arg(QLatin1String(title), QLatin1String(panel));
}
} // namespace

// On timeout the tool is killed, given a second to be reaped, and an empty result returned. A
// non-zero exit also returns empty, so callers cannot tell a failure from empty output.
QByteArray runTool(const QString& program, const QStringList& arguments, int deadlineMs) {
    QProcess tool;
    endWithParent(tool);
    tool.start(program, arguments);
    if (!tool.waitForFinished(deadlineMs)) {
        tool.kill();
        tool.waitForFinished(1000);
        return {};
    }
    return tool.exitCode() == 0 ? tool.readAllStandardOutput() : QByteArray();
}

ProgramUnderTest::ProgramUnderTest(const Setup& setup)
    : setup_(setup) {}

// A process still running is killed and waited for, up to 5 s, before the QProcess goes away.
ProgramUnderTest::~ProgramUnderTest() {
    if (alive()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool ProgramUnderTest::start() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform chosen for the test itself is not passed on to the program.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // No desktop bus: with none named, a client on an X display launches a bus daemon of
    // its own that outlives the test.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    environment.insert(QStringLiteral("HOME"), setup_.home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), setup_.home + QStringLiteral("/run"));
    environment.insert(QStringLiteral("ORVANE_DRIVE_C"), setup_.driveC);
    // statusesOf reads the "mci: Play" lines this trace prints on stderr.
    environment.insert(QStringLiteral("ORVANE_MCI_TRACE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(setup_.pulseServer));
    QDir(setup_.home).mkpath(QStringLiteral("run"));
    // The runtime directory is made readable, writable and searchable by its owner only.
    QFile::setPermissions(setup_.home + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    process_.setProcessEnvironment(environment);
    // A limit of 0 or below means no limit; otherwise it becomes both the soft and the hard
    // RLIMIT_AS.
    const rlim_t limit =
        setup_.addressSpaceLimitBytes > 0 ? rlim_t(setup_.addressSpaceLimitBytes) : RLIM_INFINITY;
    // Runs in the child before exec: the child gets SIGKILL when the test process dies, and the
    // address-space limit applies to the program alone.
    process_.setChildProcessModifier([limit] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const rlimit space{limit, limit};
        ::setrlimit(RLIMIT_AS, &space);
    });
    // The test's X server has been seen to turn a connection away now and then on Debian 13
    // (with its socket still there and other clients served): a program that could not even
    // reach the display is started again, and what the server says is reported.
    for (int attempt = 1;; ++attempt) {
        if (startOnce())
            return true;
        // A retry happens only when the program has already ended and its stderr names the display
        // failure, and at most 3 attempts are made.
        if (attempt == 3 || alive() || !stderrText().contains("could not connect to display"))
            return false;
        qWarning().noquote() << "the X server turned the program away; xdpyinfo says:"
                             << runTool(QStringLiteral("xdpyinfo"), {}).left(200);
        // Without this, the next attempt would still see the old message, and statusesOf would
        // read the failed run's output.
        stderr_.clear();
    }
}

bool ProgramUnderTest::startOnce() {
    process_.start(QString::fromLocal8Bit(qgetenv("ORVANE_BIN")), {});
    if (!process_.waitForStarted(5000)) {
        why_ = QStringLiteral("did not start: ") + process_.errorString();
        return false;
    }
    // Until the window shows or the program ends: a busy machine can hold a start-up up for
    // many seconds, and only a program that never shows a window is at fault.
    const QDeadlineTimer deadline(windowDeadlineMs);
    // Polls for a visible window of this process id whose name starts with the title; the first
    // line of xdotool's output is the window id.
    while (window_.isEmpty() && alive() && !deadline.hasExpired()) {
        const QByteArray found =
            runTool(QStringLiteral("xdotool"),
                    {"search", "--onlyvisible", "--pid", QString::number(process_.processId()),
                     "--name", QStringLiteral("^") + title});
        window_ = QString::fromLatin1(found.split('\n').value(0)).trimmed();
        if (window_.isEmpty())
            process_.waitForFinished(100); // polling interval, not a wait for an outcome
    }
    if (window_.isEmpty()) {
        // For example, "no window (still running after 180 s); stderr: ...", since 180000 / 1000 =
        // 180.
        why_ =
            QStringLiteral("no window (%1); stderr: ")
                .arg(alive()
                         ? QStringLiteral("still running after %1 s").arg(windowDeadlineMs / 1000)
                         : QStringLiteral("the program ended")) +
            QString::fromLocal8Bit(stderrText());
        return false;
    }
    return true;
}

bool ProgramUnderTest::startOnMainSounds() {
    if (!start())
        return false;
    // Ctrl+M must turn the title into Main Sounds within 10 s, because click() coordinates are for
    // that panel.
    if (!key("ctrl+m", titled("Main Sounds"), 10000)) {
        why_ = QStringLiteral("Ctrl+M did not show the Main Sounds panel");
        return false;
    }
    return true;
}

// The window is focused synchronously before the keys are sent, so they reach it, and
// --clearmodifiers keeps held modifiers out. The title is then polled every 20 ms. The do-while
// checks at least once and stops early when the program has ended.
bool ProgramUnderTest::key(const char* keys, const QString& wanted, int deadlineMs) {
    runTool(QStringLiteral("xdotool"), {"windowfocus", "--sync", window_});
    runTool(QStringLiteral("xdotool"), {"key", "--clearmodifiers", QString::fromLatin1(keys)});
    const QDeadlineTimer deadline(deadlineMs);
    do {
        const QByteArray name = runTool(QStringLiteral("xdotool"), {"getwindowname", window_});
        if (QString::fromUtf8(name).trimmed() == wanted)
            return true;
        QThread::msleep(20); // polling interval, not a wait for an outcome
    } while (!deadline.hasExpired() && alive());
    return false;
}

// The title must change twice, and && skips Ctrl+M when Ctrl+B fails. On success, the program is
// left on Main Sounds, where click coordinates still apply.
bool ProgramUnderTest::answers(int deadlineMs) {
    return alive() && key("ctrl+b", titled("Battle Sounds"), deadlineMs) &&
           key("ctrl+m", titled("Main Sounds"), deadlineMs);
}

// Returns false on timeout and leaves the process running, for the destructor to kill.
bool ProgramUnderTest::quits(int deadlineMs) {
    runTool(QStringLiteral("xdotool"), {"windowfocus", "--sync", window_});
    runTool(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "ctrl+q"});
    return process_.waitForFinished(deadlineMs);
}

// Builds, for example, "mousemove --window W 120 80 click --repeat 3 --delay 1 1" for button 1
// with 1 ms between clicks. The deadline grows by 20 ms per click, so 10000 clicks allow 210000
// ms.
void ProgramUnderTest::click(QPoint place, int times) {
    QStringList arguments = {
        "mousemove", "--window", window_, QString::number(place.x()), QString::number(place.y()),
        "click"};
    if (times > 1)
        arguments << "--repeat" << QString::number(times) << "--delay"
                  << "1";
    arguments << "1";
    runTool(QStringLiteral("xdotool"), arguments, 10000 + times * 20);
}

QByteArray ProgramUnderTest::stderrText() {
    // readAllStandardError drains QProcess's buffer, so stderr_ has to keep the whole history.
    stderr_ += process_.readAllStandardError();
    return stderr_;
}

QList<int> ProgramUnderTest::statusesOf(const QString& fileName) {
    // Takes in output already waiting without blocking.
    process_.waitForReadyRead(0);
    const QString text = QString::fromLocal8Bit(stderrText());
    // Matches whole lines such as "mci: Play c:\brivo-fx\redalert.wav -> 0". In the source, "\\\\"
    // is the regex \\, which matches one backslash. The escaped name keeps its dot literal, and
    // the status may be negative.
    const QRegularExpression line(QStringLiteral("^mci: Play c:\\\\brivo-fx\\\\%1 -> (-?\\d+)$")
                                      .arg(QRegularExpression::escape(fileName)),
                                  QRegularExpression::MultilineOption);
    QList<int> statuses;
    for (auto it = line.globalMatch(text); it.hasNext();)
        statuses << it.next().captured(1).toInt();
    return statuses;
}

// count starts at 1. With count 3 and traced statuses {0,3,3,0}, it returns 3. Between checks it
// waits up to 50 ms for more output, and it returns -1 once the deadline passes or the program has
// ended.
int ProgramUnderTest::waitForPlay(const QString& fileName, int count, int deadlineMs) {
    const QDeadlineTimer deadline(deadlineMs);
    do {
        const QList<int> statuses = statusesOf(fileName);
        if (statuses.size() >= count)
            return statuses.at(count - 1);
        process_.waitForReadyRead(50);
    } while (!deadline.hasExpired() && alive());
    return -1;
}

// For the line "VmRSS:\t  12345 kB", the prefix is stripped, simplified() leaves "12345 kB" and
// the first section is "12345". The result is empty when the file cannot be opened or the field is
// missing, and the callers' conversions turn that into 0.
QString ProgramUnderTest::procStatus(const char* field) const {
    QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return QString::fromLatin1(line.mid(prefix.size())).simplified().section(u' ', 0, 0);
    return {};
}

qint64 ProgramUnderTest::residentKb() const {
    return procStatus("VmRSS").toLongLong();
}

int ProgramUnderTest::threads() const {
    return procStatus("Threads").toInt();
}

// Counts the entries in /proc/<pid>/fd. QDir::System is added so that links to sockets, pipes and
// devices count as well as regular files. An unreadable directory gives 0.
int ProgramUnderTest::openFiles() const {
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(process_.processId()))
                   .entryList(QDir::Files | QDir::System)
                   .size());
}
