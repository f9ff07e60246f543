#include "app/after_first_paint.h"
#include "app/display_check.h"
#include "app/frame_window.h"
#include "platform/mci/mci.h"
#include "sound/cue_player.h"
#include "ui/console_look.h"

#include <cstdio>
#include <QApplication>

int main(int argc, char* argv[]) {
    if (const std::string why = app::missingDisplay(argv[0]); !why.empty()) {
        std::fprintf(stderr, "orvane-sound-modual: %s\n", why.c_str());
        return 1;
    }
    // One name ties the running window to its menu entry: the Wayland app id comes from the
    // desktop file name, the X11 window class from the application name.
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANE_APP_ID));
    QCoreApplication::setApplicationName(QStringLiteral(ORVANE_APP_ID));
    QApplication application(argc, argv);
    ui::installConsoleLook();
    // Open the sound output and decode the recordings once the window is on screen, so that
    // nothing delays the first paint and the first click sounds as quickly as every later one.
    app::afterFirstPaint(&application, [] { mci::prepare(sound::CuePlayer::soundFolder); });
    const sound::CuePlayer cues;
    app::FrameWindow frame(cues);
    frame.start();
    return application.exec();
}
