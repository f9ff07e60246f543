/*
 * Checks what the frame window looks like and how it behaves: its start-up geometry, title, icon
 * and background, the menu bar's items and shortcuts, the About box, frameless maximised panel
 * sub-windows, and a resize that clips panels. Each test builds its own FrameFixture, so no state
 * carries from one test to the next. menuBar runs once per row of menuBar_data.
 */
#include "support/frame_fixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

using panels::PanelId;

class FrameWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsOnPowerOffPanelOnly();
    void menuBar_data();
    void menuBar();
    void aboutIsACommandOnTheBar();
    void panelsHaveNoWindowControls();
    void resizingCutsOffRatherThanScales();
};

// At start-up only the Power Off panel (Form1) exists: no other panel, a single sub-window and no
// About box.
void FrameWindowTest::startsOnPowerOffPanelOnly() {
    FrameFixture f;
    QCOMPARE(f.frame.objectName(), QStringLiteral("MDIForm1"));
    QCOMPARE(f.frame.pos(), QPoint(61, 67));
    QCOMPARE(f.frame.frameGeometry().size(), QSize(540, 478));
    QVERIFY(!f.frame.isMinimized() && !f.frame.isMaximized());
    QCOMPARE(f.frame.windowTitle(), QStringLiteral("Orvane Sound Modual - [Power Off]"));
    QCOMPARE(f.frame.mdiArea()->background().color(), QColor(Qt::white));
    // The icon is polled with QTRY_VERIFY, so it may appear a little after the fixture is built.
    QTRY_VERIFY(f.frame.windowIcon().availableSizes().contains(QSize(32, 32)));

    QWidget* powerOff = f.panel(PanelId::Form1);
    QVERIFY(powerOff);
    QCOMPARE(powerOff->objectName(), QStringLiteral("Form1"));
    QVERIFY(powerOff->isVisible());
    QCOMPARE(f.frame.switching().active(), PanelId::Form1);
    auto* sub = qobject_cast<QMdiSubWindow*>(powerOff->parentWidget());
    QVERIFY(sub && sub->isMaximized());
    // A maximised sub-window covers the whole viewport rectangle.
    QCOMPARE(sub->geometry(), f.frame.mdiArea()->viewport()->rect());
    for (PanelId id : {PanelId::Form2, PanelId::Form3, PanelId::Form4, PanelId::Form5})
        QVERIFY(!f.panel(id));
    QCOMPARE(f.frame.mdiArea()->subWindowList().size(), 1);
    QVERIFY(!f.frame.aboutBox());
}

// Each row gives a menu's object name, or empty for the bar itself, and an index into that menu's
// actions.
void FrameWindowTest::menuBar_data() {
    QTest::addColumn<QString>("menu"); // empty: on the bar itself
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");

    QTest::newRow("File") << "" << 0 << "mnuFile"
                          << "&File" << QKeySequence();
    QTest::newRow("Sound") << "" << 1 << "mnuSound"
                           << "&Sound Moduals" << QKeySequence();
    QTest::newRow("About") << "" << 2 << "mnuAbout"
                           << "&About" << QKeySequence();
    QTest::newRow("Quit") << "mnuFile" << 0 << "mnuQuit"
                          << "&Quit" << QKeySequence("Ctrl+Q");
    QTest::newRow("Main") << "mnuSound" << 0 << "mnuMain"
                          << "&Main Sounds" << QKeySequence("Ctrl+M");
    QTest::newRow("Battle") << "mnuSound" << 1 << "mnuBattle"
                            << "&Battle Sounds" << QKeySequence("Ctrl+B");
    QTest::newRow("Bridge") << "mnuSound" << 2 << "mnuBridge"
                            << "Bri&dge Sounds" << QKeySequence("Ctrl+D");
    QTest::newRow("Engineering") << "mnuSound" << 3 << "mnuEngineering"
                                 << "&Engineering Sounds" << QKeySequence("Ctrl+E");
}

void FrameWindowTest::menuBar() {
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    FrameFixture f;

    QList<QAction*> items;
    if (menu.isEmpty()) {
        items = f.frame.menuBar()->actions();
        // The bar holds exactly 3 entries, File holds 1 and Sound Moduals holds 4, so adding an
        // item means changing these counts as well as the rows.
        QCOMPARE(items.size(), 3);
    } else {
        auto* dropDown = f.frame.findChild<QMenu*>(menu);
        QVERIFY(dropDown);
        items = dropDown->actions();
        QCOMPARE(items.size(), menu == QLatin1String("mnuFile") ? 1 : 4);
    }
    QAction* item = items.value(position);
    QVERIFY(item);
    // A bar entry that opens a drop-down is an action whose menu() carries the object name, e.g.
    // "mnuFile"; About has no menu, so the action's own name is used.
    const QString itemName = item->menu() ? item->menu()->objectName() : item->objectName();
    QCOMPARE(itemName, name);
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->shortcut(), shortcut);
    QVERIFY(item->isEnabled() && item->isVisible() && !item->isCheckable());
}

// About is a plain command on the bar, not a drop-down. Triggering it opens a top-level box with
// no parent widget.
void FrameWindowTest::aboutIsACommandOnTheBar() {
    FrameFixture f;
    QAction* about = f.menuItem(QStringLiteral("mnuAbout"));
    QVERIFY(about);
    QVERIFY(!about->menu());
    about->trigger();
    QWidget* box = f.frame.aboutBox();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(box->isWindow());
    QCOMPARE(box->windowTitle(), QStringLiteral("Orvane Sound Modual About Box"));
    QVERIFY(!box->parentWidget());
}

void FrameWindowTest::panelsHaveNoWindowControls() {
    FrameFixture f;
    // Opening Battle Sounds from Power Off gives exactly two sub-windows, and both must be
    // frameless and maximised with no title-bar buttons.
    f.menuItem(QStringLiteral("mnuBattle"))->trigger();
    const QList<QMdiSubWindow*> windows = f.frame.mdiArea()->subWindowList();
    QCOMPARE(windows.size(), 2);
    for (QMdiSubWindow* w : windows) {
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!(w->windowFlags() & Qt::WindowSystemMenuHint));
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(w->windowFlags() & Qt::WindowMinMaxButtonsHint));
        QVERIFY(w->isMaximized());
    }
    // A maximised child's buttons must not be merged into the menu bar either.
    QVERIFY(!f.frame.menuBar()->cornerWidget(Qt::TopRightCorner));
    QVERIFY(!f.frame.menuBar()->cornerWidget(Qt::TopLeftCorner));
}

// After a shrink to 200x150, the sub-window still equals the viewport and the panel's origin stays
// at the viewport's (0,0). Command2 keeps its geometry, so content is cut off at the right and
// bottom instead of moving or scaling.
void FrameWindowTest::resizingCutsOffRatherThanScales() {
    FrameFixture f;
    QWidget* powerOff = f.panel(PanelId::Form1);
    auto* open = powerOff->findChild<QAbstractButton*>(QStringLiteral("Command2"));
    QVERIFY(open);
    const QRect before = open->geometry();
    f.frame.resize(200, 150);
    // Waits until the layout has actually shrunk the viewport before comparing.
    QTRY_VERIFY(f.frame.mdiArea()->viewport()->height() < 150);
    QCOMPARE(powerOff->parentWidget()->geometry(), f.frame.mdiArea()->viewport()->rect());
    QCOMPARE(open->geometry(), before);
    QCOMPARE(powerOff->mapTo(f.frame.mdiArea()->viewport(), QPoint(0, 0)), QPoint(0, 0));
}

QTEST_MAIN(FrameWindowTest)
#include "tst_frame_window.moc"
