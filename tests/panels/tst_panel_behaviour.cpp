/*
 * Checks the behaviour of each console panel and of its describing table: object name and window
 * title, the tableProblems fault checker on the real tables and on a small hand-built table with
 * one change per case, which button is default and where Enter goes, where the jump buttons sit
 * and what clicking them does, that shrinking the window moves nothing, and the console font.
 * Single panels come from PanelFixture, whose cue player appends each command text to sent and
 * whose end callback counts endRequests; tests that switch panels use FrameFixture with the real
 * frame window. smallTable is the fault-free starting point of every table case, so each row
 * expects only the problem its own change brings.
 */
#include "panel_fixture.h"
#include "panels/console_layout.h"
#include "panels/panel_tables.h"
#include "panels/table_checks.h"
#include "support/console_cases.h"
#include "support/frame_fixture.h"

#include <QApplication>
#include <QFontInfo>

using panels::PanelId;

class PanelBehaviourTest : public QObject {
    Q_OBJECT
private slots:
    void window_data() { addPanelRows(); }
    void window();
    void tableHasNoFaults_data() { addPanelRows(); }
    void tableHasNoFaults();
    void stackingFaultsAreNamed_data();
    void stackingFaultsAreNamed();
    void placeAndNameFaultsAreNamed_data();
    void placeAndNameFaultsAreNamed();
    void buttonWithNothingToSayIsAFault();
    void defaultButton_data() { addPanelRows(); }
    void defaultButton();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void jumpButtonsLieInFrontOfTheirGroups_data();
    void jumpButtonsLieInFrontOfTheirGroups();
    void jumpOverBridgeSoundsSwitchesPanels();
    void nothingMovesWhenTheFrameShrinks();
    void consoleFaceIsBoldItalic();

private:
    static void addPanelRows();
    static panels::ConsoleTable smallTable(const char* frameOfButton);
};

// Adds the columns every per-panel test shares; a test only fetches the ones it reads.
void PanelBehaviourTest::addPanelRows() {
    QTest::addColumn<PanelId>("panel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("powerIsDefault");
    for (const support::PanelCase& c : support::panelCases())
        QTest::newRow(c.caption) << c.panel << QString::fromLatin1(c.caption) << c.powerIsDefault;
}

void PanelBehaviourTest::window() {
    QFETCH(PanelId, panel);
    QFETCH(QString, caption);
    PanelFixture f(panel);
    QCOMPARE(f.panel->objectName(), panels::panelName(panel));
    QCOMPARE(f.panel->windowTitle(), caption);
    // Each button must be enabled and take focus on a click; the & tests the ClickFocus bit, which
    // StrongFocus and WheelFocus also include.
    for (QPushButton* b : f.panel->findChildren<QPushButton*>())
        QVERIFY2(b->isEnabled() && b->focusPolicy() & Qt::ClickFocus, qPrintable(b->objectName()));
}

void PanelBehaviourTest::tableHasNoFaults() {
    QFETCH(PanelId, panel);
    // The real tables must yield no problems; on failure they all print, joined by semicolons.
    const QStringList problems = panels::tableProblems(panels::consoleTable(panel));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1String("; "))));
}

void PanelBehaviourTest::stackingFaultsAreNamed_data() {
    QTest::addColumn<QStringList>("drawnStacking");
    QTest::addColumn<QStringList>("widgetStacking");
    QTest::addColumn<QString>("frameOfButton");
    QTest::addColumn<QString>("problem"); // empty: none
    // This baseline matches smallTable's own stacking, so the complete row expects nothing.
    const QStringList drawn{"Shape9", "Shape1"}, widgets{"Frame1", "Command2"};
    QTest::newRow("complete") << drawn << widgets << "Frame1"
                              << "";
    QTest::newRow("drawn left out") << QStringList{"Shape9"} << widgets << "Frame1"
                                    << "drawn stacking leaves out Shape1";
    QTest::newRow("drawn unknown")
        << QStringList{"Shape9", "Shape1", "Shape11"} << widgets << "Frame1"
        << "drawn stacking names unknown Shape11";
    QTest::newRow("widget twice") << drawn << QStringList{"Frame1", "Command2", "Frame1"}
                                  << "Frame1"
                                  << "widget stacking lists Frame1 twice";
    // Command1 lies inside Frame1 in smallTable, so listing it among the panel-level widgets is
    // expected to be named as unknown.
    QTest::newRow("button inside a frame is not stacked")
        << drawn << QStringList{"Frame1", "Command2", "Command1"} << "Frame1"
        << "widget stacking names unknown Command1";
    // Moving Command1 into Frame9, a frame the table does not have, must be named.
    QTest::newRow("missing frame") << drawn << widgets << "Frame9"
                                   << "Command1 lies in missing frame Frame9";
}

