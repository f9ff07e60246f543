// The fault matrix: the real program, on a real X server with a private sound server, through
// hostile sound files, decoding bombs, long files, an early quit, a sound server that dies,
// stops, is missing or cannot be reached, and a storm of plays. After each case the process
// is alive, its window answers, its memory is within bounds and the next good click is heard.
#include "faults/program_under_test.h"
#include "mci/private_pulse_server.h"
#include "mci/wav_fixtures.h"
#include "panels/panel_tables.h"
#include "ui/twips.h"

#include <cmath>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The recording behind RED ALERT is the good click: a 1 kHz tone. Every other sound the
// matrix plays is at 500 Hz, so it is never taken for the good click.
const char* const goodFile = "redalert.wav";
const char* const otherFile = "COMM2.wav";   // Comm Badge on the Main Sounds panel
const char* const caseFile = "TRBOLFTL.wav"; // Turbo Lift: the file each case puts in place

// The files the Main Sounds panel's left column plays, for a folder full of long files.
const char* const columnFiles[] = {"TRBOLFTL.wav", "DOORBEL1.wav", "DOORLONG.wav", "AMBDOORS.wav",
                                   "HOLOCOMP.wav", "ENTAMBNT.wav", "MATERIL1.wav", "MATERIL2.wav"};
const char* const columnButtons[] = {"Command9",  "Command11", "Command12", "Command13",
                                     "Command10", "Command14", "Command15", "Command16"};

// Memory the program may hold after any case: the window, the sound output and a cache of
// short recordings. Generous; a recording cache without a bound passes it after a few long
// files.
constexpr qint64 residentLimitKb = 300 * 1024;
// The address space a decoding bomb runs under: several times what the program maps.
constexpr qint64 addressSpaceLimit = 2048LL * 1024 * 1024;

// Rows whose fault is known and being fixed elsewhere: they report XFAIL with the reason
// instead of failing, and XPASS (take the row off this list) once they pass.
// Rows go in as {"function/row", "reason"}.
const QHash<QString, const char*> awaitingFix = {};

QPoint buttonCentre(const char* name) {
    // The menu bar's height above the panel on the test's X server.
    constexpr int menuBarHeight = 18;
    for (const panels::PushButton& button : panels::form2Table().buttons)
        if (qstrcmp(button.name, name) == 0)
            return ui::toPixels(button.place).center() + QPoint(0, menuBarHeight);
    qFatal("no button %s on the Main Sounds panel", name);
}

// A 16-bit WAV whose header claims seconds of sound; the data are a hole in a sparse file,
// so the file costs no disk and the decoder reads zeros.
bool writeSparseWav(const QString& path, int channels, int rate, double seconds) {
    const quint64 bytes = quint64(seconds * rate) * channels * 2;
    const quint32 claimed = bytes > 0xffffffd0ULL ? 0xffffffd0U : quint32(bytes);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(fixtures::wavHeader(channels, rate, claimed, claimed + 36)) == 44 &&
           file.resize(44 + claimed);
}

// A tone in any format libsndfile writes; frames are written in blocks, so long files are
// cheap to make (silence after the first second).
bool writeTone(const QString& path, int format, int channels, int rate, double seconds,
               double frequency) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto total = sf_count_t(seconds * rate);
    constexpr sf_count_t block = 65536;
    std::vector<float> samples(std::size_t(block * channels));
    bool written = true;
    for (sf_count_t done = 0; done < total && written; done += block) {
        const sf_count_t frames = std::min(block, total - done);
        for (sf_count_t i = 0; i < frames; ++i) {
            const double t = double(done + i) / rate;
            const float value =
                t < 1.0 ? float(0.5 * std::sin(2 * 3.14159265358979 * frequency * t)) : 0.0f;
            for (int c = 0; c < channels; ++c)
                samples[std::size_t(i * channels + c)] = value;
        }
        written = sf_writef_float(file, samples.data(), frames) == frames;
    }
    return sf_close(file) == 0 && written;
}

