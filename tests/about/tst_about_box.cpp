/*
 * Tests the About box from about::createAboutBox on its own, without the frame window: its window
 * properties, where each child sits and how they are stacked, the label fonts and colours, the
 * login button, the picture files on disk and as shown, and the program icon's sizes. Every test
 * that needs a box builds a fresh one held in a unique_ptr, so nothing but the console look,
 * installed once in initTestCase, carries from one test to the next. All expected rectangles pass
 * through twips, which divides each value by 15.
 */
#include "about/about_box.h"
#include "about/art.h"
#include "about/program_icon.h"
#include "ui/console_look.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows that the slot
// of the same name reads with QFETCH.
class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void isABlackWindowOfItsOwn();
    void controls_data();
    void controls();
    void texts_data();
    void texts();
    void loginButtonIsWhiteInTheDefaultFont();
    void pictures_data();
    void pictures();
    void picturesInTheBox_data();
    void picturesInTheBox();
    void iconComesInDesktopSizes();
};

namespace {
// Integer division truncates each value, e.g. twips(2280, 5880, 3495, 375) gives the rectangle
// (152, 392, 233, 25).
QRect twips(int left, int top, int width, int height) {
    return {left / 15, top / 15, width / 15, height / 15};
}
} // namespace

void AboutBoxTest::initTestCase() {
    // Installed before any test function runs, so every box built below uses it.
    ui::installConsoleLook(); // the labels are measured in the console face
}

void AboutBoxTest::isABlackWindowOfItsOwn() {
    const std::unique_ptr<QWidget> box = about::createAboutBox();
    QCOMPARE(box->objectName(), QStringLiteral("Form6"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Orvane Sound Modual About Box"));
    QVERIFY(!box->parentWidget());
    QCOMPARE(box->windowType(), Qt::Window);
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!box->isVisible());
    // With this attribute off, closing the box does not count towards Qt quitting the application
    // when the last window closes.
    QVERIFY(!box->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(!box->windowIcon().isNull());
    // QImage equality also requires equal formats, so the file is converted before the 32 px
    // pixmap's image is compared with it.
    QCOMPARE(box->windowIcon().pixmap(32).toImage(),
             QImage(QString::fromLatin1(about::art::iconFiles[0]))
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));

    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // twips(930, 1260, 8070, 6750) is (62, 84, 538, 450).
    QCOMPARE(box->frameGeometry(), twips(930, 1260, 8070, 6750)); // outer size
    const QImage shot = box->grab().toImage();
    // Both bottom corners, 2 pixels in from the edges, must show the black background.
    QCOMPARE(shot.pixelColor(box->width() - 2, box->height() - 2), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(2, box->height() - 2), QColor(Qt::black));
}

void AboutBoxTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<int>("fromFront"); // 0: in front of all the others

    // Rows run front to back: Command1 lies over every other control and Image1 lies under all of
    // them.
    QTest::newRow("Command1") << "Command1" << twips(2280, 5880, 3495, 375) << 0;
    QTest::newRow("Label2") << "Label2" << twips(1320, 4440, 5535, 855) << 1;
    QTest::newRow("Label1") << "Label1" << twips(1200, 1920, 5775, 615) << 2;
    QTest::newRow("Image3") << "Image3" << twips(120, 120, 1950, 1650) << 3;
    QTest::newRow("Image2") << "Image2" << twips(6240, 120, 1710, 1695) << 4;
    QTest::newRow("Image1") << "Image1" << twips(2760, 2640, 2535, 1695) << 5;
}

void AboutBoxTest::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(int, fromFront);

    const std::unique_ptr<QWidget> box = about::createAboutBox();
    auto* control = box->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), box.get());
    QCOMPARE(control->geometry(), place);

    // Only direct children are taken, so widgets nested inside a control do not shift the indexes.
    QList<QWidget*> stack = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::reverse(stack.begin(), stack.end()); // children are listed back to front
    // Exactly six children: an added widget would change every fromFront index.
    QCOMPARE(stack.size(), 6);
    QCOMPARE(stack.indexOf(control), fromFront);
}

void AboutBoxTest::texts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("credit line") << "Label1" << QColor(255, 0, 0);
    QTest::newRow("later versions") << "Label2" << QColor(0, 0, 255);
}

void AboutBoxTest::texts() {
    QFETCH(QString, name);
    QFETCH(QColor, colour);

    const std::unique_ptr<QWidget> box = about::createAboutBox();
    auto* label = box->findChild<QLabel*>(name);
    QVERIFY(label);
    // trimmed() makes text that is only spaces count as empty.
    QVERIFY(!label->text().trimmed().isEmpty());
    QCOMPARE(label->font().family(), QStringLiteral("Crillee It BT"));
    QCOMPARE(label->font().pointSize(), 12);
    QCOMPARE(label->font().weight(), QFont::Normal);
    QVERIFY(label->wordWrap());

    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // The wrapped text must fit in the height set by controls_data at the label's current width;
    // otherwise the last lines would be cut off.
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
             "the wrapped text runs out of its box");
    const QImage shot = label->grab().toImage();
    // Edge pixels of the glyphs blend with the background, so only some pixels match the colour
    // exactly; one exact match is enough, and the loops stop as soon as one is found.
    bool inColour = false;
    for (int y = 0; y < shot.height() && !inColour; ++y)
        for (int x = 0; x < shot.width() && !inColour; ++x)
            inColour = shot.pixelColor(x, y) == colour;
    QVERIFY2(inColour, "no pixel of the text colour");
    // The bottom-right pixel of the label's own grab must be black.
    QCOMPARE(shot.pixelColor(shot.width() - 1, shot.height() - 1), QColor(Qt::black));
}

