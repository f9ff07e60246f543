// The face a console caption is really drawn in, as the font machinery resolved it. Where
// the console face itself is not installed, its stand-in must be the real bold oblique (or
// oblique) cut of DejaVu Sans (fonts-dejavu-extra), not a slanted copy of the upright one
// or another family.
#include "about/about_box.h"
#include "panel_fixture.h"

#include <optional>
#include <QFontInfo>
#include <QLabel>

using panels::PanelId;

class ConsoleFaceTest : public QObject {
    Q_OBJECT
private slots:
    void captionIsDrawnInTheConsoleFace_data();
    void captionIsDrawnInTheConsoleFace();
};

void ConsoleFaceTest::captionIsDrawnInTheConsoleFace_data() {
    QTest::addColumn<int>("panel"); // -1: the About box
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("standInStyle");
    QTest::newRow("Power Off: Open button") << int(PanelId::Form1) << "Command2"
                                            << "Bold Oblique";
    QTest::newRow("Main: RED ALERT button") << int(PanelId::Form2) << "Command4"
                                            << "Bold Oblique";
    QTest::newRow("Engineering: group caption") << int(PanelId::Form5) << "Frame5"
                                                << "Bold Oblique";
    QTest::newRow("About: credit line") << -1 << "Label1"
                                        << "Oblique";
}

void ConsoleFaceTest::captionIsDrawnInTheConsoleFace() {
    QFETCH(int, panel);
    QFETCH(QString, widget);
    QFETCH(QString, standInStyle);

    ui::installConsoleLook();
    std::optional<PanelFixture> fixture;
    std::unique_ptr<QWidget> aboutBox;
    QWidget* window = nullptr;
    if (panel < 0) {
        aboutBox = about::createAboutBox();
        window = aboutBox.get();
        window->show();
    } else {
        window = fixture.emplace(PanelId(panel)).panel.get();
    }
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* caption = window->findChild<QWidget*>(widget);
    QVERIFY(caption);

    const QFontInfo resolved = caption->fontInfo();
    if (resolved.family() == QLatin1String("Crillee It BT"))
        return; // the console face itself is installed
    QCOMPARE(resolved.family(), QStringLiteral("DejaVu Sans"));
    // A slanted copy of the upright cut reports the upright cut's style here.
    QCOMPARE(resolved.styleName(), standInStyle);
}

QTEST_MAIN(ConsoleFaceTest)
#include "tst_console_face.moc"
