/*
 * Checks panel switching against the shared navigationCases table. The steps and final action of
 * each case run through the fixture; then the visible panel stack, front panel, window title and
 * Ctrl shortcuts are checked. Further tests cover sub-window keys, the reuse of panel widgets and
 * re-showing the front panel. The helpers map panel names to title captions, list the visible
 * stack by name and add the shared data columns.
 */
#include "navigation_cases.h"
#include "support/frame_fixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>

using panels::PanelId;

namespace {

// An unknown name gives an empty caption, so a comparison against it expects "[]" in the title.
QString captionOf(const QString& panel) {
    static const QMap<QString, QString> captions{{"Form1", "Power Off"},
                                                 {"Form2", "Main Sounds"},
                                                 {"Form3", "Bridge Sounds"},
                                                 {"Form4", "Battle Sounds"},
                                                 {"Form5", "Engineering Sounds"}};
    return captions.value(panel);
}

// Names come in visibleStack order, which the tests expect front panel first: after Main then
// Battle it reads Form4, Form2, Form1.
QStringList shownPanels(app::FrameWindow& frame) {
    QStringList names;
    for (PanelId id : frame.switching().visibleStack())
        names << panels::panelName(id);
    return names;
}

// With menuOnly set, only rows whose action is a menu item are kept, because shortcuts() can only
// press the Ctrl keys of menu items.
void addNavigationRows(bool menuOnly = false) {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("shown");
    for (const NavigationCase& c : navigationCases())
        if (!menuOnly || c.action.startsWith(QLatin1String("mnu")))
            QTest::newRow(c.name) << c.steps << c.action << c.shown;
}

} // namespace

class NavigationTest : public QObject {
    Q_OBJECT
private slots:
    void shownPanelsAfterClick_data() { addNavigationRows(); }
    void shownPanelsAfterClick();
    void titleNamesFrontPanel_data() { addNavigationRows(); }
    void titleNamesFrontPanel();
    void shortcuts_data() { addNavigationRows(true); }
    void shortcuts();
    void windowKeysLeavePanelsAlone_data();
    void windowKeysLeavePanelsAlone();
    void sameWindowComesBack();
    void showingActivePanelChangesNothing();
};

// After the steps and the action, the shown panels appear in order, the first is active, visible
// and maximised, and every other panel created so far is hidden. Nothing was sent to the fixture's
// sent list.
void NavigationTest::shownPanelsAfterClick() {
    QFETCH(QStringList, steps);
    QFETCH(QString, action);
    QFETCH(QStringList, shown);
    FrameFixture f;
    for (const QString& step : steps)
        QVERIFY2(f.perform(step), qPrintable(step));
    QVERIFY2(f.perform(action), qPrintable(action));

    QCOMPARE(shownPanels(f.frame), shown);
    QCOMPARE(panels::panelName(*f.frame.switching().active()), shown.first());
    QWidget* front = f.panel(FrameFixture::panelId(shown.first()));
    QVERIFY(front->isVisible());
    QVERIFY(front->parentWidget()->isMaximized());
    for (PanelId id : panels::allPanels)
        if (QWidget* p = f.panel(id); p && !shown.contains(panels::panelName(id)))
            QVERIFY2(p->isHidden() || !p->isVisible(), qPrintable(panels::panelName(id)));
    QVERIFY(!f.sent.size()); // changing panels never plays anything
}

void NavigationTest::titleNamesFrontPanel() {
    QFETCH(QStringList, steps);
    QFETCH(QString, action);
    QFETCH(QStringList, shown);
    FrameFixture f;
    // The title is checked after every step, not only the last, so a stale title partway through
    // fails. For steps {"mnuMain"} with action "mnuBattle", it expects "[Main Sounds]" and then
    // "[Battle Sounds]".
    for (const QString& step : steps + QStringList{action}) {
        QVERIFY2(f.perform(step), qPrintable(step));
        const QString front = panels::panelName(*f.frame.switching().active());
        QCOMPARE(f.frame.windowTitle(),
                 QStringLiteral("Orvane Sound Modual - [%1]").arg(captionOf(front)));
    }
    QCOMPARE(f.frame.windowTitle(),
             QStringLiteral("Orvane Sound Modual - [%1]").arg(captionOf(shown.first())));
}