// What went wrong in one case, reported together at its end.
class Findings {
public:
    void check(bool holds, const QString& what) {
        if (!holds)
            problems_ << what;
    }
    // Fails the row (or reports XFAIL for a row awaiting its fix) when anything went wrong.
    bool conclude() const {
        const QString row = QStringLiteral("%1/%2").arg(QLatin1String(QTest::currentTestFunction()),
                                                        QLatin1String(QTest::currentDataTag()));
        const char* reason = awaitingFix.value(row, nullptr);
        if (problems_.isEmpty()) {
            if (reason)
                qWarning().noquote() << "XPASS" << row << "- take it off the awaiting list";
            return true;
        }
        const QString summary = problems_.join(QStringLiteral("; "));
        if (reason) {
            qWarning().noquote() << "XFAIL" << row << "-" << reason << "-" << summary;
            return true;
        }
        qWarning().noquote() << "FAIL" << row << "-" << summary;
        return false;
    }

private:
    QStringList problems_;
};
} // namespace

class FaultMatrixTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hostileFile_data();
    void hostileFile();
    void decodingBomb_data();
    void decodingBomb();
    void folderOfLongFiles_data();
    void folderOfLongFiles();
    void quitDuringStartupDecoding_data();
    void quitDuringStartupDecoding();
    void soundServerFault_data();
    void soundServerFault();
    void playStorm_data();
    void playStorm();

private:
    enum class ServerFault { KilledAndRestarted, StoppedAndResumed, NoneThenStarted, Unreachable };

    QString drivePath(const QString& name) const {
        return QDir(root_.path()).filePath(QStringLiteral("drive_c/brivo-fx/") + name);
    }
    ProgramUnderTest::Setup setup(const QByteArray& pulseServer, qint64 addressLimit = 0) const {
        return {QDir(root_.path()).filePath(QStringLiteral("drive_c")), pulseServer,
                QDir(root_.path()).filePath(QStringLiteral("home")), addressLimit};
    }
    bool startServer(PrivatePulseServer& server, const QStringList& extraModules = {}) {
        if (server.start(extraModules))
            return true;
        qWarning().noquote() << server.log();
        return false;
    }
    // The checks that close every case, against the server the program plays to.
    void afterCase(ProgramUnderTest& program, PrivatePulseServer& server, Findings& findings);
    bool goodClickHeard(ProgramUnderTest& program, PrivatePulseServer& server);
    void replaceCaseFile();
    // One long WAV behind every button of the Main Sounds panel's left column (hard links).
    bool fillColumnWithLongFiles(double minutes);

    QTemporaryDir root_;
    std::unique_ptr<QTemporaryDir> serverFolder_;
    std::unique_ptr<PrivatePulseServer> server_;
};

void FaultMatrixTest::initTestCase() {
    QVERIFY(root_.isValid());
    QVERIFY(!qgetenv("ORVANE_BIN").isEmpty());
    QVERIFY2(!qgetenv("DISPLAY").isEmpty(), "run me under xvfb-run");
    QVERIFY(QDir(root_.path()).mkpath(QStringLiteral("drive_c/brivo-fx")));
    QVERIFY(writeTone(drivePath(goodFile), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 0.3, 1000));
    QVERIFY(writeTone(drivePath(otherFile), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 0.3, 500));
}

void FaultMatrixTest::init() {
    serverFolder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(serverFolder_->isValid());
    server_ = std::make_unique<PrivatePulseServer>(serverFolder_->path());
    replaceCaseFile();
    for (const char* name : columnFiles)
        QFile::remove(drivePath(QLatin1String(name)));
}

void FaultMatrixTest::cleanup() {
    server_.reset();
    serverFolder_.reset();
}

void FaultMatrixTest::replaceCaseFile() {
    const QString path = drivePath(caseFile);
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

bool FaultMatrixTest::fillColumnWithLongFiles(double minutes) {
    const QByteArray first = QFile::encodeName(drivePath(QLatin1String(columnFiles[0])));
    if (!writeSparseWav(QFile::decodeName(first), 2, 44100, minutes * 60))
        return false;
    for (const char* name : columnFiles)
        if (name != columnFiles[0] &&
            ::link(first.constData(),
                   QFile::encodeName(drivePath(QLatin1String(name))).constData()) != 0)
            return false;
    return true;
}

bool FaultMatrixTest::goodClickHeard(ProgramUnderTest& program, PrivatePulseServer& server) {
    // Whatever the case left playing ends first, so only the good click can be heard.
    {
        MonitorCapture before(server.address());
        if (!before.start())
            return false;
        QDeadlineTimer deadline(30000);
        while (!before.quiet() && !deadline.hasExpired()) {
        }
    }
    MonitorCapture capture(server.address());
    if (!capture.start())
        return false;
    const auto plays = int(program.statusesOf(goodFile).size());
    program.click(buttonCentre("Command4"));
    if (program.waitForPlay(goodFile, plays + 1) != 0)
        return false;
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired())
        if (capture.heard(1000))
            return true;
    return false;
}

