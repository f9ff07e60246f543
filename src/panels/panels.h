#pragma once
#include <functional>
#include <memory>
#include <QWidget>

namespace sound {
class CuePlayer;
}

namespace panels {

// The five console panels, in the order of their window names Form1 to Form5.
enum class PanelId { Form1, Form2, Form3, Form4, Form5 };
inline constexpr PanelId allPanels[] = {PanelId::Form1, PanelId::Form2, PanelId::Form3,
                                        PanelId::Form4, PanelId::Form5};

// What a panel's own buttons reach outside the panel.
struct PanelServices {
    const sound::CuePlayer& cues;
    std::function<void()> endProgram;
};

// The panel's window name, "Form1" to "Form5".
QString panelName(PanelId id);

// Builds one panel: objectName = its window name, windowTitle = its caption.
// Sound and Power buttons are wired here; the buttons that change panels are
// left for the shell to wire by name.
std::unique_ptr<QWidget> createPanel(PanelId id, const PanelServices& services);

} // namespace panels