void AboutBoxTest::loginButtonIsWhiteInTheDefaultFont() {
    const std::unique_ptr<QWidget> box = about::createAboutBox();
    auto* login = box->findChild<QPushButton*>(QStringLiteral("Command1"));
    QVERIFY(login);
    QCOMPARE(login->text(), QStringLiteral("Log into The Orvane Sound Modual."));
    // QApplication::font(widget) is the default font for the widget's class, so this holds only if
    // no other font was set on the button.
    QCOMPARE(login->font(), QApplication::font(login));
    QCOMPARE(login->palette().color(QPalette::Button), QColor(Qt::white));
}

void AboutBoxTest::pictures_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("paletteColours"); // 0: true colour

    // Each row gives the file's pixel size and palette size; Image1 and Image2 are true colour.
    QTest::newRow("icon") << about::art::iconFiles[0] << QSize(32, 32) << 16;
    QTest::newRow("Image3") << about::art::emblem << QSize(130, 110) << 256;
    QTest::newRow("Image2") << about::art::sidePanel << QSize(90, 237) << 0;
    QTest::newRow("Image1") << about::art::viewscreen << QSize(120, 94) << 0;
}

void AboutBoxTest::pictures() {
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(int, paletteColours);

    const QImage picture(file);
    QVERIFY2(!picture.isNull(), qPrintable(file));
    QCOMPARE(picture.size(), size);
    if (paletteColours > 0) {
        QCOMPARE(picture.format(), QImage::Format_Indexed8);
        QVERIFY(picture.colorCount() <= paletteColours);
        // A 16-colour row accepts 9 to 16 table entries, and a 256-colour row accepts 129 to 256.
        QVERIFY(picture.colorCount() > paletteColours / 2); // uses the depth it has
    } else {
        // A true-colour image has no colour table and at least 24 bits per pixel.
        QVERIFY(picture.colorCount() == 0 && picture.depth() >= 24);
        QVERIFY(!picture.isGrayscale());
    }
}

void AboutBoxTest::picturesInTheBox_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("stretched");

    QTest::newRow("Image3 at its own size") << "Image3" << about::art::emblem << false;
    QTest::newRow("Image2 stretched") << "Image2" << about::art::sidePanel << true;
    QTest::newRow("Image1 stretched") << "Image1" << about::art::viewscreen << true;
}

void AboutBoxTest::picturesInTheBox() {
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(bool, stretched);

    const std::unique_ptr<QWidget> box = about::createAboutBox();
    auto* image = box->findChild<QLabel*>(name);
    QVERIFY(image);
    // Both sides are converted to RGB32 so that format and alpha differences do not affect the
    // comparison of pixels.
    const QImage picture = QImage(file).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image->pixmap().toImage().convertToFormat(QImage::Format_RGB32), picture);
    QCOMPARE(image->hasScaledContents(), stretched);

    // What shows: the picture scaled to fill the box, or as it is from the top left corner.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QImage shown = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Unstretched, no scaling is needed because the label matches the file: Image3 is twips 1950
    // by 1650, that is 130 by 110, the size of the emblem.
    const QImage expected =
        stretched ? picture.scaled(image->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  : picture;
    // The points sit 2 and 3 pixels in from the edges and at the centre, away from the borders
    // where smooth scaling blends in pixels from outside.
    for (const QPoint at : {QPoint(2, 2), QPoint(expected.width() / 2, expected.height() / 2),
                            QPoint(expected.width() - 3, expected.height() - 3)}) {
        const QColor a = shown.pixelColor(at), b = expected.pixelColor(at);
        // The channel differences are summed: an error of 19 per channel gives 57 and passes,
        // while 20 per channel gives 60 and fails.
        QVERIFY2(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                         std::abs(a.blue() - b.blue()) <
                     60,
                 qPrintable(QStringLiteral("at %1,%2").arg(at.x()).arg(at.y())));
    }
}

void AboutBoxTest::iconComesInDesktopSizes() {
    const QIcon icon = about::programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // The failure message names the missing side.
    for (int side : {32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    QCOMPARE(icon.pixmap(256).size(), QSize(256, 256)); // not a blown-up small one
}

// Creates the QApplication and runs every slot of AboutBoxTest.
QTEST_MAIN(AboutBoxTest)
#include "tst_about_box.moc"
