/*
 * Checks how the frame's About box comes and goes: login hides the box and keeps it, its own close
 * box destroys it so the next "&About" builds a new one, and "&About" on an existing box reuses it
 * and brings it to the front. Each test starts its own AboutFixture. After every step, boxes()
 * must find exactly one top-level box while the frame holds one and none otherwise, which catches
 * a leaked hidden box.
 */
#include "about_fixture.h"

#include <QPointer>
#include <QPushButton>

using panels::PanelId;

class AboutLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void lifecycle_data();
    void lifecycle();
    void aboutAgainBringsTheOpenBoxToTheFront();
    void panelsTakeClicksWhileTheBoxIsOpen();
};

void AboutLifecycleTest::lifecycle_data() {
    QTest::addColumn<QStringList>("steps"); // about, login (Command1), close (own close box)
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("firstBox"); // still the box the first "&About" made

    QTest::newRow("about shows it") << QStringList{"about"} << true << true << true;
    QTest::newRow("login hides, keeps it")
        << QStringList{"about", "login"} << true << false << true;
    QTest::newRow("about after login: same box")
        << QStringList{"about", "login", "about"} << true << true << true;
    QTest::newRow("close destroys it") << QStringList{"about", "close"} << false << false << false;
    QTest::newRow("about after close: a new box")
        << QStringList{"about", "close", "about"} << true << true << false;
    QTest::newRow("about twice: one box") << QStringList{"about", "about"} << true << true << true;
    QTest::newRow("hidden, shown, closed, shown")
        << QStringList{"about", "login", "about", "close", "about"} << true << true << false;
    QTest::newRow("new box hides like the first")
        << QStringList{"about", "close", "about", "login", "about", "login"} << true << false
        << false;
}

void AboutLifecycleTest::lifecycle() {
    QFETCH(QStringList, steps);
    QFETCH(bool, exists);
    QFETCH(bool, shown);
    QFETCH(bool, firstBox);

    AboutFixture f;
    QVERIFY(!f.frame.aboutBox());
    // first records the box the first "&About" made; it turns null if that box is destroyed, so a
    // later box never compares equal to it.
    QPointer<QWidget> first;
    bool firstMade = false;
    for (const QString& step : steps) {
        if (step == QLatin1String("about")) {
            f.about();
            QVERIFY(f.frame.aboutBox());
            QVERIFY(f.frame.aboutBox()->isVisible());
            // Only the first "&About" is recorded; repeated presses that reuse the box leave first
            // unchanged.
            if (!firstMade)
                first = f.frame.aboutBox();
            firstMade = true;
        } else if (step == QLatin1String("login")) {
            auto* login = f.frame.aboutBox()->findChild<QPushButton*>(QStringLiteral("Command1"));
            QVERIFY(login);
            QTest::mouseClick(login, Qt::LeftButton, {}, login->rect().center());
            QVERIFY(f.frame.aboutBox() && !f.frame.aboutBox()->isVisible());
        } else {
            QVERIFY(f.frame.aboutBox()->close());
            // Polled, because the frame may clear its pointer only once the box's destruction is
            // processed.
            QTRY_VERIFY(!f.frame.aboutBox());
        }
        // Let a closed box finish going, as the event loop would before the next click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.frame.isVisible());
        QCOMPARE(f.boxes().size(), f.frame.aboutBox() ? 1 : 0);
    }

    QWidget* box = f.frame.aboutBox();
    QCOMPARE(box != nullptr, exists);
    if (box) {
        QCOMPARE(box->isVisible(), shown);
        QCOMPARE(box == first.data(), firstBox);
        // The box must stay a separate top-level window after any sequence of steps.
        QVERIFY(!box->parentWidget());
    }
    QVERIFY(f.sent.isEmpty());
}

// The box takes activation, then the frame takes it back while the box stays visible; a second
// "&About" must reuse that same box and make it active again.
void AboutLifecycleTest::aboutAgainBringsTheOpenBoxToTheFront() {
    AboutFixture f;
    f.about();
    QWidget* box = f.frame.aboutBox();
    QTRY_COMPARE(QApplication::activeWindow(), box);

    f.frame.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &f.frame);
    QVERIFY(box->isVisible());

    f.about();
    QCOMPARE(f.frame.aboutBox(), box);
    QCOMPARE(f.boxes().size(), 1);
    QTRY_COMPARE(QApplication::activeWindow(), box);
}

// The box is not modal, so a click on the Open button of the Power Off panel switches the active
// panel to Form2, and the box stays open and unchanged.
void AboutLifecycleTest::panelsTakeClicksWhileTheBoxIsOpen() {
    AboutFixture f;
    f.about();
    QWidget* box = f.frame.aboutBox();
    QTRY_COMPARE(QApplication::activeWindow(), box);
    QVERIFY(!QApplication::activeModalWidget());

    // Through the frame's own window, so that a modal box would swallow the click.
    auto* open = f.frame.switching()
                     .panel(PanelId::Form1)
                     ->findChild<QPushButton*>(QStringLiteral("Command2"));
    QVERIFY(open && open->isVisible());
    // The click position is the button's centre mapped into frame coordinates.
    QTest::mouseClick(f.frame.windowHandle(), Qt::LeftButton, {},
                      open->mapTo(&f.frame, open->rect().center()));
    QTRY_COMPARE(f.frame.switching().active(), PanelId::Form2);
    QVERIFY(box->isVisible());
    QCOMPARE(f.frame.aboutBox(), box);
}

// Creates the QApplication and runs every slot of AboutLifecycleTest.
QTEST_MAIN(AboutLifecycleTest)
#include "tst_about_lifecycle.moc"
