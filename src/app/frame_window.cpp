/*
 * Builds the main frame: an MDI area for the panels, a menu bar whose actions double as
 * application-wide shortcuts, and the About box. Creating and changing panels is left to a
 * PanelSwitching, whose factory builds each panel with the cue player and endProgram as its
 * services. Its changed signal keeps the front panel's name in the window title. start() places
 * and shows the frame after construction. The Quit item and closing the frame both end the
 * program.
 */
#include "app/frame_window.h"

#include "about/about_box.h"
#include "about/program_icon.h"
#include "app/after_first_paint.h"
#include "app/ending.h"
#include "sound/cue_player.h"
#include "ui/outer_geometry.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMenuBar>

namespace app {

const QString FrameWindow::caption = QStringLiteral("Orvane Sound Modual");

namespace {
constexpr ui::Twips designPlace{915, 1005, 8100, 7170}; // outer rectangle
} // namespace

FrameWindow::FrameWindow(const sound::CuePlayer& cues, QWidget* parent)
    : QMainWindow(parent)
    , cues_(cues)
    , area_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(caption);
    area_->setObjectName(QStringLiteral("MDIClient"));
    area_->setBackground(Qt::white);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(area_);

    // The services are copied into the factory, which runs later, once for each panel when it is
    // first shown. cues_ is held by reference, so the CuePlayer must outlive every panel.
    const panels::PanelServices services{cues_, &endProgram};
    switching_ = new PanelSwitching(
        area_, [services](PanelId id) { return panels::createPanel(id, services); }, this);
    connect(switching_, &PanelSwitching::changed, this, &FrameWindow::updateTitle);
    buildMenus();
}

FrameWindow::~FrameWindow() {
    delete about_; // a window of its own, not a child of the frame
}

void FrameWindow::buildMenus() {
    auto action = [this](QWidget* menu, const char* name, const QString& text,
                         const QKeySequence& shortcut = {}) {
        auto* a = new QAction(text, menu);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(shortcut);
        // With ApplicationShortcut, the keys work in whichever of the program's windows is active,
        // the About box included.
        a->setShortcutContext(Qt::ApplicationShortcut);
        menu->addAction(a);
        addAction(a); // shortcuts work while no menu is open
        return a;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    connect(action(file, "mnuQuit", QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q)),
            &QAction::triggered, this, &endProgram);

    QMenu* sound = menuBar()->addMenu(QStringLiteral("&Sound Moduals"));
    sound->setObjectName(QStringLiteral("mnuSound"));
    action(sound, "mnuMain", QStringLiteral("&Main Sounds"), QKeySequence(Qt::CTRL | Qt::Key_M));
    action(sound, "mnuBattle", QStringLiteral("&Battle Sounds"),
           QKeySequence(Qt::CTRL | Qt::Key_B));
    action(sound, "mnuBridge", QStringLiteral("Bri&dge Sounds"),
           QKeySequence(Qt::CTRL | Qt::Key_D));
    action(sound, "mnuEngineering", QStringLiteral("&Engineering Sounds"),
           QKeySequence(Qt::CTRL | Qt::Key_E));
    // Only menu entries have no on panel, so only they are connected here. Panel buttons are
    // connected when PanelSwitching creates their panel. &entry points into the lasting table, so
    // the lambda can hold it.
    for (const NavigationEntry& entry : navigationTable) {
        if (entry.on)
            continue;
        auto* item = findChild<QAction*>(QString::fromLatin1(entry.control));
        Q_ASSERT_X(item, "FrameWindow", entry.control);
        // switching_ is the context, so the connection ends if it is destroyed.
        connect(item, &QAction::triggered, switching_, [this, &entry] { switching_->run(entry); });
    }

    // About is a bare action on the menu bar, not a menu, so a click runs it directly.
    auto* about = new QAction(QStringLiteral("&About"), menuBar());
    about->setObjectName(QStringLiteral("mnuAbout"));
    menuBar()->addAction(about);
    connect(about, &QAction::triggered, this, &FrameWindow::showAbout);
}

void FrameWindow::start() {
    ui::setOuterGeometry(this, designPlace);
    // Reading the icon's five pictures costs a tenth of the time to the first paint.
    afterFirstPaint(this, [this] { setWindowIcon(about::programIcon()); });
    show();
    switching_->show(PanelId::Form1);
}

void FrameWindow::showAbout() {
    // The box is built once and reused. about_ is a QPointer, so it reads null after the close box
    // deletes the box, and the next call builds a new one.
    if (!about_) {
        // The frame takes the box over from the unique_ptr; it is deleted by its close box or by
        // the frame's destructor.
        QDialog* box = about::createAboutBox().release();
        box->setAttribute(Qt::WA_DeleteOnClose); // its own close box removes it
        box->setWindowIcon(windowIcon());
        // However it goes away, the keys come back here, to the button that had the focus.
        connect(box, &QDialog::finished, this, [this] { activateWindow(); });
        about_ = box;
    }
    // Raising and activating it as well brings an already open box to the front with the keys.
    about_->show();
    about_->raise();
    about_->activateWindow();
}

void FrameWindow::updateTitle() {
    // Keep the front panel's name in the title after every show, switch and hide.
    const std::optional<PanelId> front = switching_->active();
    QWidget* panel = front ? switching_->panel(*front) : nullptr;
    // A panel titled Main gives "Orvane Sound Modual - [Main]"; with no active panel, the title is
    // the bare caption.
    setWindowTitle(panel ? QStringLiteral("%1 - [%2]").arg(caption, panel->windowTitle())
                         : caption);
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    // The close is accepted, then the event loop is told to exit, with no confirmation.
    event->accept();
    endProgram();
}

} // namespace app