void PanelBehaviourTest::stackingFaultsAreNamed() {
    QFETCH(QStringList, drawnStacking);
    QFETCH(QStringList, widgetStacking);
    QFETCH(QString, frameOfButton);
    QFETCH(QString, problem);
    // The bytes stay alive in this local for as long as table is used, since smallTable receives
    // only a char pointer into them.
    const QByteArray frame = frameOfButton.toLatin1();
    panels::ConsoleTable table = smallTable(frame.constData());
    table.drawnStacking = drawnStacking;
    table.widgetStacking = widgetStacking;
    // tableProblems is found through the panels argument type; a non-empty problem means exactly
    // one entry in the list.
    QCOMPARE(tableProblems(table), problem.isEmpty() ? QStringList() : QStringList{problem});
}

// A table with no faults: two shapes, a frame with a button in it, and a button beside it.
panels::ConsoleTable PanelBehaviourTest::smallTable(const char* frameOfButton) {
    using namespace panels;
    // Coordinates are twips: {0,0,150,150} becomes 10x10 pixels. Command1 and Command2 share that
    // rectangle but lie in different containers, Frame1 and the panel, and the table still counts
    // as faultless, which every row below relies on.
    ConsoleTable table;
    table.drawn = {
        Shape{"Shape1", ShapeKind::RoundedRectangle, {0, 0, 150, 150}, Fill::Opaque, lightGrey},
        Shape{"Shape9", ShapeKind::Rectangle, {0, 0, 75, 75}, Fill::Transparent, windowColour}};
    table.frames = {{"Frame1", "Power", {0, 0, 600, 600}, red, lightGrey, Face::Console}};
    table.buttons = {{"Command1",
                      nullptr,
                      {0, 0, 150, 150},
                      red,
                      Face::Default,
                      {},
                      frameOfButton,
                      QStringLiteral("Power")},
                     {"Command2", "Open", {0, 0, 150, 150}, lightGrey, Face::Console}};
    // Both shapes are listed, so nothing is left out or unknown.
    table.drawnStacking = {"Shape9", "Shape1"};
    // Only the panel-level widgets are listed, not Command1 inside Frame1.
    table.widgetStacking = {"Frame1", "Command2"};
    return table;
}

