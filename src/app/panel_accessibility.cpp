/*
 * Replaces Qt's accessibility interfaces for the MDI area and its subwindows, through a factory
 * installed once. The area reports itself as a Client whose children are its subwindows in
 * creation order. Each subwindow gives its title as its name and is active only while visible, in
 * the active window, and the area's active subwindow. announceFrontPanel sends an activation state
 * change and then a focus event, so screen readers hear the panel change.
 */
#include "app/panel_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace app {

namespace {

// The area that holds the panels: an unnamed layout container whose children are the panels'
// windows, as AT-SPI lists them.
class PanelAreaAccessible : public QAccessibleWidget {
public:
    explicit PanelAreaAccessible(QMdiArea* area)
        : QAccessibleWidget(area, QAccessible::Client) {}

    // The list is read from the area on each call, so it follows panels as they are created.
    int childCount() const override { return static_cast<int>(windows().size()); }
    QAccessibleInterface* child(int index) const override {
        // An index outside the list, such as 5 with five windows, gives nullptr.
        const QList<QMdiSubWindow*> list = windows();
        return index >= 0 && index < list.size()
                   ? QAccessible::queryAccessibleInterface(list[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        // A child whose object is not a subwindow casts to null, which the list does not hold, so
        // it gives -1.
        return static_cast<int>(windows().indexOf(qobject_cast<QMdiSubWindow*>(child->object())));
    }

private:
    QList<QMdiSubWindow*> windows() const {
        // The cast holds because panelInterfaces makes this interface only for a QMdiArea.
        return static_cast<QMdiArea*>(widget())->subWindowList(QMdiArea::CreationOrder);
    }
};

// A panel's window, named after its panel and active while it is the area's active window in an
// active frame.
class PanelWindowAccessible : public QAccessibleWidget {
public:
    explicit PanelWindowAccessible(QMdiSubWindow* window)
        : QAccessibleWidget(window, QAccessible::Window) {}

    QString text(QAccessible::Text kind) const override {
        // Only the Name comes from the subwindow's title, which create copies from its panel;
        // other texts keep Qt's answers.
        return kind == QAccessible::Name ? widget()->windowTitle() : QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const auto* window = static_cast<QMdiSubWindow*>(widget());
        state.active = window->isVisible() && window->isActiveWindow() && window->mdiArea() &&
                       window->mdiArea()->activeSubWindow() == window;
        return state;
    }
    QAccessibleInterface* parent() const override {
        // The area is given as parent, so going up from a panel window agrees with the area's list
        // of children.
        if (QMdiArea* area = static_cast<QMdiSubWindow*>(widget())->mdiArea())
            return QAccessible::queryAccessibleInterface(area);
        return QAccessibleWidget::parent();
    }
};

QAccessibleInterface* panelInterfaces(const QString& className, QObject* object) {
    if (className == QLatin1String("QMdiArea"))
        if (auto* area = qobject_cast<QMdiArea*>(object))
            return new PanelAreaAccessible(area); // owned by QAccessible's cache
    if (className == QLatin1String("QMdiSubWindow"))
        if (auto* window = qobject_cast<QMdiSubWindow*>(object))
            return new PanelWindowAccessible(window);
    // nullptr leaves every other class to Qt's own interfaces.
    return nullptr;
}

} // namespace

void installPanelAccessibility() {
    // The static is initialised only once, so calling this for each PanelSwitching still installs
    // the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(panelInterfaces);
        return true;
    }();
    Q_UNUSED(installed);
}

void announceFrontPanel(QMdiArea* area) {
    QMdiSubWindow* window = area->activeSubWindow();
    // Nothing is sent unless a screen reader is listening, a panel is active and the frame is the
    // active window.
    if (!QAccessible::isActive() || !window || !window->isActiveWindow())
        return;
    QAccessible::State active;
    active.active = true;
    // The event marks only the active flag as changed.
    QAccessibleStateChangeEvent activated(window, active);
    QAccessible::updateAccessibility(&activated);
    // The focus is reported only when it lies inside that panel; focus elsewhere, such as on the
    // menu bar, is left alone.
    if (QWidget* focus = QApplication::focusWidget(); focus && window->isAncestorOf(focus)) {
        QAccessibleEvent focused(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

} // namespace app
