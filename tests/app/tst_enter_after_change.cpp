// Enter right after the panels change presses the button the focus went to, never Power: after
// start-up, and after every menu item, jump button, "Open" and "Close".
#include "navigation_cases.h"
#include "support/frame_fixture.h"

#include <memory>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <vector>

using panels::PanelId;

class EnterAfterChangeTest : public QObject {
    Q_OBJECT
private slots:
    void enterNeverQuits_data();
    void enterNeverQuits();
};

void EnterAfterChangeTest::enterNeverQuits_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("key");
    QTest::newRow("start-up, Return") << QStringList{} << int(Qt::Key_Return);
    QTest::newRow("start-up, keypad Enter") << QStringList{} << int(Qt::Key_Enter);
    for (const NavigationCase& c : navigationCases())
        QTest::newRow(c.name) << c.steps + QStringList{c.action} << int(Qt::Key_Return);
}

void EnterAfterChangeTest::enterNeverQuits() {
    QFETCH(QStringList, steps);
    QFETCH(int, key);
    FrameFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.frame));
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1String("mnu"))) {
            f.menuItem(step)->trigger();
            continue;
        }
        const QStringList parts = step.split(QLatin1Char('.'));
        QVERIFY2(f.click(static_cast<PanelId>(parts[0].mid(4).toInt() - 1), parts[1]),
                 qPrintable(step));
    }

    // Spies on the Command1 button of each panel that exists before the key, so a click on that
    // button on any panel, front or hidden, is caught.
    std::vector<std::unique_ptr<QSignalSpy>> powerPresses;
    for (PanelId id : panels::allPanels)
        if (QWidget* panel = f.panel(id))
            powerPresses.push_back(std::make_unique<QSignalSpy>(
                panel->findChild<QPushButton*>(QStringLiteral("Command1")), &QPushButton::clicked));
    // The front panel is recorded before the key, because the key itself may change which panel is
    // in front.
    QWidget* front = f.panel(*f.frame.switching().active());
    QWidget* target = QApplication::focusWidget();
    QVERIFY2(target, "the keys go nowhere");
    auto* focused = qobject_cast<QPushButton*>(target);
    std::unique_ptr<QSignalSpy> pressed;
    // The spy exists only when the focus is a push button; otherwise the check below fails first
    // and returns, so the spy is never used while null.
    if (focused)
        pressed = std::make_unique<QSignalSpy>(focused, &QPushButton::clicked);

    // The key goes straight to the focus widget.
    QTest::keyClick(target, Qt::Key(key));
    for (const auto& power : powerPresses)
        QVERIFY2(power->isEmpty(), "Enter pressed Power");
    // It pressed the button the focus went to, on the panel that was in front.
    QVERIFY2(focused && front->isAncestorOf(focused), qPrintable(target->objectName()));
    // Exactly one click is required.
    QCOMPARE(pressed->size(), 1);
}

QTEST_MAIN(EnterAfterChangeTest)
#include "tst_enter_after_change.moc"