// One control added to the small table, and what the checks say of it.
void PanelBehaviourTest::placeAndNameFaultsAreNamed_data() {
    QTest::addColumn<QString>("kind"); // button, frame or shape
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("frame");   // of a button; empty: on the panel
    QTest::addColumn<QString>("problem"); // empty: none
    // At 700 twips the button lies beyond Frame1's 600-twip edge and clear of both buttons.
    QTest::newRow("button clear of the others") << "button"
                                                << "Command3" << QRect(700, 700, 100, 100) << ""
                                                << "";
    // Inside Frame1's area but on the panel and stacked after it, so it lies in front and is no
    // fault.
    QTest::newRow("button over a frame it is stacked in front of")
        << "button"
        << "Command3" << QRect(300, 300, 100, 100) << ""
        << "";
    QTest::newRow("button named as another") << "button"
                                             << "Command2" << QRect(300, 300, 100, 100) << ""
                                             << "Command2 is the name of two controls";
    QTest::newRow("button named as a shape") << "button"
                                             << "Shape1" << QRect(300, 300, 100, 100) << ""
                                             << "Shape1 is the name of two controls";
    QTest::newRow("shape named as another") << "shape"
                                            << "Shape9" << QRect(300, 300, 100, 100) << ""
                                            << "Shape9 is the name of two controls";
    // Command3 from 100 to 200 overlaps Command2's 0 to 150 on the panel.
    QTest::newRow("buttons overlap") << "button"
                                     << "Command3" << QRect(100, 100, 100, 100) << ""
                                     << "Command2 overlaps Command3";
    // Inside Frame1, Command3 from 140 overlaps Command1 by 10 twips.
    QTest::newRow("buttons in one frame overlap")
        << "button"
        << "Command3" << QRect(140, 140, 100, 100) << "Frame1"
        << "Command1 overlaps Command3";
    // Starting at 150, where the 150-wide buttons end, is only touching and no overlap.
    QTest::newRow("buttons touching edges") << "button"
                                            << "Command3" << QRect(150, 0, 100, 150) << ""
                                            << "";
    // Frame2 from 500 overlaps Frame1's 0 to 600.
    QTest::newRow("frames overlap") << "frame"
                                    << "Frame2" << QRect(500, 500, 600, 600) << ""
                                    << "Frame1 overlaps Frame2";
    QTest::newRow("button off the panel's right") << "button"
                                                  << "Command3" << QRect(5500, 300, 100, 100) << ""
                                                  << "Command3 lies off the panel";
    // -15 twips is one pixel above the top.
    QTest::newRow("button off the panel's top") << "button"
                                                << "Command3" << QRect(300, -15, 100, 100) << ""
                                                << "Command3 lies off the panel";
    QTest::newRow("shape off the panel's foot") << "shape"
                                                << "Shape2" << QRect(300, 6800, 100, 100) << ""
                                                << "Shape2 lies off the panel";
    // A zero width counts as lying off the panel.
    QTest::newRow("button of no size") << "button"
                                       << "Command3" << QRect(300, 300, 0, 100) << ""
                                       << "Command3 lies off the panel";
    // Command3 from 500 to 700 crosses Frame1's right edge at 600.
    QTest::newRow("button outside its frame") << "button"
                                              << "Command3" << QRect(500, 300, 200, 100) << "Frame1"
                                              << "Command3 lies off Frame1";
}

void PanelBehaviourTest::placeAndNameFaultsAreNamed() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, frame);
    QFETCH(QString, problem);
    using namespace panels;
    // Holds the Latin-1 bytes for as long as the table is used, since the added rows take char
    // pointers into them.
    const QByteArray nameText = name.toLatin1(), frameText = frame.toLatin1();
    const Twips place{twips.x(), twips.y(), twips.width(), twips.height()};
    ConsoleTable table = smallTable("Frame1");
    if (kind == "shape") {
        table.drawn.push_back(
            Shape{nameText.constData(), ShapeKind::Rectangle, place, Fill::Opaque, red});
        // A name already listed is not appended again, so a duplicate shape shows as a naming
        // fault only, not as a stacking one.
        if (!table.drawnStacking.contains(name))
            table.drawnStacking << name;
    } else if (kind == "frame") {
        table.frames.push_back(
            {nameText.constData(), "Frame", place, red, lightGrey, Face::Console});
        // Frames are always appended to the widget stacking.
        table.widgetStacking << name;
    } else {
        table.buttons.push_back({nameText.constData(),
                                 "Button",
                                 place,
                                 lightGrey,
                                 Face::Console,
                                 {},
                                 frame.isEmpty() ? nullptr : frameText.constData()});
        // Buttons inside a frame stay out of widget stacking, and a name already there is not
        // listed twice.
        if (frame.isEmpty() && !table.widgetStacking.contains(name))
            table.widgetStacking << name;
    }
    QCOMPARE(tableProblems(table), problem.isEmpty() ? QStringList() : QStringList{problem});
}

void PanelBehaviourTest::buttonWithNothingToSayIsAFault() {
    panels::ConsoleTable table = smallTable("Frame1");
    // With a nullptr caption and no spoken name, Command1 has nothing to say.
    table.buttons[0].spokenName.clear(); // Power, with no caption
    QCOMPARE(tableProblems(table), QStringList{"Command1 has no spoken name"});
    // Command2 sets no spoken name, so a blank caption adds a second problem; only the count is
    // checked.
    table.buttons[1].caption = " "; // Open, with a blank face
    QCOMPARE(tableProblems(table).size(), 2);
}