void NavigationTest::shortcuts() {
    QFETCH(QStringList, steps);
    QFETCH(QString, action);
    QFETCH(QStringList, shown);
    static const QMap<QString, Qt::Key> keys{{"mnuMain", Qt::Key_M},
                                             {"mnuBattle", Qt::Key_B},
                                             {"mnuBridge", Qt::Key_D},
                                             {"mnuEngineering", Qt::Key_E}};
    FrameFixture f;
    // Shortcuts only fire while the window is active, so the test waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(&f.frame));
    for (const QString& step : steps)
        QVERIFY2(f.perform(step), qPrintable(step));
    QVERIFY(keys.contains(action));
    // The action's key is sent with Ctrl to the frame, e.g. "mnuBridge" gives Ctrl+D.
    QTest::keyClick(&f.frame, keys[action], Qt::ControlModifier);
    QCOMPARE(shownPanels(f.frame), shown);
}

// Gives 2 focuses x 5 keys = 10 rows, named like "Ctrl+Tab on Command4" or "Ctrl+W on panel".
void NavigationTest::windowKeysLeavePanelsAlone_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("focus"); // a button of the front panel, or the panel itself
    // The empty string stands for the panel itself; *focus is then the terminating zero, so the
    // row name says "panel".
    for (const char* focus : {"Command4", ""}) {
        for (const char* keys : {"Ctrl+Tab", "Ctrl+Shift+Tab", "Ctrl+W", "Ctrl+F4", "Ctrl+F6"})
            QTest::addRow("%s on %s", keys, *focus ? focus : "panel")
                << QKeySequence(QString::fromLatin1(keys)) << QString::fromLatin1(focus);
    }
}

// With Main and then Battle opened, none of these child-window keys may close, cycle or reorder
// panels. Whether the focus is on a button or on the panel, the stack, front panel and title must
// stay as they were.
void NavigationTest::windowKeysLeavePanelsAlone() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, focus);
    FrameFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.frame));
    QVERIFY(f.perform(QStringLiteral("mnuMain")));
    QVERIFY(f.perform(QStringLiteral("mnuBattle")));
    QWidget* battle = f.panel(PanelId::Form4);
    QWidget* target = focus.isEmpty() ? battle : battle->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QTest::keySequence(target, keys);
    QCOMPARE(shownPanels(f.frame), (QStringList{"Form4", "Form2", "Form1"}));
    QCOMPARE(f.frame.switching().active(), PanelId::Form4);
    QCOMPARE(f.frame.windowTitle(), QStringLiteral("Orvane Sound Modual - [Battle Sounds]"));
}

// Panels are hidden and reused, not rebuilt. After Power Off, Main, Power Off and Main again, the
// same widget pointers come back and only two sub-windows exist.
void NavigationTest::sameWindowComesBack() {
    FrameFixture f;
    QWidget* powerOff = f.panel(PanelId::Form1);
    QVERIFY(f.perform(QStringLiteral("Form1.Command2")));
    QWidget* main = f.panel(PanelId::Form2);
    QVERIFY(powerOff->isHidden() || !powerOff->isVisible());
    QVERIFY(f.perform(QStringLiteral("Form2.Command2")));
    QCOMPARE(f.panel(PanelId::Form1), powerOff);
    QVERIFY(f.perform(QStringLiteral("Form1.Command2")));
    QCOMPARE(f.panel(PanelId::Form2), main);
    QCOMPARE(f.frame.mdiArea()->subWindowList().size(), 2);
}

// A second mnuBattle and Form4's Command3, with Battle already in front, leave the stacking order,
// title and stack exactly as they were.
void NavigationTest::showingActivePanelChangesNothing() {
    FrameFixture f;
    QVERIFY(f.perform(QStringLiteral("mnuBattle")));
    const QList<QMdiSubWindow*> before = f.frame.mdiArea()->subWindowList(QMdiArea::StackingOrder);
    const QString title = f.frame.windowTitle();
    QVERIFY(f.perform(QStringLiteral("mnuBattle")));
    QVERIFY(f.perform(QStringLiteral("Form4.Command3")));
    QCOMPARE(f.frame.mdiArea()->subWindowList(QMdiArea::StackingOrder), before);
    QCOMPARE(f.frame.windowTitle(), title);
    QCOMPARE(shownPanels(f.frame), (QStringList{"Form4", "Form1"}));
}

QTEST_MAIN(NavigationTest)
#include "tst_navigation.moc"