void FaultMatrixTest::afterCase(ProgramUnderTest& program, PrivatePulseServer& server,
                                Findings& findings) {
    findings.check(program.alive(), QStringLiteral("the program died: ") +
                                        QString::fromLocal8Bit(program.stderrText().right(500)));
    if (!program.alive())
        return;
    findings.check(program.answers(), QStringLiteral("the window does not answer"));
    const qint64 resident = program.residentKb();
    findings.check(resident <= residentLimitKb,
                   QStringLiteral("%1 MB resident").arg(resident / 1024));
    findings.check(goodClickHeard(program, server),
                   QStringLiteral("the next good click is not heard"));
}

void FaultMatrixTest::hostileFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status"); // what the click on it returns

    QTest::newRow("zero bytes") << "empty" << 3;
    QTest::newRow("random bytes") << "random" << 3;
    QTest::newRow("truncated WAV") << "truncated" << 0;
    QTest::newRow("huge header: the one frame there plays") << "huge header" << 0;
    QTest::newRow("directory") << "directory" << 3;
    QTest::newRow("fifo") << "fifo" << 3;
    QTest::newRow("symbolic link loop") << "loop" << 2;
    QTest::newRow("link to /dev/zero") << "/dev/zero" << 3;
    QTest::newRow("link to /etc/passwd") << "/etc/passwd" << 3;
    QTest::newRow("FLAC named .wav") << "flac" << 0;
    QTest::newRow("Ogg named .wav") << "ogg" << 0;
    QTest::newRow("cut Ogg") << "cut ogg" << 3;
}

void FaultMatrixTest::hostileFile() {
    QFETCH(QString, kind);
    QFETCH(int, status);
    const QString path = drivePath(caseFile);
    const QByteArray hostPath = QFile::encodeName(path);
    const QString scratch = QDir(root_.path()).filePath(QStringLiteral("scratch"));
    if (kind == "empty") {
        QVERIFY(fixtures::writeBytes(path, {}));
    } else if (kind == "random") {
        QByteArray bytes(65536, 0);
        QRandomGenerator generator(7);
        for (char& byte : bytes)
            byte = char(generator.bounded(256));
        QVERIFY(fixtures::writeBytes(path, bytes));
    } else if (kind == "truncated") {
        QVERIFY(writeTone(scratch, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 0.5, 500));
        QFile whole(scratch);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QVERIFY(fixtures::writeBytes(path, whole.read(whole.size() / 2 + 1)));
    } else if (kind == "huge header") {
        QVERIFY(fixtures::writeBytes(path, fixtures::wavHeader(2, 48000, 0xffffffe0U, 0xfffffff0U) +
                                               "abcd"));
    } else if (kind == "directory") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(hostPath.constData(), 0600), 0);
    } else if (kind == "loop") {
        QCOMPARE(::symlink(caseFile, hostPath.constData()), 0);
    } else if (kind.startsWith(u'/')) {
        QVERIFY(QFile::link(kind, path));
    } else if (kind == "flac") {
        QVERIFY(writeTone(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 0.3, 500));
    } else if (kind == "ogg" || kind == "cut ogg") {
        QVERIFY(writeTone(scratch, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, 0.5, 500));
        QFile whole(scratch);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QVERIFY(fixtures::writeBytes(path, kind == "ogg" ? bytes : bytes.left(bytes.size() / 2)));
    }

    ProgramUnderTest program(setup(server_->address()));
    QVERIFY(startServer(*server_));
    QVERIFY2(program.startOnMainSounds(), qPrintable(program.why()));
    Findings findings;
    program.click(buttonCentre("Command9"), 3);
    for (int play = 1; play <= 3; ++play) {
        const int got = program.waitForPlay(caseFile, play);
        findings.check(
            got == status,
            QStringLiteral("play %1 returned %2, expected %3").arg(play).arg(got).arg(status));
    }
    afterCase(program, *server_, findings);
    QVERIFY(findings.conclude());
}

