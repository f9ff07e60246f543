/*
 * Sets a top-level window's position and a first size from the outer rectangle, then attaches a
 * one-shot event filter. Once the window manager has framed the window, the filter shrinks the
 * client area by the frame's extra size.
 */
#include "ui/outer_geometry.h"

#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

class OuterSizeFitter : public QObject {
public:
    OuterSizeFitter(QWidget* window, QSize outerSize)
        : QObject(window)
        , window_(window)
        , outerSize_(outerSize) {
        window->installEventFilter(this);
    }

    // Returning false lets every event still reach the window.
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)
            fit();
        return false;
    }

    // For example, a 810x630 frame around an 800x600 client gives an extra of 10x30, so the client
    // becomes the outer size minus 10x30. While either dimension is zero or less, the fitter keeps
    // waiting. After one fit it removes itself.
    void fit() {
        const QSize frameExtra = window_->frameGeometry().size() - window_->size();
        if (!window_->isVisible() || frameExtra.isEmpty())
            return;
        window_->removeEventFilter(this);
        window_->resize(outerSize_ - frameExtra);
        deleteLater();
    }

private:
    QWidget* window_;
    QSize outerSize_;
};

} // namespace

void setOuterGeometry(QWidget* window, const QRect& outer) {
    window->move(outer.topLeft()); // a window's position is its frame's
    window->resize(outer.size());
    // Parented to the window, so the fitter is deleted with it if it never fits.
    auto* fitter = new OuterSizeFitter(window, outer.size());
    if (window->isVisible())
        fitter->fit();
}

void setOuterGeometry(QWidget* window, const Twips& outer) {
    setOuterGeometry(window, toPixels(outer));
}

} // namespace ui