void PanelBehaviourTest::defaultButton() {
    QFETCH(PanelId, panel);
    QFETCH(bool, powerIsDefault);
    PanelFixture f(panel);
    QPushButton* power = f.button("Command1");
    QVERIFY(power);
    QCOMPARE(power->isDefault(), powerIsDefault);
    // No button but Power may be default, whatever the row.
    for (QPushButton* b : f.panel->findChildren<QPushButton*>())
        QVERIFY2(b == power || !b->isDefault(), qPrintable(b->objectName()));

    // Drawn as such: the same button looks different where it is not the default.
    PanelFixture battle(PanelId::Form4);
    // Images compare equal only with the same size and pixels, so on the Battle row itself the two
    // grabs match and powerIsDefault must be false.
    const bool looksLikeBattle =
        power->grab().toImage() == battle.button("Command1")->grab().toImage();
    QCOMPARE(looksLikeBattle, !powerIsDefault);
}

void PanelBehaviourTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<PanelId>("panel");
    QTest::addColumn<QString>("focus"); // empty: no button has the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("endRequests");
    QTest::addColumn<QByteArrayList>("sent");
    const QByteArrayList none;
    // With no focus, Return reaches this panel's default button, Power, which asks once to end.
    QTest::newRow("Power Off, no focus")
        << PanelId::Form1 << "" << int(Qt::Key_Return) << 1 << none;
    QTest::newRow("Bridge, keypad Enter")
        << PanelId::Form3 << "" << int(Qt::Key_Enter) << 1 << none;
    // Without a default button, Return with no focus does nothing.
    QTest::newRow("Battle has no default")
        << PanelId::Form4 << "" << int(Qt::Key_Return) << 0 << none;
    // With Turbo Lift focused, Return presses it: one cue is sent and no end is asked.
    QTest::newRow("Main, on Turbo Lift") << PanelId::Form2 << "Command9" << int(Qt::Key_Return) << 0
                                         << QByteArrayList{"Play c:\\brivo-fx\\TRBOLFTL.wav"};
    QTest::newRow("Battle, on Power")
        << PanelId::Form4 << "Command1" << int(Qt::Key_Return) << 1 << none;
    QTest::newRow("Engineering, on a blank")
        << PanelId::Form5 << "Command14" << int(Qt::Key_Return) << 0 << none;
    // Keypad Enter on Close neither ends the program nor sends a cue.
    QTest::newRow("Engineering, on Close")
        << PanelId::Form5 << "Command2" << int(Qt::Key_Enter) << 0 << none;
}

void PanelBehaviourTest::enterPressesTheFocusedButton() {
    QFETCH(PanelId, panel);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, endRequests);
    QFETCH(QByteArrayList, sent);
    PanelFixture f(panel);
    // The window has to be active before key events reach it.
    f.panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.panel.get()));
    QWidget* target = f.panel.get();
    if (!focus.isEmpty()) {
        target = f.button(qPrintable(focus));
        QVERIFY(target);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
    } else if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus(); // the panel itself never takes it: the keys go to its window
        QVERIFY(!QApplication::focusWidget());
    }
    // With no focus given, the key goes to the panel itself.
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(f.endRequests, endRequests);
    QCOMPARE(f.sent, sent);
    if (!focus.isEmpty()) // the focused button was the one pressed
        QCOMPARE(f.panel->focusWidget(), target);
}

