#pragma once
#include "app/panel_switching.h"

#include <QMainWindow>
#include <QPointer>

class QMdiArea;

namespace sound {
class CuePlayer;
}

namespace app {

// MDIForm1: the frame window holding the console panels, with the menu bar.
class FrameWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FrameWindow(const sound::CuePlayer& cues, QWidget* parent = nullptr);
    ~FrameWindow() override;

    // Shows the frame at its design place with the Power Off panel inside it.
    void start();

    PanelSwitching& switching() { return *switching_; }
    QMdiArea* mdiArea() const { return area_; }
    // The About box, or nullptr while it does not exist.
    QWidget* aboutBox() const { return about_; }
    void showAbout();

    static const QString caption;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void updateTitle();

    const sound::CuePlayer& cues_;
    QMdiArea* area_;
    PanelSwitching* switching_;
    QPointer<QWidget> about_;
};

} // namespace app
