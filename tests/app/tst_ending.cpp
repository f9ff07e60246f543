// Every way of ending the program, each run in a child process: the child is this test
// binary started again with ORVANE_ENDING_SCENARIO set, which builds the real frame
// window, does what the scenario says once the event loop runs, and returns what
// QApplication::exec() returns.
#include "support/frame_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWindow>

using panels::PanelId;

namespace {

const char* const scenarioVariable = "ORVANE_ENDING_SCENARIO";

void closeFrameAsWindowManagerWould(FrameFixture& f) {
    f.frame.windowHandle()->close();
}

void runSteps(FrameFixture& f, const QStringList& steps) {
    if (!QTest::qWaitForWindowActive(&f.frame))
        qFatal("the frame window never became active");
    for (const QString& step : steps) {
        if (step == QLatin1String("ctrl+q"))
            QTest::keyClick(&f.frame, Qt::Key_Q, Qt::ControlModifier);
        else if (step == QLatin1String("close frame"))
            closeFrameAsWindowManagerWould(f);
        else if (step == QLatin1String("hide about"))
            f.frame.aboutBox()->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
        else if (step == QLatin1String("close about"))
            f.frame.aboutBox()->close();
        else if (step == QLatin1String("play"))
            f.cues.play(QStringLiteral("redalert.wav"));
        else if (step.startsWith(QLatin1String("mnu")))
            f.menuItem(step)->trigger();
        else {
            const QStringList parts = step.split(QLatin1Char('.'));
            f.click(static_cast<PanelId>(parts[0].mid(4).toInt() - 1), parts[1]);
        }
    }
}

int runScenario(int argc, char* argv[], const QStringList& steps) {
    QApplication application(argc, argv);
    FrameFixture f;
    QTimer::singleShot(0, &f.frame, [&f, steps] { runSteps(f, steps); });
    return application.exec();
}

} // namespace

class EndingTest : public QObject {
    Q_OBJECT
private slots:
    void endsWithStatusZero_data();
    void endsWithStatusZero();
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
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(scenarioVariable), steps.join(QLatin1Char('|')));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    // A scenario that fails to end the program leaves the child running: that is the fault.
    QVERIFY2(child.waitForFinished(20000), "the program did not end");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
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
