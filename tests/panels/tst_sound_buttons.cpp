/*
 * Drives the panels through a PanelFixture and checks what each button click produces: the
 * commands collected in the fixture's sent list, its count of end requests, and focus and
 * visibility. Data-driven slots take their rows from the shared support case tables, one row per
 * sound button or per panel. Every test builds a fresh fixture, so no row sees another row's
 * clicks.
 */
#include "panel_fixture.h"
#include "support/console_cases.h"

#include <QApplication>
#include <QMouseEvent>

using panels::PanelId;

class SoundButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void clickingSendsItsCommandOnce_data();
    void clickingSendsItsCommandOnce();
    void quickClicksEachSend_data();
    void quickClicksEachSend();
    void transporterThenBoth();
    void powerButtonEndsProgram_data();
    void powerButtonEndsProgram();
    void navigationButtonsLeaveThePanelToTheShell_data();
    void navigationButtonsLeaveThePanelToTheShell();
};

// Every button of the four sound panels' columns and common rows.
void SoundButtonsTest::clickingSendsItsCommandOnce_data() {
    QTest::addColumn<PanelId>("panel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QByteArrayList>("expected");
    // A case whose plays is null expects no command at all, so a blank button must send nothing.
    // Otherwise the expected list holds the single Play command, with the file name appended to
    // the sound folder path.
    for (const support::SoundButtonCase& c : support::soundButtonCases()) {
        const QByteArrayList expected =
            c.plays ? QByteArrayList{QByteArray("Play c:\\brivo-fx\\") + c.plays}
                    : QByteArrayList{};
        // Row names join the panel's name and the button's object name, which keeps rows with the
        // same button name on different panels distinct.
        QTest::addRow("%s %s", qPrintable(panels::panelName(c.panel)), c.button)
            << c.panel << QString::fromLatin1(c.button) << QString::fromLatin1(c.caption) << c.twips
            << expected;
    }
}

void SoundButtonsTest::clickingSendsItsCommandOnce() {
    QFETCH(PanelId, panel);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    QFETCH(QByteArrayList, expected);

    PanelFixture f(panel);
    // Buttons are looked up by object name, and a null result fails the row before any click.
    QPushButton* b = f.button(qPrintable(button));
    QVERIFY(b);
    QCOMPARE(b->text(), caption);
    // The button's geometry must equal the case's twips rectangle after conversion by pixels, so
    // the layout and the click position below come from the same data.
    QCOMPARE(b->geometry(), pixels(twips));

    // At its centre lies the button itself, in front of every other control.
    QCOMPARE(f.clickAt(pixels(twips).center()), b);
    // One click must give exactly the expected list, so a button that sends twice fails the row.
    QCOMPARE(f.sent, expected);
    QCOMPARE(f.panel->focusWidget(), b); // takes the focus, blank or not
    // A sound button click must not ask the program to end.
    QCOMPARE(f.endRequests, 0);
}

void SoundButtonsTest::quickClicksEachSend_data() {
    QTest::addColumn<PanelId>("panel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("two clicks, Nav. Alert")
        << PanelId::Form3 << "Command13" << QByteArray("Play c:\\brivo-fx\\navstat4.wav") << false;
    QTest::newRow("double click, Phaser Barrage")
        << PanelId::Form4 << "Command11" << QByteArray("Play c:\\brivo-fx\\phasers.wav") << true;
    QTest::newRow("double click, RED ALERT")
        << PanelId::Form5 << "Command4" << QByteArray("Play c:\\brivo-fx\\redalert.wav") << true;
}

void SoundButtonsTest::quickClicksEachSend() {
    QFETCH(PanelId, panel);
    QFETCH(QString, button);
    QFETCH(QByteArray, command);
    QFETCH(bool, doubleClick);

    PanelFixture f(panel);
    QPushButton* b = f.button(qPrintable(button));
    QVERIFY(b);
    // This centre is in the button's own coordinates and is used for every synthetic event, so all
    // presses land inside the button.
    const QPoint centre = b->rect().center();
    if (doubleClick) {
        // As the window system delivers one: the second press arrives as a double click.
        QTest::mouseClick(b, Qt::LeftButton, {}, centre);
        // The sequence is press, release, double-click event, release, and the row requires the
        // double-click event to send a second command just as a second plain press would.
        QMouseEvent second(QEvent::MouseButtonDblClick, centre, b->mapToGlobal(centre),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &second);
        QTest::mouseRelease(b, Qt::LeftButton, {}, centre);
    } else {
        QTest::mouseClick(b, Qt::LeftButton, {}, centre);
        QTest::mouseClick(b, Qt::LeftButton, {}, centre);
    }
    // Both kinds of row expect the same command twice, so a swallowed second press fails the row.
    QCOMPARE(f.sent, QByteArrayList({command, command}));
}

void SoundButtonsTest::transporterThenBoth() {
    // Two Form2 buttons clicked in succession must send their two commands in click order and
    // nothing more.
    PanelFixture f(PanelId::Form2);
    QTest::mouseClick(f.button("Command15"), Qt::LeftButton);
    QTest::mouseClick(f.button("Command16"), Qt::LeftButton);
    QCOMPARE(f.sent, QByteArrayList(
                         {"Play c:\\brivo-fx\\MATERIL1.wav", "Play c:\\brivo-fx\\MATERIL2.wav"}));
}

void SoundButtonsTest::powerButtonEndsProgram_data() {
    QTest::addColumn<PanelId>("panel");
    // One row per panel, named by the panel case's caption.
    for (const support::PanelCase& c : support::panelCases())
        QTest::newRow(c.caption) << c.panel;
}

void SoundButtonsTest::powerButtonEndsProgram() {
    QFETCH(PanelId, panel);
    PanelFixture f(panel);
    QPushButton* power = f.button("Command1");
    QVERIFY(power);
    // The power button sits inside Frame1, so the click below has to reach it through its parent
    // frame.
    QCOMPARE(power->parentWidget()->objectName(), QStringLiteral("Frame1"));
    // A click at this fixed point must resolve to the power button rather than to Frame1 or
    // another control, and must give exactly one end request and no sound command.
    QCOMPARE(f.clickAt(QPoint(72 + 16 + 12, 24 + 16 + 8)), power);
    QCOMPARE(f.endRequests, 1);
    QVERIFY(f.sent.isEmpty());
}

void SoundButtonsTest::navigationButtonsLeaveThePanelToTheShell_data() {
    QTest::addColumn<PanelId>("panel");
    QTest::addColumn<QString>("button");
    for (const support::PanelCase& c : support::panelCases()) {
        // Sound panels are expected to have these five buttons, and every other panel only
        // Command2.
        const QStringList buttons =
            support::isSoundPanel(c.panel)
                ? QStringList{"Command2", "Command3", "Command7", "Command8", "Command18"}
                : QStringList{"Command2"};
        for (const QString& b : buttons)
            QTest::addRow("%s %s", c.caption, qPrintable(b)) << c.panel << b;
    }
}

void SoundButtonsTest::navigationButtonsLeaveThePanelToTheShell() {
    QFETCH(PanelId, panel);
    QFETCH(QString, button);
    PanelFixture f(panel);
    QPushButton* b = f.button(qPrintable(button));
    QVERIFY(b);
    // The spy proves the click reached the button as a single clicked signal; the checks after it
    // require that the panel sends nothing, requests no end and stays visible.
    QSignalSpy clicked(b, &QPushButton::clicked);
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QVERIFY(f.sent.isEmpty());
    QCOMPARE(f.endRequests, 0);
    QVERIFY(f.panel->isVisible());
}

QTEST_MAIN(SoundButtonsTest)
#include "tst_sound_buttons.moc"
