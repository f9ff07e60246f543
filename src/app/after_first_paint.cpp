/*
 * Runs an action once, after the application's first paint. An application-wide filter catches the
 * first Paint event, removes itself and queues the action with a zero timer; the action runs, then
 * the helper deletes itself. The helper is a child of owner and dies with it.
 */
#include "app/after_first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <utility>

namespace app {

namespace {
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QObject* owner, std::function<void()> action)
        : QObject(owner)
        , action_(std::move(action)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && action_) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                // action_ is emptied before it runs, so later Paint events cannot run it again.
                std::exchange(action_, {})();
                deleteLater();
            });
        }
        // The paint always goes on to its widget.
        return false;
    }

private:
    std::function<void()> action_;
};
} // namespace

void afterFirstPaint(QObject* owner, std::function<void()> action) {
    new AfterFirstPaint(owner, std::move(action));
}

} // namespace app
