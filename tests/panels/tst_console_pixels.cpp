/*
 * Checks how each console panel looks by grabbing it into an image and testing pixels: exact
 * colours at points from the shared case tables, a red title centred on its band, a dotted outline
 * over the grey body, the dominant colour of each button face, the red Power group caption, and
 * how many lines long captions wrap to. Each test builds its own PanelFixture, so no panel state
 * carries from one row to the next. Small helpers count matching pixels in a rectangle or count
 * separate runs of dark rows, and describe turns colours into text so a failed comparison prints
 * both RGB triples.
 */
#include "panel_fixture.h"
#include "support/console_cases.h"

#include <QGroupBox>

using panels::PanelId;

namespace {

// Alpha is left out, so only RGB is compared, and a mismatch prints readable triples.
QString describe(QRgb pixel) {
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// (230, 40, 40) counts as strong red; (190, 0, 0) and (230, 80, 40) do not.
bool isStrongRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

// Both edges are inclusive, since QRect's right() and bottom() are the last pixels inside, so a
// 70x1 area tests exactly 70 pixels.
int countPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// Rows of the image holding dark text, grouped into separate lines of text.
int textLines(const QImage& image) {
    // A new line starts at each row with dark text that follows a row without any; the 3-pixel
    // margin keeps the bevel out. Example: dark rows 5-9 and 14-18 give 2.
    int lines = 0;
    bool inLine = false;
    for (int y = 3; y < image.height() - 3; ++y) {
        bool dark = false;
        for (int x = 3; x < image.width() - 3; ++x)
            dark = dark || qGray(image.pixel(x, y)) < 80;
        lines += (dark && !inLine) ? 1 : 0;
        inLine = dark;
    }
    return lines;
}

} // namespace

class ConsolePixelsTest : public QObject {
    Q_OBJECT
private slots:
    void colours_data();
    void colours();
    void titles_data();
    void titles();
    void emptyScreenOutlineShowsOverTheBody();
    void buttonsShowTheirBackColours_data();
    void buttonsShowTheirBackColours();
    void powerCaptionIsRed_data();
    void powerCaptionIsRed();
    void longCaptionsWrapInsideTheButton_data();
    void longCaptionsWrapInsideTheButton();
};

void ConsolePixelsTest::colours_data() {
    QTest::addColumn<PanelId>("panel");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    // Cases flagged for sound panels only are skipped on the other panels.
    for (const support::PanelCase& p : support::panelCases())
        for (const support::PixelCase& c : support::pixelCases())
            if (!c.soundPanelsOnly || support::isSoundPanel(p.panel))
                QTest::addRow("%s, %s", p.caption, c.what) << p.panel << c.at << c.colour;
}

void ConsolePixelsTest::colours() {
    QFETCH(PanelId, panel);
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    PanelFixture f(panel);
    const QRgb pixel = f.image().pixel(at);
    QCOMPARE(describe(pixel), describe(colour.rgb()));
}

// Only panels with a title label get a row; the colour beside the text is black where the title
// sits on a band, otherwise the screen's grey 64.
void ConsolePixelsTest::titles_data() {
    QTest::addColumn<PanelId>("panel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("behind");
    for (const support::PanelCase& p : support::panelCases())
        if (p.titleLabel)
            QTest::newRow(p.caption) << p.panel << QString::fromLatin1(p.caption)
                                     << (p.titleOnBlack ? QColor(0, 0, 0) : QColor(64, 64, 64));
}

void ConsolePixelsTest::titles() {
    QFETCH(PanelId, panel);
    QFETCH(QColor, behind);
    PanelFixture f(panel);
    const QImage image = f.image();
    // adjusted(0,0,-85,0) covers x 144-227 and adjusted(85,0,0,0) covers x 229-312, each 84 wide,
    // so column 228 counts in neither half.
    const QRect label(144, 120, 169, 17);

    // Beside the centred text: black band, or the screen itself when there is no band.
    for (QPoint at : {QPoint(146, 122), QPoint(146, 135), QPoint(310, 122), QPoint(310, 135)})
        QCOMPARE(describe(image.pixel(at)), describe(behind.rgb()));
    // Just below the label the screen shows again.
    QCOMPARE(describe(image.pixel(146, 140)), describe(qRgb(64, 64, 64)));
    // Red text, centred.
    const int leftHalf = countPixels(image, label.adjusted(0, 0, -85, 0), isStrongRed);
    const int rightHalf = countPixels(image, label.adjusted(85, 0, 0, 0), isStrongRed);
    QVERIFY2(leftHalf > 20 && rightHalf > 20,
             qPrintable(QStringLiteral("%1 / %2 red pixels").arg(leftHalf).arg(rightHalf)));
    // The halves must differ by less than a third of the total: 60 and 40 pass (20 < 33), 70 and
    // 30 fail (40 >= 33).
    QVERIFY(qAbs(leftHalf - rightHalf) < (leftHalf + rightHalf) / 3);
}

void ConsolePixelsTest::emptyScreenOutlineShowsOverTheBody() {
    PanelFixture f(PanelId::Form1);
    const QImage image = f.image();
    // The top edge of the dotted outline, left of "Open": dots on the grey body.
    const QRect edge(80, 72, 70, 1);
    // Only exact colours count, so any blended pixel counts as neither dot nor body and makes the
    // sum check fail.
    const int dots = countPixels(image, edge, [](QRgb p) { return p == qRgb(0, 0, 0); });
    const int body = countPixels(image, edge, [](QRgb p) { return p == qRgb(192, 192, 192); });
    // Every one of the 70 pixels must be either a dot or body grey.
    QCOMPARE(dots + body, edge.width());
    // At least 25 of each means the edge is dotted, neither solid nor missing.
    QVERIFY2(dots >= 25 && body >= 25, qPrintable(QStringLiteral("%1 dots").arg(dots)));
    // Inside the outline the body shows.
    QCOMPARE(describe(image.pixel(200, 180)), describe(qRgb(192, 192, 192)));
}

void ConsolePixelsTest::buttonsShowTheirBackColours_data() {
    QTest::addColumn<PanelId>("panel");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("back");
    QTest::newRow("Power") << PanelId::Form3 << "Command1"
                           << "red";
    QTest::newRow("Open") << PanelId::Form1 << "Command2"
                          << "light grey";
    QTest::newRow("Close") << PanelId::Form2 << "Command2"
                           << "light grey";
    QTest::newRow("RED ALERT") << PanelId::Form4 << "Command4"
                               << "light grey";
    QTest::newRow("Comm Badge") << PanelId::Form5 << "Command6"
                                << "light grey";
    QTest::newRow("Open Hailing Frequencies") << PanelId::Form3 << "Command5"
                                              << "light grey";
    QTest::newRow("Incomming Message") << PanelId::Form2 << "Command20"
                                       << "window";
    QTest::newRow("Turbo Lift") << PanelId::Form2 << "Command9"
                                << "window";
    QTest::newRow("blank") << PanelId::Form5 << "Command13"
                           << "window";
    QTest::newRow("jump") << PanelId::Form4 << "Command7"
                          << "window";
}

void ConsolePixelsTest::buttonsShowTheirBackColours() {
    QFETCH(PanelId, panel);
    QFETCH(QString, button);
    QFETCH(QString, back);
    PanelFixture f(panel);
    QPushButton* b = f.button(qPrintable(button));
    QVERIFY(b);
    // Grabbing the button alone keeps the panel's pixels out of the tally.
    const QImage face = b->grab().toImage();
    // The face is flat in the button's back colour; the commonest pixel inside the bevel
    // is that colour, whatever the caption.
    QHash<QRgb, int> seen;
    for (int y = 3; y < face.height() - 3; ++y)
        for (int x = 3; x < face.width() - 3; ++x)
            ++seen[face.pixel(x, y) & 0xffffff];
    QVERIFY(!seen.isEmpty());
    // max_element over a QHash compares the counts, so this takes the colour seen most often; a
    // tie goes to whichever comes first in hash order.
    const QRgb common = std::max_element(seen.cbegin(), seen.cend()).key();
    const QMap<QString, QRgb> colours{
        {"red", 0xff0000}, {"light grey", 0xc0c0c0}, {"window", 0xffffff}};
    // An unknown back name yields 0 (black) from value(), which does not match any face.
    const bool matches = common == colours.value(back);
    QVERIFY2(matches, qPrintable(describe(common)));
}

void ConsolePixelsTest::powerCaptionIsRed_data() {
    QTest::addColumn<PanelId>("panel");
    for (const support::PanelCase& p : support::panelCases())
        QTest::newRow(p.caption) << p.panel;
}

void ConsolePixelsTest::powerCaptionIsRed() {
    QFETCH(PanelId, panel);
    PanelFixture f(panel);
    auto* frame = f.panel->findChild<QGroupBox*>(QStringLiteral("Frame1"));
    QVERIFY(frame);
    QCOMPARE(frame->title(), QStringLiteral("Power"));
    const QImage image = f.image();
    // The caption sits in the group's top border, above the Power button.
    const int redText = countPixels(image, QRect(72, 24, 57, 14), isStrongRed);
    QVERIFY2(redText > 15, qPrintable(QString::number(redText)));
    // Around the button the group is light grey.
    const QRgb group = image.pixel(76, 60);
    // Allows red within 4 of 192 and needs a neutral grey: (190, 190, 190) passes, (192, 190, 192)
    // fails.
    QVERIFY2(qAbs(qRed(group) - 192) <= 4 && qRed(group) == qGreen(group) &&
                 qGreen(group) == qBlue(group),
             qPrintable(describe(group)));
}

void ConsolePixelsTest::longCaptionsWrapInsideTheButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("minimumLines");
    QTest::addColumn<int>("maximumLines");
    // The long caption may take two or three lines; Warp Out must fit on one.
    QTest::newRow("Phaser/ Torpedo Barrage") << "Command14" << 2 << 3;
    QTest::newRow("Warp Out") << "Command16" << 1 << 1;
}

void ConsolePixelsTest::longCaptionsWrapInsideTheButton() {
    QFETCH(QString, button);
    QFETCH(int, minimumLines);
    QFETCH(int, maximumLines);
    PanelFixture f(PanelId::Form4);
    QPushButton* b = f.button(qPrintable(button));
    QVERIFY(b);
    const int lines = textLines(b->grab().toImage());
    QVERIFY2(lines >= minimumLines && lines <= maximumLines,
             qPrintable(QStringLiteral("%1 lines").arg(lines)));
}

QTEST_MAIN(ConsolePixelsTest)
#include "tst_console_pixels.moc"
