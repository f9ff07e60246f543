#pragma once
// The console's kinds of control as data, and the panel widget built from a table of them.
#include "panels/panels.h"
#include "ui/twips.h"

#include <functional>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <variant>
#include <vector>

class QPainter;
class QPushButton;

namespace panels {

using ui::toPixels;
using ui::Twips;

// A fixed colour, or one of the desktop's window colours.
struct Colour {
    enum class Source { Fixed, Window, WindowText };
    Source source;
    QRgb rgb;

    QColor resolve() const;
};
constexpr Colour fixed(int r, int g, int b) {
    return {Colour::Source::Fixed,
            0xff000000u | (unsigned(r) << 16) | (unsigned(g) << 8) | unsigned(b)};
}
inline constexpr Colour windowColour{Colour::Source::Window, 0};
inline constexpr Colour windowTextColour{Colour::Source::WindowText, 0};
inline constexpr Colour white = fixed(255, 255, 255);
inline constexpr Colour black = fixed(0, 0, 0);
inline constexpr Colour red = fixed(255, 0, 0);
inline constexpr Colour lightGrey = fixed(192, 192, 192);
inline constexpr Colour darkGrey = fixed(64, 64, 64);

enum class Face { Default, Console, Title };

// What a button does when clicked; empty for buttons whose click does nothing here
// (the blank ones, and those the frame window wires to change panels).
using ClickRoutine = std::function<void(const PanelServices&)>;
ClickRoutine plays(const char* fileName);
ClickRoutine endsProgram();

struct PushButton {
    const char* name;
    const char* caption; // nullptr: no caption
    Twips place;         // inside `frame` when it is given
    Colour back;
    Face face;
    ClickRoutine onClick = {};
    const char* frame = nullptr;
    // What a screen reader says: the name where the trimmed caption is empty or says too
    // little, and what a press does where the name alone does not tell.
    QString spokenName = {};
    QString description = {};
};

// The name a screen reader gives the button.
QString spokenNameOf(const PushButton& button);

struct GroupFrame {
    const char* name;
    const char* caption;
    Twips place;
    Colour text;
    Colour back;
    Face face;
};

enum class Fill { Transparent, Opaque };

struct Label {
    const char* name;
    const char* caption;
    Twips place;
    Colour text;
    Colour back;
    Fill fill;
    Face face;
    Qt::Alignment alignment = Qt::AlignLeft;
};

enum class ShapeKind { Rectangle, RoundedRectangle, Circle };
enum class Pattern { None, VerticalLines };
enum class BorderStyle { Solid, Dotted };
// Mask combines every painted pixel with the one beneath by bitwise AND, so it only darkens.
enum class RasterMode { Copy, Mask };

struct Shape {
    const char* name;
    ShapeKind kind;
    Twips place;
    Fill fill;
    Colour back;
    RasterMode mode = RasterMode::Copy;
    Pattern pattern = Pattern::None;
    BorderStyle border = BorderStyle::Solid;
    int borderWidth = 1;
    Colour borderColour = windowTextColour;
};

// Solid, one pixel wide, in the window text colour.
struct Line {
    const char* name;
    QPoint from; // twips
    QPoint to;
};

using DrawnControl = std::variant<Shape, Line, Label>;

// One panel: its controls, and both stacking lists, front first. The widget list names the
// group frames and the buttons lying on the panel itself; a button inside a frame goes with it.
struct ConsoleTable {
    const char* caption = "";
    std::vector<DrawnControl> drawn;
    std::vector<GroupFrame> frames;
    std::vector<PushButton> buttons;
    QStringList drawnStacking;
    QStringList widgetStacking;
    const char* defaultButton = nullptr;
    // Ends the program without asking, so the focus never lands on it by itself.
    const char* powerButton = nullptr;
};

// Where a button lies on the panel, in twips, whether inside a frame or not.
Twips placeOnPanel(const ConsoleTable& table, const PushButton& button);

// The buttons' names in reading order: top to bottom, then left to right. Tab follows it.
QStringList readingOrder(const ConsoleTable& table);

QString nameOf(const DrawnControl& control);

QFont faceFont(Face face);

// A panel window built from its table: buttons and group frames as child widgets in
// front, the drawn controls painted beneath them on the white window.
class ConsolePanel : public QWidget {
    Q_OBJECT
public:
    ConsolePanel(const ConsoleTable& table, const PanelServices& services);

    // The button Enter presses when the focus is on no other push button, or nullptr.
    QPushButton* defaultButton() const { return default_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go round this panel's buttons only, never into a panel behind it.
    bool focusNextPrevChild(bool next) override;

private:
    void buildWidgets(const ConsoleTable& table, const PanelServices& services);
    void setTabOrder(const ConsoleTable& table);

    std::vector<DrawnControl> backToFront_;
    QPushButton* default_ = nullptr;
    QList<QPushButton*> tabOrder_;
};

void paintControl(QPainter& painter, const DrawnControl& control);

} // namespace panels