void FaultMatrixTest::decodingBomb_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("8-channel 655 kHz FLAC") << "flac";
    QTest::newRow("sparse WAV claiming 64 channels at 768 kHz") << "wav";
}

void FaultMatrixTest::decodingBomb() {
    QFETCH(QString, kind);
    const QString path = drivePath(caseFile);
    if (kind == "flac") // 60 s of 8 channels: 250 KB on disk, 1.2 GB as float samples
        QVERIFY(writeTone(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8, 655350, 60, 500));
    else
        QVERIFY(writeSparseWav(path, 64, 768000, 40));

    // The bomb lies in the folder from the start, so the start-up decoding meets it too.
    QVERIFY(startServer(*server_));
    ProgramUnderTest program(setup(server_->address(), addressSpaceLimit));
    QVERIFY2(program.startOnMainSounds(), qPrintable(program.why()));
    Findings findings;
    program.click(buttonCentre("Command9"));
    findings.check(program.waitForPlay(caseFile, 1, 30000) != -1,
                   QStringLiteral("the click on the bomb was not answered"));
    afterCase(program, *server_, findings);
    QVERIFY(findings.conclude());
}

void FaultMatrixTest::folderOfLongFiles_data() {
    QTest::addColumn<double>("minutes");
    QTest::newRow("ten-minute WAVs behind every button of a column") << 10.0;
}

void FaultMatrixTest::folderOfLongFiles() {
    QFETCH(double, minutes);
    QVERIFY(fillColumnWithLongFiles(minutes));

    QVERIFY(startServer(*server_));
    ProgramUnderTest program(setup(server_->address()));
    QVERIFY2(program.startOnMainSounds(), qPrintable(program.why()));
    Findings findings;
    for (std::size_t i = 0; i < std::size(columnButtons); ++i) {
        program.click(buttonCentre(columnButtons[i]));
        // Each click is answered and leaves the window answering: no decoding on its thread.
        findings.check(program.waitForPlay(QLatin1String(columnFiles[i]), 1, 2000) != -1,
                       QStringLiteral("the click on %1 was not answered within 2 s")
                           .arg(QLatin1String(columnFiles[i])));
        findings.check(program.answers(), QStringLiteral("the window froze after the click on %1")
                                              .arg(QLatin1String(columnFiles[i])));
    }
    afterCase(program, *server_, findings);
    QVERIFY(findings.conclude());
}

void FaultMatrixTest::quitDuringStartupDecoding_data() {
    folderOfLongFiles_data();
}

void FaultMatrixTest::quitDuringStartupDecoding() {
    QFETCH(double, minutes);
    QVERIFY(fillColumnWithLongFiles(minutes));
    QVERIFY(startServer(*server_));
    ProgramUnderTest program(setup(server_->address()));
    QVERIFY2(program.start(), qPrintable(program.why()));
    Findings findings;
    // A hang detector with room for a busy machine: a quit that waits for a long file's
    // decoding takes several seconds more.
    findings.check(program.quits(5000), QStringLiteral("still running 5 s after Ctrl+Q"));
    QVERIFY(findings.conclude());
}

void FaultMatrixTest::soundServerFault_data() {
    QTest::addColumn<ServerFault>("fault");
    QTest::newRow("server killed and restarted") << ServerFault::KilledAndRestarted;
    QTest::newRow("server stopped and resumed") << ServerFault::StoppedAndResumed;
    QTest::newRow("no server, then one started") << ServerFault::NoneThenStarted;
    QTest::newRow("unreachable server") << ServerFault::Unreachable;
}

