// The About box's pictures and the program icon at scale factor 2: drawn at twice the
// resolution, so they are the 1x pictures in finer detail rather than 1x pixels blown up.
#include "about/about_box.h"
#include "about/art.h"
#include "about/program_icon.h"
#include "ui/console_look.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

using about::art::twiceAsFine;

QImage rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

// Scaled smoothly, as the screen would; indexed pictures are turned into full colour first.
QImage resized(const QImage& image, QSize size) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Mean difference per channel, 0 to 255.
double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = rgb(a), y = rgb(b);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// How much of a big picture is finer than the 1x grid: what shrinking it to `small` and
// blowing it up again loses. A blown-up 1x picture has little of it.
double detailBeyond(const QImage& big, QSize small) {
    return meanDifference(big, resized(resized(big, small), big.size()));
}

} // namespace

class AboutHiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void picturesComeTwiceAsFine_data();
    void picturesComeTwiceAsFine();
    void theBoxShowsTheFinePictures_data();
    void theBoxShowsTheFinePictures();
    void iconIsFineToo();
};

void AboutHiDpiTest::initTestCase() {
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    ui::installConsoleLook();
}

void AboutHiDpiTest::picturesComeTwiceAsFine_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("icon") << about::art::iconFiles[0];
    QTest::newRow("emblem") << about::art::emblem;
    QTest::newRow("side panel") << about::art::sidePanel;
    QTest::newRow("viewscreen") << about::art::viewscreen;
}

void AboutHiDpiTest::picturesComeTwiceAsFine() {
    QFETCH(QString, file);
    const QImage single(file), fine(twiceAsFine(file));
    QVERIFY2(!fine.isNull(), qPrintable(twiceAsFine(file)));
    QCOMPARE(fine.size(), single.size() * 2);
    QCOMPARE(fine.format() == QImage::Format_Indexed8, single.format() == QImage::Format_Indexed8);

    // The same picture: shrunk back, it is close to the 1x one ...
    const QImage shrunk = resized(fine, single.size());
    const double difference = meanDifference(shrunk, single);
    QVERIFY2(difference < 8, qPrintable(QString::number(difference)));
    // ... with detail that the 1x picture blown up lacks.
    const QImage blownUp = resized(single, fine.size());
    const double fineDetail = detailBeyond(fine, single.size());
    const double blownUpDetail = detailBeyond(blownUp, single.size());
    QVERIFY2(fineDetail > 1.5 * blownUpDetail,
             qPrintable(QStringLiteral("%1 against %2").arg(fineDetail).arg(blownUpDetail)));
}

void AboutHiDpiTest::theBoxShowsTheFinePictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::newRow("Image3") << "Image3" << about::art::emblem;
    QTest::newRow("Image2") << "Image2" << about::art::sidePanel;
    QTest::newRow("Image1") << "Image1" << about::art::viewscreen;
}

void AboutHiDpiTest::theBoxShowsTheFinePictures() {
    QFETCH(QString, name);
    QFETCH(QString, file);
    const QString fineFile = twiceAsFine(file);
    const std::unique_ptr<QWidget> box = about::createAboutBox();
    auto* picture = box->findChild<QLabel*>(name);
    QVERIFY(picture);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCOMPARE(picture->pixmap().devicePixelRatio(), 2.0);
    QCOMPARE(rgb(picture->pixmap().toImage()), rgb(QImage(fineFile)));

    // On screen: the fine picture at the label's place, closer to it than to the coarse one.
    const QImage shown = rgb(picture->grab().toImage());
    QCOMPARE(shown.size(), picture->size() * 2);
    const bool stretched = picture->hasScaledContents();
    auto expected = [&](const QImage& source) {
        const QImage full = resized(source, stretched ? shown.size() : QImage(file).size() * 2);
        return rgb(full.copy(QRect(QPoint(0, 0), shown.size())));
    };
    const double toFine = meanDifference(shown, expected(QImage(fineFile)));
    const double toCoarse = meanDifference(shown, expected(QImage(file)));
    QVERIFY2(toFine < 4 && toFine < toCoarse,
             qPrintable(QStringLiteral("%1 against %2").arg(toFine).arg(toCoarse)));
}

// Which drawing Qt picks for 32 points at scale 2 differs between Qt versions (the 32 px
// icon's @2x drawing or the 64 px icon); either is sharp. A 32 px drawing blown up is not.
void AboutHiDpiTest::iconIsFineToo() {
    const QPixmap shown = about::programIcon().pixmap(32);
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    QCOMPARE(shown.size(), QSize(64, 64));
    QStringList drawnAt64;
    for (const char* file : about::art::iconFiles)
        for (const QString& drawing : {QString::fromLatin1(file), twiceAsFine(file)})
            if (QImage(drawing).size() == QSize(64, 64))
                drawnAt64 << drawing;
    QVERIFY(!drawnAt64.isEmpty());
    const QImage image = rgb(shown.toImage());
    QVERIFY2(std::any_of(drawnAt64.cbegin(), drawnAt64.cend(),
                         [&](const QString& drawing) { return image == rgb(QImage(drawing)); }),
             qPrintable(QStringLiteral("not one of ") + drawnAt64.join(QStringLiteral(", "))));
}

int main(int argc, char* argv[]) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    AboutHiDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about_hidpi.moc"
