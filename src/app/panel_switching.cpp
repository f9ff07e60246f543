#include "app/panel_switching.h"

#include "app/panel_accessibility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>

namespace app {

namespace {
constexpr auto F1 = PanelId::Form1, F2 = PanelId::Form2, F3 = PanelId::Form3, F4 = PanelId::Form4,
               F5 = PanelId::Form5;
constexpr auto Show = NavAction::Show, Switch = NavAction::Switch;
constexpr std::optional<PanelId> Menu;
} // namespace

// A sound panel's four jump buttons lead to the panel their group names; the one
// naming its own panel only shows it again.
const std::array<NavigationEntry, 25> navigationTable{{
    {Menu, "mnuMain", Show, F2},   {Menu, "mnuBattle", Show, F4},
    {Menu, "mnuBridge", Show, F3}, {Menu, "mnuEngineering", Show, F5},
    {F1, "Command2", Switch, F2}, // "Open"
    {F2, "Command2", Switch, F1}, // "Close"
    {F2, "Command3", Switch, F4},  {F2, "Command7", Switch, F3},
    {F2, "Command8", Show, F2},    {F2, "Command18", Switch, F5},
    {F3, "Command2", Switch, F1},  {F3, "Command3", Switch, F4},
    {F3, "Command7", Show, F3},    {F3, "Command8", Switch, F2},
    {F3, "Command18", Switch, F5}, {F4, "Command2", Switch, F1},
    {F4, "Command3", Show, F4},    {F4, "Command7", Switch, F3},
    {F4, "Command8", Switch, F2},  {F4, "Command18", Switch, F5},
    {F5, "Command2", Switch, F1},  {F5, "Command3", Switch, F4},
    {F5, "Command7", Switch, F3},  {F5, "Command8", Switch, F2},
    {F5, "Command18", Show, F5},
}};

PanelSwitching::PanelSwitching(QMdiArea* area, Factory factory, QObject* parent)
    : QObject(parent)
    , area_(area)
    , factory_(std::move(factory)) {
    // Panels are maximised once and stay so: activating one must not restore the others.
    area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    installPanelAccessibility();
    // Whenever the frame becomes the focus window again (at start, after a menu closes, after
    // the About box goes), a screen reader first hears the frame; then it is told the panel in
    // front and the focused control, once the frame's own activation has gone out. When Escape
    // has closed a menu the menu bar keeps the keys instead, on the menu's title: the reader
    // follows Qt's focus there, and an active panel window would pull it away to the panel.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window && window == area_->window()->windowHandle())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (frontPanelHasFocus())
                        announceFrontPanel(area_);
                },
                Qt::QueuedConnection);
    });
}

bool PanelSwitching::frontPanelHasFocus() const {
    const QMdiSubWindow* window = area_->activeSubWindow();
    return window && window->isAncestorOf(QApplication::focusWidget());
}

bool PanelSwitching::frameHasFocus() const {
    const QWindow* frame = area_->window()->windowHandle();
    return frame && QGuiApplication::focusWindow() == frame && !QApplication::activePopupWidget();
}

QMdiSubWindow* PanelSwitching::subWindow(PanelId id) const {
    return windows_[static_cast<std::size_t>(id)];
}

QWidget* PanelSwitching::panel(PanelId id) const {
    QMdiSubWindow* window = subWindow(id);
    return window ? window->widget() : nullptr;
}

std::optional<PanelId> PanelSwitching::idOf(const QMdiSubWindow* window) const {
    for (PanelId id : panels::allPanels)
        if (window && subWindow(id) == window)
            return id;
    return std::nullopt;
}

QMdiSubWindow* PanelSwitching::create(PanelId id) {
    std::unique_ptr<QWidget> widget = factory_(id);
    QWidget* content = widget.get();
    // No title bar, system menu or buttons of its own, not even merged into the menu bar.
    QMdiSubWindow* window = area_->addSubWindow(widget.release(), Qt::FramelessWindowHint);
    window->setFocusPolicy(Qt::NoFocus); // a click on the bare console keeps the focus
    window->setWindowTitle(content->windowTitle());
    windows_[static_cast<std::size_t>(id)] = window;
    // The area watches the whole application's keys; watching after it puts us first.
    qApp->installEventFilter(this);

    for (const NavigationEntry& entry : navigationTable) {
        if (entry.on != id)
            continue;
        auto* button = content->findChild<QAbstractButton*>(QString::fromLatin1(entry.control));
        Q_ASSERT_X(button, "PanelSwitching", entry.control);
        if (button)
            connect(button, &QAbstractButton::clicked, this, [this, &entry] { run(entry); });
    }
    return window;
}

bool PanelSwitching::eventFilter(QObject* watched, QEvent* event) {
    // QMdiArea lets Ctrl+Tab bring another shown child to the front; panels change only
    // through the navigation table.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && widget &&
            area_->isAncestorOf(widget))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void PanelSwitching::show(PanelId id) {
    QMdiSubWindow* window = subWindow(id);
    if (!window)
        window = create(id);
    QWidget* content = window->widget();
    const bool inFront = !window->isHidden() && area_->activeSubWindow() == window &&
                         content->isAncestorOf(QApplication::focusWidget());
    if (window->isHidden() || !window->isMaximized())
        window->showMaximized();
    window->raise();
    area_->setActiveSubWindow(window);
    // A panel that comes to the front passes the focus on to its first button that is not
    // Power; on the panel already in front, the focus stays where it is. A screen reader hears
    // the panel's window become active before the focus moves; while a menu has the keys, that
    // waits for the frame to be the focus window again.
    if (!inFront) {
        if (frameHasFocus())
            announceFrontPanel(area_);
        content->setFocus(Qt::OtherFocusReason);
    }
    emit changed();
}

void PanelSwitching::hide(PanelId id) {
    if (QMdiSubWindow* window = subWindow(id)) {
        window->hide();
        emit changed();
    }
}

void PanelSwitching::switchPanels(PanelId from, PanelId to) {
    // The new panel is in front and active before the old one goes, so the
    // frame never shows an empty client area.
    show(to);
    if (from != to)
        hide(from);
}

void PanelSwitching::run(const NavigationEntry& entry) {
    if (entry.action == NavAction::Switch && entry.on)
        switchPanels(*entry.on, entry.target);
    else
        show(entry.target);
}

QList<PanelId> PanelSwitching::visibleStack() const {
    QList<PanelId> stack;
    const QList<QMdiSubWindow*> windows = area_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (auto id = idOf(*it); id && !(*it)->isHidden())
            stack.append(*id);
    return stack;
}

std::optional<PanelId> PanelSwitching::active() const {
    return idOf(area_->activeSubWindow());
}

} // namespace app
