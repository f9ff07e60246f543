// Minimal panels: the Power button and the buttons that change panels.
#include "panels/panels.h"

#include <QGroupBox>
#include <QPushButton>

namespace panels {

QString panelName(PanelId id)
{
    return QStringLiteral("Form%1").arg(static_cast<int>(id) + 1);
}

namespace {
// Twips become pixels by integer division by 15. Command2 at 840,1200, sized 735x210, lands at
// 56,80, sized 49x14.
QPushButton* button(QWidget* parent, const char* name, int x, int y, int w, int h,
                    const QString& caption = QString())
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x / 15, y / 15, w / 15, h / 15);
    return b;
}
QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, int x, int y, int w,
                 int h)
{
    auto* f = new QGroupBox(caption, parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(x / 15, y / 15, w / 15, h / 15);
    return f;
}
} // namespace

std::unique_ptr<QWidget> createPanel(PanelId id, const PanelServices& services)
{
    // Indexed by the enum value, so the order must match PanelId.
    static const char* const captions[] = {"Power Off", "Main Sounds", "Bridge Sounds",
                                           "Battle Sounds", "Engineering Sounds"};
    auto panel = std::make_unique<QWidget>();
    panel->setObjectName(panelName(id));
    panel->setWindowTitle(QString::fromLatin1(captions[static_cast<int>(id)]));
    // The Power button is a child of Frame1, so its 240,240 is relative to the frame and becomes
    // 16,16 inside the group box.
    auto* power = button(frame(panel.get(), "Frame1", "Power", 1080, 360, 855, 615), "Command1",
                         240, 240, 375, 255);
    // With the panel as the context object, the connection ends when the panel is destroyed.
    QObject::connect(power, &QPushButton::clicked, panel.get(), services.endProgram);
    // Form1 gets only Power and Open.
    if (id == PanelId::Form1) {
        button(panel.get(), "Command2", 2400, 1080, 735, 210, "Open");
        return panel;
    }
    // Close and the jump buttons get no connections here; they carry the object names the shell
    // uses to wire them.
    button(panel.get(), "Command2", 840, 1200, 735, 210, "Close");
    button(frame(panel.get(), "Frame2", "Battle Sounds", 1080, 4560, 1575, 495), "Command3", 240,
           240, 1095, 195, " ");
    frame(panel.get(), "Frame3", "Bridge Sounds", 2880, 4560, 1575, 495);
    // Command7 is a panel child placed over Frame3's area; raise() keeps it in front of the frame.
    button(panel.get(), "Command7", 3120, 4800, 1095, 195, " ")->raise();
    frame(panel.get(), "Frame4", "Main Sounds", 1080, 5520, 1335, 495);
    button(panel.get(), "Command8", 1200, 5760, 1095, 195, " ")->raise();
    button(frame(panel.get(), "Frame5", "Engineering Sounds", 2520, 5520, 2055, 495), "Command18",
           120, 240, 1815, 195, " ");
    return panel;
}

void installConsoleLook() {}

} // namespace panels
