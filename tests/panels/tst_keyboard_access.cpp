// What a keyboard or screen reader user meets on each panel inside the real frame window:
// where the focus lands, the order Tab takes, and the name and description of every button.
#include "sound/recordings.h"
#include "support/console_cases.h"
#include "support/frame_fixture.h"

#include <algorithm>
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>

using panels::PanelId;

namespace {

// The panel's push buttons as a sighted reader meets them: top to bottom, then left to right.
QList<QPushButton*> readingOrder(QWidget* panel) {
    QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
    auto place = [panel](const QPushButton* b) {
        const QPoint at = b->mapTo(panel, QPoint(0, 0));
        return std::pair(at.y(), at.x());
    };
    std::stable_sort(buttons.begin(), buttons.end(),
                     [&place](auto* a, auto* b) { return place(a) < place(b); });
    return buttons;
}

QStringList names(const QList<QPushButton*>& buttons) {
    QStringList list;
    for (const QPushButton* b : buttons)
        list << b->objectName();
    return list;
}

// The panel in front of the active frame, shown over Power Off as the menu shows it; nullptr
// when it does not come.
QWidget* frontPanel(FrameFixture& f, PanelId id) {
    if (!QTest::qWaitForWindowActive(&f.frame))
        return nullptr;
    f.frame.switching().show(id);
    QWidget* panel = f.panel(id);
    return panel && panel->isVisible() ? panel : nullptr;
}

QString captionOf(PanelId id) {
    for (const support::PanelCase& c : support::panelCases())
        if (c.panel == id)
            return QString::fromLatin1(c.caption);
    return {};
}

struct SpokenCase {
    QString name;
    QString description; // empty: none needed
};

// What a screen reader says for each button: from the sound buttons' cases, and the buttons
// every panel shares.
QMap<QString, SpokenCase> spoken(PanelId id) {
    QMap<QString, SpokenCase> expected{
        {"Command1", {"Power", "Ends the program at once"}},
    };
    if (id == PanelId::Form1) {
        expected.insert("Command2", {"Open", "Hides Power Off and shows Main Sounds"});
        return expected;
    }
    // Close names its panel: Where Am I on a panel's first focus tells which panel it is.
    expected.insert("Command2",
                    {"Close", QStringLiteral("Hides %1 and shows Power Off").arg(captionOf(id))});
    expected.insert("Command3", {"Go to Battle Sounds", ""});
    expected.insert("Command7", {"Go to Bridge Sounds", ""});
    expected.insert("Command8", {"Go to Main Sounds", ""});
    expected.insert("Command18", {"Go to Engineering Sounds", ""});
    for (const support::SoundButtonCase& c : support::soundButtonCases()) {
        if (c.panel != id)
            continue;
        if (c.plays)
            expected.insert(c.button, {QString::fromLatin1(c.caption).trimmed(),
                                       QStringLiteral("Plays %1").arg(sound::heardIn(c.plays))});
        else
            expected.insert(c.button, {"No function", ""});
    }
    return expected;
}

} // namespace

class KeyboardAccessTest : public QObject {
    Q_OBJECT
private slots:
    void clickOnTheBareConsoleKeepsTheFocus_data() { addPanelRows(); }
    void clickOnTheBareConsoleKeepsTheFocus();
    void focusLandsOnTheFirstButtonButPower_data() { addPanelRows(); }
    void focusLandsOnTheFirstButtonButPower();
    void tabFollowsTheReadingOrder_data();
    void tabFollowsTheReadingOrder();
    void everyButtonIsNamed_data() { addPanelRows(); }
    void everyButtonIsNamed();
    void blankButtonsStillTakeFocusAndClicks();

private:
    static void addPanelRows();
};

void KeyboardAccessTest::addPanelRows() {
    QTest::addColumn<PanelId>("panel");
    for (const support::PanelCase& c : support::panelCases())
        QTest::newRow(c.caption) << c.panel;
}