void FaultMatrixTest::soundServerFault() {
    QFETCH(ServerFault, fault);
    Findings findings;
    // An unreachable server: a local listener that never accepts, its queue full, so a
    // connection attempt hangs as it would to a machine that has gone away.
    QTcpServer listener;
    std::vector<std::unique_ptr<QTcpSocket>> queue;
    QStringList tcpModule;
    QByteArray address = server_->address();
    if (fault == ServerFault::Unreachable) {
        listener.setListenBacklogSize(0);
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        listener.pauseAccepting();
        for (int i = 0; i < 4; ++i) {
            queue.push_back(std::make_unique<QTcpSocket>());
            queue.back()->connectToHost(QHostAddress::LocalHost, listener.serverPort());
        }
        address = "tcp:127.0.0.1:" + QByteArray::number(listener.serverPort());
        tcpModule << QStringLiteral("module-native-protocol-tcp auth-anonymous=1 "
                                    "listen=127.0.0.1 port=%1")
                         .arg(listener.serverPort());
    }
    if (fault == ServerFault::KilledAndRestarted || fault == ServerFault::StoppedAndResumed)
        QVERIFY(startServer(*server_));

    ProgramUnderTest program(setup(address));
    QVERIFY2(program.startOnMainSounds(), qPrintable(program.why()));
    if (fault == ServerFault::KilledAndRestarted || fault == ServerFault::StoppedAndResumed) {
        findings.check(goodClickHeard(program, *server_), QStringLiteral("not heard at first"));
        if (fault == ServerFault::KilledAndRestarted)
            server_->kill();
        else
            server_->pause();
    }
    // Clicks while nothing can sound: each is answered at once.
    const auto before = int(program.statusesOf(goodFile).size());
    program.click(buttonCentre("Command4"), 5);
    for (int play = 1; play <= 5; ++play)
        findings.check(program.waitForPlay(goodFile, before + play) != -1,
                       QStringLiteral("click %1 was not answered").arg(play));
    // The window keeps answering for a while, and then a play says that nothing sounds.
    bool answering = true;
    for (const QDeadlineTimer faultTime(1500); answering && !faultTime.hasExpired();)
        answering = program.answers();
    findings.check(answering, QStringLiteral("the window does not answer"));
    program.click(buttonCentre("Command4"));
    const int status = program.waitForPlay(goodFile, before + 6);
    findings.check(
        status == 4,
        QStringLiteral("a play with no server to sound it returned %1, not 4").arg(status));

    if (fault == ServerFault::StoppedAndResumed) {
        // The clicks the stopped server could not sound are not played all at once later.
        MonitorCapture capture(server_->address());
        QVERIFY(capture.start());
        server_->resume();
        const QDeadlineTimer deadline(1500);
        bool heard = false;
        while (!heard && !deadline.hasExpired())
            heard = capture.heard(1000);
        findings.check(!heard, QStringLiteral("clicks made while stopped played on resume"));
    } else {
        listener.close();
        queue.clear();
        QVERIFY(startServer(*server_, tcpModule));
    }
    afterCase(program, *server_, findings);
    QVERIFY(findings.conclude());
}

void FaultMatrixTest::playStorm_data() {
    QTest::addColumn<int>("plays");
    QTest::newRow("10,000 clicks") << 10000;
}

void FaultMatrixTest::playStorm() {
    QFETCH(int, plays);
    QVERIFY(startServer(*server_));
    ProgramUnderTest program(setup(server_->address()));
    QVERIFY2(program.startOnMainSounds(), qPrintable(program.why()));
    Findings findings;
    findings.check(goodClickHeard(program, *server_), QStringLiteral("not heard at first"));
    const qint64 resident = program.residentKb();
    const int files = program.openFiles();
    const int threads = program.threads();

    program.click(buttonCentre("Command6"), plays);
    findings.check(program.waitForPlay(otherFile, plays, 120000) == 0,
                   QStringLiteral("%1 of %2 plays traced, the last returned %3")
                       .arg(program.statusesOf(otherFile).size())
                       .arg(plays)
                       .arg(program.statusesOf(otherFile).value(plays - 1, -1)));
    // No more than before: the start-up decoding may have ended in the meantime.
    findings.check(program.openFiles() <= files,
                   QStringLiteral("%1 open files, %2 before").arg(program.openFiles()).arg(files));
    findings.check(program.threads() <= threads,
                   QStringLiteral("%1 threads, %2 before").arg(program.threads()).arg(threads));
    // Flat: the storm leaves no more than a few megabytes of allocator slack behind.
    findings.check(program.residentKb() <= resident + 20 * 1024,
                   QStringLiteral("resident memory grew from %1 to %2 MB")
                       .arg(resident / 1024)
                       .arg(program.residentKb() / 1024));
    afterCase(program, *server_, findings);
    QVERIFY(findings.conclude());
}

QTEST_GUILESS_MAIN(FaultMatrixTest)
#include "tst_fault_matrix.moc"
