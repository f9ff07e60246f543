#pragma once
#include "panels/panels.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;

namespace app {

using panels::PanelId;

// What a control that changes panels does.
enum class NavAction {
    Show,   // show(target)
    Switch, // show(target), then hide the panel the control sits on
};

// One control that changes panels. `on` is empty for the frame window's menu.
struct NavigationEntry {
    std::optional<PanelId> on;
    const char* control;
    NavAction action;
    PanelId target;
};

// Every menu item and button that changes panels.
extern const std::array<NavigationEntry, 25> navigationTable;

// Shows, switches and hides the panels inside the frame window's MDI area.
class PanelSwitching : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<QWidget>(PanelId)>;

    PanelSwitching(QMdiArea* area, Factory factory, QObject* parent = nullptr);

    void show(PanelId panel);
    void switchPanels(PanelId from, PanelId to);
    void hide(PanelId panel);
    void run(const NavigationEntry& entry);

    // The panel's widget, or nullptr before its first show.
    QWidget* panel(PanelId id) const;
    // Shown panels, front first.
    QList<PanelId> visibleStack() const;
    std::optional<PanelId> active() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // After every show, switch or hide.
    void changed();

private:
    QMdiSubWindow* create(PanelId id);
    QMdiSubWindow* subWindow(PanelId id) const;
    std::optional<PanelId> idOf(const QMdiSubWindow* window) const;
    // The frame is the focus window and no menu is open.
    bool frameHasFocus() const;
    // The keyboard focus is on a control of the panel in front.
    bool frontPanelHasFocus() const;

    QMdiArea* area_;
    Factory factory_;
    std::array<QPointer<QMdiSubWindow>, std::size(panels::allPanels)> windows_;
};

} // namespace app
