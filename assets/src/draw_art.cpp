// Draws the program's icon and the About box pictures into the given folder.
#include "drawings.h"
#include "quantise.h"

#include <cstdio>
#include <QDir>
#include <QGuiApplication>

namespace {
// Reports a failed write on stderr and returns false, so main can go on writing the other pictures
// and exit with 1 at the end.
bool save(const QImage& image, const QString& path) {
    if (image.save(path, "PNG", 9))
        return true;
    std::fprintf(stderr, "draw-art: cannot write %s\n", qPrintable(path));
    return false;
}
} // namespace

int main(int argc, char* argv[]) {
    // Runs headless unless a platform was already chosen; this must happen before the
    // QGuiApplication is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built before any drawing, since the emblem lays out text with a QFont.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: orvane-draw-art <assets folder>\n", stderr);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("icon")) || !out.mkpath(QStringLiteral("pictures")))
        return 1;

    // Only the 32-pixel icon (and its 2x form) is reduced to 16 colours; the other sizes stay full
    // colour.
    bool ok = save(quantise(drawIcon(32), 16), out.filePath(QStringLiteral("icon/32.png")));
    for (int size : {16, 24, 48, 64, 128, 256, 512})
        ok = save(drawIcon(size), out.filePath(QStringLiteral("icon/%1.png").arg(size))) && ok;
    ok = save(quantise(drawEmblem(), 256), out.filePath(QStringLiteral("pictures/emblem.png"))) &&
         ok;
    ok = save(drawSidePanel(), out.filePath(QStringLiteral("pictures/side_panel.png"))) && ok;
    ok = save(drawViewscreen(), out.filePath(QStringLiteral("pictures/viewscreen.png"))) && ok;

    // Twice as fine, for screens with two device pixels to the point.
    ok = save(quantise(drawIcon(32, 2), 16), out.filePath(QStringLiteral("icon/32@2x.png"))) && ok;
    ok = save(quantise(drawEmblem(2), 256),
              out.filePath(QStringLiteral("pictures/emblem@2x.png"))) &&
         ok;
    ok = save(drawSidePanel(2), out.filePath(QStringLiteral("pictures/side_panel@2x.png"))) && ok;
    ok = save(drawViewscreen(2), out.filePath(QStringLiteral("pictures/viewscreen@2x.png"))) && ok;
    // 0 only when every picture was written.
    return ok ? 0 : 1;
}