void PanelBehaviourTest::jumpButtonsLieInFrontOfTheirGroups_data() {
    QTest::addColumn<PanelId>("panel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QRect>("twips");
    for (const support::PanelCase& c : support::panelCases()) {
        if (!support::isSoundPanel(c.panel))
            continue;
        // In pixels: (3120, 4800, 1095, 195) / 15 = (208, 320, 73, 13).
        QTest::addRow("%s, Bridge Sounds", c.caption) << c.panel << "Command7"
                                                      << "Frame3" << QRect(3120, 4800, 1095, 195);
        // In pixels: (1200, 5760, 1095, 195) / 15 = (80, 384, 73, 13).
        QTest::addRow("%s, Main Sounds", c.caption) << c.panel << "Command8"
                                                    << "Frame4" << QRect(1200, 5760, 1095, 195);
    }
}

void PanelBehaviourTest::jumpButtonsLieInFrontOfTheirGroups() {
    QFETCH(PanelId, panel);
    QFETCH(QString, button);
    QFETCH(QString, group);
    QFETCH(QRect, twips);
    PanelFixture f(panel);
    QPushButton* b = f.button(qPrintable(button));
    QVERIFY(b);
    // The jump button belongs to the panel, not to the group it lies over.
    QCOMPARE(b->parentWidget(), f.panel.get());
    QCOMPARE(b->geometry(), pixels(twips));
    QWidget* frame = f.panel->findChild<QWidget*>(group);
    QVERIFY(frame && frame->geometry().contains(b->geometry()));
    QSignalSpy clicked(b, &QPushButton::clicked);
    // clickAt hits the topmost widget at the centre, so getting the button back shows it lies in
    // front of the group.
    QCOMPARE(f.clickAt(b->geometry().center()), b);
    QCOMPARE(clicked.size(), 1);
}

void PanelBehaviourTest::jumpOverBridgeSoundsSwitchesPanels() {
    FrameFixture f;
    f.frame.switching().show(PanelId::Form2);
    QWidget* main = f.panel(PanelId::Form2);
    QVERIFY(main);
    QTRY_VERIFY(main->isVisible());
    // The centre of (208, 320, 73, 13) is (244, 326), on Command7.
    const QPoint centre = pixels(QRect(3120, 4800, 1095, 195)).center();
    QWidget* target = main->childAt(centre);
    QVERIFY(target);
    QCOMPARE(target->objectName(), QStringLiteral("Command7"));
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(main, centre));
    // The click switches to Bridge Sounds, hides Main, and plays nothing.
    QCOMPARE(f.frame.switching().active(), PanelId::Form3);
    QVERIFY(!main->isVisible());
    QVERIFY(f.sent.isEmpty());
}

void PanelBehaviourTest::nothingMovesWhenTheFrameShrinks() {
    PanelFixture f(PanelId::Form2);
    // findChildren returns every descendant, so controls inside groups are checked too; index i
    // pairs each widget with its saved rectangle.
    const QList<QWidget*> controls = f.panel->findChildren<QWidget*>();
    QList<QRect> before;
    for (QWidget* w : controls)
        before << w->geometry();
    const QImage large = f.image();

    // Shrinks from the fixture's 400x500.
    f.panel->resize(150, 120);
    for (int i = 0; i < controls.size(); ++i)
        QCOMPARE(controls[i]->geometry(), before[i]);
    const QImage small = f.image();
    QCOMPARE(small.size(), QSize(150, 120));
    // The small grab must be the top-left corner of the large one, so nothing was scaled or laid
    // out again.
    QCOMPARE(small, large.copy(0, 0, 150, 120));
}

void PanelBehaviourTest::consoleFaceIsBoldItalic() {
    PanelFixture f(PanelId::Form2);
    QPushButton* alert = f.button("Command4");
    QVERIFY(alert);
    const QFont asked = alert->font();
    // value(0) yields an empty string when no family is set, so the comparison fails instead of
    // crashing.
    QCOMPARE(asked.families().value(0), QStringLiteral("Crillee It BT"));
    QCOMPARE(asked.pointSizeF(), 8.25);
    // QFontInfo reports the font that matching actually resolved, not the one asked for.
    const QFontInfo got(asked);
    QVERIFY(got.bold());
    QVERIFY(got.italic());
    // The face itself, or the stand-in registered for it; never an arbitrary fallback.
    QVERIFY2(QStringList({"Crillee It BT", "DejaVu Sans", "URW Gothic"}).contains(got.family()),
             qPrintable(got.family()));
    // Buttons with no face given keep the default font.
    QCOMPARE(f.button("Command7")->font(), QFont());
}

QTEST_MAIN(PanelBehaviourTest)
#include "tst_panel_behaviour.moc"
