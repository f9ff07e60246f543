// The About box for keyboard and screen reader users: what it is called, which keys put it
// away, and where the focus goes afterwards.
#include "about/about_box.h"
#include "about_fixture.h"
#include "ui/console_look.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>

using panels::PanelId;

class AboutKeysTest : public QObject {
    Q_OBJECT
private slots:
    // Installed once, before any box is built.
    void initTestCase() { ui::installConsoleLook(); }
    void theBoxIsADialogNamedByItsCaption();
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void keysPutTheBoxAway_data();
    void keysPutTheBoxAway();
};

// The box reports the Dialog role and its window title as its accessible name, and the login
// button is marked as the default button.
void AboutKeysTest::theBoxIsADialogNamedByItsCaption() {
    const std::unique_ptr<QWidget> box = about::createAboutBox();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box.get());
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Dialog);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Orvane Sound Modual About Box"));
    auto* login = box->findChild<QPushButton*>(QStringLiteral("Command1"));
    QVERIFY(login && login->isDefault());
}

void AboutKeysTest::everyControlIsNamed_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    // Compared without regard to case, so "Log into" also matches "log into".
    QTest::addColumn<QString>("nameHas"); // a word the spoken name must have
    QTest::newRow("emblem") << "Image3" << QAccessible::Graphic << "emblem";
    QTest::newRow("side panel") << "Image2" << QAccessible::Graphic << "panel";
    QTest::newRow("viewscreen") << "Image1" << QAccessible::Graphic << "planet";
    QTest::newRow("credit line") << "Label1" << QAccessible::StaticText << "version 1.0";
    QTest::newRow("later versions") << "Label2" << QAccessible::StaticText << "later versions";
    QTest::newRow("login") << "Command1" << QAccessible::Button << "Log into";
}

void AboutKeysTest::everyControlIsNamed() {
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, nameHas);
    const std::unique_ptr<QWidget> box = about::createAboutBox();
    auto* widget = box->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);
    QCOMPARE(face->role(), role);
    const QString name = face->text(QAccessible::Name);
    QVERIFY2(name.contains(nameHas, Qt::CaseInsensitive), qPrintable(name));
    if (role == QAccessible::Graphic) // a picture says what it shows
        QVERIFY(!face->text(QAccessible::Description).isEmpty());
    if (role == QAccessible::Button) // its caption does not say that it closes the box
        QCOMPARE(face->text(QAccessible::Description), QStringLiteral("Closes the About box"));
}

void AboutKeysTest::keysPutTheBoxAway_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("kept"); // hidden and kept, or closed and gone
    // Every row except the close box only hides the box, so the frame can show it again later.
    QTest::newRow("Return") << "Return" << true;
    QTest::newRow("keypad Enter") << "Enter" << true;
    QTest::newRow("Space") << "Space" << true;
    QTest::newRow("Escape") << "Escape" << true;
    QTest::newRow("its button") << "click" << true;
    QTest::newRow("its close box") << "close" << false;
}

// The frame shows Form2 with Command11 focused, "&About" opens the box with the focus on its login
// button, and the row's way of dismissing it is applied. Afterwards the frame must be active
// again, with the focus and the active panel as they were, and nothing in the fixture's sent list.
void AboutKeysTest::keysPutTheBoxAway() {
    QFETCH(QString, how);
    QFETCH(bool, kept);
    AboutFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.frame));
    f.frame.switching().show(PanelId::Form2);
    auto* wasFocused =
        f.panel(PanelId::Form2)->findChild<QPushButton*>(QStringLiteral("Command11"));
    QVERIFY(wasFocused);
    wasFocused->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), wasFocused);

    f.about();
    // A QPointer turns null once the box is deleted, which the kept check below relies on.
    QPointer<QWidget> box = f.frame.aboutBox();
    QTRY_COMPARE(QApplication::activeWindow(), box.data());
    auto* login = box->findChild<QPushButton*>(QStringLiteral("Command1"));
    QCOMPARE(QApplication::focusWidget(), login);

    static const QMap<QString, Qt::Key> keys{{"Return", Qt::Key_Return},
                                             {"Enter", Qt::Key_Enter},
                                             {"Space", Qt::Key_Space},
                                             {"Escape", Qt::Key_Escape}};
    // Named keys are pressed on the login button, "click" clicks its centre, and any other row
    // closes the window, where close() must report that the window closed.
    if (keys.contains(how))
        QTest::keyClick(login, keys[how]);
    else if (how == QLatin1String("click"))
        QTest::mouseClick(login, Qt::LeftButton, {}, login->rect().center());
    else
        QVERIFY(box->close());
    // Delivers pending deleteLater events now, so that a closed box is already destroyed and the
    // QPointer is null when it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Polls until the box is hidden or gone, since hiding may happen only after events are
    // processed.
    QTRY_VERIFY(!box || !box->isVisible());
    QCOMPARE(box != nullptr, kept);
    // Back to the frame, with the focus where it was before "&About".
    QTRY_COMPARE(QApplication::activeWindow(), &f.frame);
    QCOMPARE(QApplication::focusWidget(), wasFocused);
    QCOMPARE(f.frame.switching().active(), PanelId::Form2);
    QVERIFY(f.sent.isEmpty());
}

QTEST_MAIN(AboutKeysTest)
#include "tst_about_keys.moc"