void KeyboardAccessTest::clickOnTheBareConsoleKeepsTheFocus() {
    QFETCH(PanelId, panel);
    FrameFixture f;
    QWidget* p = frontPanel(f, panel);
    QVERIFY(p);
    QCOMPARE(p->focusPolicy(), Qt::NoFocus);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(qobject_cast<QPushButton*>(focused));

    for (const support::PixelCase& bare : support::pixelCases()) {
        if (bare.soundPanelsOnly && !support::isSoundPanel(panel))
            continue;
        QVERIFY2(!p->childAt(bare.at), bare.what);
        QTest::mouseClick(p, Qt::LeftButton, {}, bare.at);
        QVERIFY2(QApplication::focusWidget() == focused, bare.what);
    }
}

void KeyboardAccessTest::focusLandsOnTheFirstButtonButPower() {
    QFETCH(PanelId, panel);
    FrameFixture f;
    QWidget* p = frontPanel(f, panel);
    QVERIFY(p);
    QList<QPushButton*> order = readingOrder(p);
    order.removeOne(p->findChild<QPushButton*>(QStringLiteral("Command1")));
    QTRY_COMPARE(QApplication::focusWidget(), order.first());
}

void KeyboardAccessTest::tabFollowsTheReadingOrder_data() {
    QTest::addColumn<PanelId>("panel");
    QTest::addColumn<bool>("backwards");
    for (const support::PanelCase& c : support::panelCases()) {
        QTest::addRow("%s, Tab", c.caption) << c.panel << false;
        QTest::addRow("%s, Shift+Tab", c.caption) << c.panel << true;
    }
}

void KeyboardAccessTest::tabFollowsTheReadingOrder() {
    QFETCH(PanelId, panel);
    QFETCH(bool, backwards);
    FrameFixture f;
    QWidget* p = frontPanel(f, panel);
    QVERIFY(p);
    QList<QPushButton*> order = readingOrder(p);
    if (backwards)
        std::reverse(order.begin(), order.end());
    QPushButton* start = order.first();
    start->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), start);

    // Round once and back to the start: the focus never leaves the panel in front, not even
    // for the panel shown behind it.
    QList<QPushButton*> visited{start};
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        auto* now = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QVERIFY2(now, "the focus left the buttons");
        visited << now;
    }
    QCOMPARE(visited.takeLast(), start);
    QCOMPARE(names(visited), names(order));
    QCOMPARE(f.frame.switching().active(), panel);
    QVERIFY(f.sent.isEmpty());
}

void KeyboardAccessTest::everyButtonIsNamed() {
    QFETCH(PanelId, panel);
    FrameFixture f;
    QWidget* p = frontPanel(f, panel);
    QVERIFY(p);
    const QMap<QString, SpokenCase> expected = spoken(panel);
    const QList<QPushButton*> buttons = p->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), expected.size());
    for (QPushButton* b : buttons) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
        QVERIFY(face);
        const QString what = b->objectName();
        QVERIFY2(expected.contains(what), qPrintable(what));
        QCOMPARE(face->role(), QAccessible::Button);
        QCOMPARE(face->text(QAccessible::Name), expected[what].name);
        QCOMPARE(face->text(QAccessible::Description), expected[what].description);
        // Words a listener understands, never a file name.
        QVERIFY2(!face->text(QAccessible::Description).contains(".wav", Qt::CaseInsensitive),
                 qPrintable(what));
        QVERIFY2(face->state().focusable, qPrintable(what));
    }
    // The panel is a plain holder of the buttons, never a stop of its own.
    QAccessibleInterface* holder = QAccessible::queryAccessibleInterface(p);
    QVERIFY(holder && !holder->state().focusable);
}

void KeyboardAccessTest::blankButtonsStillTakeFocusAndClicks() {
    FrameFixture f;
    QWidget* p = frontPanel(f, PanelId::Form5);
    QVERIFY(p);
    for (const char* name : {"Command13", "Command14", "Command15", "Command16"}) {
        auto* blank = p->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(blank);
        QSignalSpy clicked(blank, &QPushButton::clicked);
        QTest::mouseClick(blank, Qt::LeftButton, {}, blank->rect().center());
        QCOMPARE(QApplication::focusWidget(), blank);
        QTest::keyClick(blank, Qt::Key_Return);
        QCOMPARE(clicked.size(), 2);
    }
    QVERIFY(f.sent.isEmpty());
    QCOMPARE(f.frame.switching().active(), PanelId::Form5);
}

QTEST_MAIN(KeyboardAccessTest)
#include "tst_keyboard_access.moc"
