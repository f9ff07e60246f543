// Renders the frame window with each panel in front, and the About box, to PNG files.
// Usage: panel-screenshots <folder>
#include "app/frame_window.h"
#include "panels/panels.h"
#include "sound/cue_player.h"
#include "ui/console_look.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // A wrong argument count exits with 2; grab and window failures exit with 1.
    if (argc != 2) {
        std::fputs("usage: panel-screenshots <folder>\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    ui::installConsoleLook();
    // The cue sender does nothing and reports 0, so switching panels makes no sound.
    const sound::CuePlayer silent([](const char*) { return std::int16_t{0}; });
    app::FrameWindow frame(silent);
    frame.start();
    if (!QTest::qWaitForWindowExposed(&frame))
        return 1;

    auto save = [&folder](QWidget* window, const QString& name) {
        // Pending paints run before the grab, so the image shows the panel just switched to.
        QApplication::processEvents();
        const QString path = folder.filePath(name + QStringLiteral(".png"));
        if (!window->grab().save(path))
            return false;
        std::printf("%s\n", qPrintable(path));
        return true;
    };
    static const char* const names[] = {"form1-power-off", "form2-main-sounds",
                                        "form3-bridge-sounds", "form4-battle-sounds",
                                        "form5-engineering-sounds"};
    for (panels::PanelId id : panels::allPanels) {
        frame.switching().show(id);
        // names is indexed by the PanelId's integer value, so its order has to follow the
        // enumeration's values.
        if (!save(&frame, QString::fromLatin1(names[static_cast<int>(id)])))
            return 1;
    }
    frame.showAbout();
    // The About box is saved only if it exists and gets exposed; otherwise the run still ends with
    // 0.
    if (QWidget* about = frame.aboutBox(); about && QTest::qWaitForWindowExposed(about))
        if (!save(about, QStringLiteral("form6-about")))
            return 1;
    return 0;
}
