#include "app/display_check.h"
#include "app/frame_window.h"
#include "platform/mci/mci.h"
#include "sound/cue_player.h"
#include "ui/console_look.h"

#include <cstdio>
#include <functional>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <utility>

namespace {
// Runs an action once, as soon as the first widget has painted and the paint has gone out.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QApplication& application, std::function<void()> action)
        : QObject(&application)
        , action_(std::move(action)) {
        application.installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && action_) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, std::exchange(action_, {}));
        }
        return false;
    }

private:
    std::function<void()> action_;
};
} // namespace

int main(int argc, char* argv[]) {
    if (const std::string why = app::missingDisplay(argv[0]); !why.empty()) {
        std::fprintf(stderr, "orvane-sound-modual: %s\n", why.c_str());
        return 1;
    }
    QApplication application(argc, argv);
    ui::installConsoleLook();
    // Open the sound output and decode the recordings once the window is on screen, so that
    // nothing delays the first paint and the first click sounds as quickly as every later one.
    new AfterFirstPaint(application, [] { mci::prepare(sound::CuePlayer::soundFolder); });
    const sound::CuePlayer cues;
    app::FrameWindow frame(cues);
    frame.start();
    return application.exec();
}
