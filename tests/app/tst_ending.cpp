// Every way of ending the program, each run in a child process: the child is this test
// binary started again with ORVANE_ENDING_SCENARIO set, which builds the real frame
// window, does what the scenario says once the event loop runs, and returns what
// QApplication::exec() returns.
#include "mci/private_pulse_server.h"
#include "support/frame_fixture.h"

#include <cstdlib>
#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using panels::PanelId;

namespace {

const char* const scenarioVariable = "ORVANE_ENDING_SCENARIO";
const char* const soundVariable = "ORVANE_ENDING_SOUND"; // set: the real sound engine
const int stepFailed = 3, soundFailed = 4;

// Whether the private server is mixing one of our streams right now.
bool sounding() {
    QProcess tool;
    tool.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    return tool.waitForFinished(5000) && tool.readAllStandardOutput().contains("Corked: no");
}

// The fixture's steps, and two of this test's own: "play", a recording through the cue
// player, and "until sounding", which waits until the server is playing it.
void runSteps(FrameFixture& f, const QStringList& steps) {
    if (!QTest::qWaitForWindowActive(&f.frame))
        qFatal("the frame window never became active");
    for (const QString& step : steps) {
        if (step == QLatin1String("play")) {
            f.cues.play(QStringLiteral("warpefx.wav"));
            if (f.statuses.last() != mci::Ok)
                std::exit(soundFailed);
        } else if (step == QLatin1String("until sounding")) {
            const QDeadlineTimer deadline(10000);
            while (!sounding())
                if (deadline.hasExpired())
                    std::exit(soundFailed);
        } else if (!f.perform(step)) {
            std::exit(stepFailed);
        }
    }
}

int runScenario(int argc, char* argv[], const QStringList& steps) {
    QApplication application(argc, argv);
    FrameFixture f(qEnvironmentVariableIsSet(soundVariable) ? FrameFixture::Sound::Played
                                                            : FrameFixture::Sound::Recorded);
    QTimer::singleShot(0, &f.frame, [&f, steps] { runSteps(f, steps); });
    return application.exec();
}

} // namespace

class EndingTest : public QObject {
    Q_OBJECT
private slots:
    void endsWithStatusZero_data();
    void endsWithStatusZero();
    void quitWhileTheEngineSounds();

private:
    static void endScenario(const QStringList& steps, const QProcessEnvironment& extra = {});
};

void EndingTest::endsWithStatusZero_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("File > Quit") << QStringList{"mnuQuit"};
    QTest::newRow("Ctrl+Q on Power Off") << QStringList{"ctrl+q"};
    QTest::newRow("Ctrl+Q on Battle") << QStringList{"mnuBattle", "ctrl+q"};
    QTest::newRow("close frame") << QStringList{"close frame"};
    QTest::newRow("Power on Power Off") << QStringList{"Form1.Command1"};
    QTest::newRow("Power on Main") << QStringList{"Form1.Command2", "Form2.Command1"};
    QTest::newRow("Power on Bridge") << QStringList{"mnuBridge", "Form3.Command1"};
    QTest::newRow("Power on Battle") << QStringList{"mnuBattle", "Form4.Command1"};
    QTest::newRow("Power on Engineering") << QStringList{"mnuEngineering", "Form5.Command1"};
    QTest::newRow("Power with others hidden")
        << QStringList{"Form1.Command2", "Form2.Command3", "Form4.Command1"};
    QTest::newRow("close frame, About open") << QStringList{"mnuAbout", "close frame"};
    QTest::newRow("Ctrl+Q, About dismissed") << QStringList{"mnuAbout", "hide about", "ctrl+q"};
    QTest::newRow("close frame, About dismissed")
        << QStringList{"mnuAbout", "hide about", "close frame"};
    QTest::newRow("Quit, About closed") << QStringList{"mnuAbout", "close about", "mnuQuit"};
    QTest::newRow("Power, About open") << QStringList{"mnuAbout", "Form1.Command1"};
    QTest::newRow("Quit while a sound plays") << QStringList{"play", "play", "mnuQuit"};
}

void EndingTest::endsWithStatusZero() {
    QFETCH(QStringList, steps);
    endScenario(steps);
}

// The real engine on a private server, with two voices playing as the program ends.
void EndingTest::quitWhileTheEngineSounds() {
    QTemporaryDir serverFolder;
    QVERIFY(serverFolder.isValid());
    PrivatePulseServer server(serverFolder.path());
    QVERIFY2(server.start(), qPrintable(server.log()));
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("PULSE_SERVER"), QString::fromLatin1(server.address()));
    extra.insert(QStringLiteral("ORVANE_DRIVE_C"), QStringLiteral(ORVANE_DRIVE_C));
    extra.insert(QString::fromLatin1(soundVariable), QStringLiteral("1"));
    endScenario({"play", "play", "until sounding", "mnuQuit"}, extra);
}

void EndingTest::endScenario(const QStringList& steps, const QProcessEnvironment& extra) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert(QString::fromLatin1(scenarioVariable), steps.join(QLatin1Char('|')));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    // A scenario that fails to end the program leaves the child running: that is the fault.
    QVERIFY2(child.waitForFinished(20000), "the program did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() != stepFailed, "a step could not be done");
    QVERIFY2(child.exitCode() != soundFailed, "the sound engine did not play");
    QCOMPARE(child.exitCode(), 0);
}

int main(int argc, char* argv[]) {
    if (const QByteArray scenario = qgetenv(scenarioVariable); !scenario.isEmpty())
        return runScenario(argc, argv, QString::fromUtf8(scenario).split(QLatin1Char('|')));
    QApplication application(argc, argv);
    EndingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ending.moc"
