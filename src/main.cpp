#include "app/ending.h"
#include "app/frame_window.h"
#include "panels/panels.h"
#include "platform/mci/mci.h"
#include "sound/cue_player.h"

#include <cstdio>
#include <QApplication>

int main(int argc, char* argv[]) {
    if (!app::displayAvailable()) {
        std::fputs("orvane-sound-modual: no display to open; set DISPLAY, or run it headless "
                   "with: xvfb-run -a make run\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    panels::installConsoleLook();
    // Open the sound output and decode the recordings while the window comes up, so
    // that the first click sounds as quickly as every later one.
    mci::prepare(sound::CuePlayer::soundFolder);
    const sound::CuePlayer cues;
    app::FrameWindow frame(cues);
    frame.start();
    return application.exec();
}
