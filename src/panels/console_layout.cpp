/*
 * Turns a ConsoleTable into a working panel and provides the helpers it needs: colour lookup,
 * click routines, button placement, reading order and painting of the drawn controls. The
 * ConsolePanel constructor first sorts the drawn controls back to front from drawnStacking.
 * buildWidgets then creates the group frames before the buttons, because each button finds its
 * frame by object name, and raises widgets in the order widgetStacking gives. setTabOrder links
 * the buttons in reading order. paintEvent covers the window in white and paints the drawn
 * controls beneath the child widgets, while keyPressEvent and focusNextPrevChild keep Enter and
 * Tab within this panel.
 */
#include "panels/console_layout.h"

#include "panels/console_button.h"
#include "panels/table_checks.h"
#include "sound/cue_player.h"
#include "ui/console_look.h"
#include "ui/palette.h"

#include <algorithm>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace panels {

// Window and WindowText are read from the application palette on every call, through its Base and
// Text roles, so a palette change shows up at the next paint; Fixed falls through to the stored
// rgb.
QColor Colour::resolve() const {
    switch (source) {
    case Source::Window:
        return QGuiApplication::palette().color(QPalette::Base);
    case Source::WindowText:
        return QGuiApplication::palette().color(QPalette::Text);
    case Source::Fixed:
        break;
    }
    return QColor::fromRgb(rgb);
}

// The routine captures the pointer, not a copy of the text, so fileName must stay valid for as
// long as the routine can be called.
ClickRoutine plays(const char* fileName) {
    return [fileName](const PanelServices& services) {
        services.cues.play(QString::fromLatin1(fileName));
    };
}

// The routine calls endProgram on whichever services it is handed at click time, not on the
// services present when it was made.
ClickRoutine endsProgram() {
    return [](const PanelServices& services) { services.endProgram(); };
}

// An empty spokenName falls back to the caption with surrounding spaces removed, so the caption "
// Comp. 2" is read out as "Comp. 2".
QString spokenNameOf(const PushButton& button) {
    return button.spokenName.isEmpty() ? QString::fromLatin1(button.caption).trimmed()
                                       : button.spokenName;
}

// Adds the offset of every frame whose name matches the button's frame, so a button at {120, 240}
// inside a frame placed at {600, 1080} lies at {720, 1320} on the panel; a button with no frame
// keeps its own place.
Twips placeOnPanel(const ConsoleTable& table, const PushButton& button) {
    Twips place = button.place;
    for (const GroupFrame& frame : table.frames)
        if (button.frame && qstrcmp(frame.name, button.frame) == 0) {
            place.x += frame.place.x;
            place.y += frame.place.y;
        }
    return place;
}

// Sorts by y first and x second, so a button at (2520, 1800) comes before one at (720, 2040);
// stable_sort keeps table order for buttons at the same spot.
QStringList readingOrder(const ConsoleTable& table) {
    std::vector<std::pair<QPoint, QString>> places;
    for (const PushButton& button : table.buttons) {
        const Twips at = placeOnPanel(table, button);
        places.emplace_back(QPoint(at.x, at.y), QString::fromLatin1(button.name));
    }
    std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
    });
    QStringList names;
    for (const auto& place : places)
        names << place.second;
    return names;
}

QString nameOf(const DrawnControl& control) {
    // Every alternative of the variant has a name member, so one generic lambda serves all three.
    return std::visit([](const auto& c) { return QString::fromLatin1(c.name); }, control);
}

// Default returns the application's default font; Title is the bold console face at 9.75 points,
// and Console is the same face at 8.25 points.
QFont faceFont(Face face) {
    if (face == Face::Default)
        return QFont();
    return ui::consoleFace(face == Face::Title ? 9.75 : 8.25, QFont::Bold);
}

namespace {

void setColour(QWidget* widget, QPalette::ColorRole role, const Colour& colour) {
    ui::setColour(widget, role, colour.resolve());
}

QPainterPath outline(ShapeKind kind, const QRectF& box) {
    QPainterPath path;
    switch (kind) {
    case ShapeKind::Rectangle:
        path.addRect(box);
        break;
    case ShapeKind::RoundedRectangle: {
        // The corner radius is an eighth of the shorter side, so an 80 by 40 pixel box gets
        // corners of radius 5.
        const qreal radius = std::min(box.width(), box.height()) / 8;
        path.addRoundedRect(box, radius, radius);
        break;
    }
    case ShapeKind::Circle: {
        // The largest circle centred in the box.
        const qreal side = std::min(box.width(), box.height());
        QRectF square(0, 0, side, side);
        square.moveCenter(box.center());
        path.addEllipse(square);
        break;
    }
    }
    return path;
}

// Fill, pattern and border of a shape, painted as if copied.
void paintShapeParts(QPainter& painter, const Shape& shape, const QRect& box) {
    // With no pen, every part is filled rather than stroked, so nothing is drawn outside the box.
    painter.setPen(Qt::NoPen);
    const QPainterPath outer = outline(shape.kind, box);
    const int inset = shape.borderWidth;
    // The border is the ring between the outer outline and the same outline inset by borderWidth
    // pixels, so the border grows inward.
    const QPainterPath inner =
        outline(shape.kind, QRectF(box).adjusted(inset, inset, -inset, -inset));

    if (shape.fill == Fill::Opaque)
        painter.fillPath(outer, shape.back.resolve());
    if (shape.pattern == Pattern::VerticalLines) {
        painter.save();
        painter.setClipPath(outer);
        // The stripes fall on x values 4 more than a multiple of 8, so stripes on different shapes
        // line up; for a box whose left edge is 10, stripes land at 12, 20, 28 and so on, clipped
        // to the outline.
        for (int x = box.left() - box.left() % 8 + 4; x <= box.right(); x += 8)
            painter.fillRect(QRect(x, box.top(), 1, box.height()), Qt::black);
        painter.restore();
    }

    const QPainterPath border = outer.subtracted(inner);
    const QColor colour = shape.borderColour.resolve();
    // A dotted border uses Qt's half-density Dense4Pattern brush in the border colour instead of a
    // solid fill.
    painter.fillPath(border, shape.border == BorderStyle::Dotted ? QBrush(colour, Qt::Dense4Pattern)
                                                                 : QBrush(colour));
}

void paintShape(QPainter& painter, const Shape& shape) {
    const QRect box = toPixels(shape.place);
    if (shape.mode == RasterMode::Copy) {
        paintShapeParts(painter, shape, box);
        return;
    }
    // Painted on white first: pixels the shape leaves untouched then AND to no change.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The layer is sized in device pixels so that masked shapes stay sharp on high-DPI screens.
    QImage layer(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::white);
    QPainter layerPainter(&layer);
    // Shifts panel coordinates so that the box's top-left corner lands at the layer's origin.
    layerPainter.translate(-box.topLeft());
    layerPainter.setBrushOrigin(0, 0);
    paintShapeParts(layerPainter, shape, box);
    layerPainter.end();

    painter.save();
    // RasterOp_SourceAndDestination ANDs each layer pixel with the pixel already painted, so the
    // white pixels leave the panel unchanged.
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(box.topLeft(), layer);
    painter.restore();
}

void paintLine(QPainter& painter, const Line& line) {
    // Every line uses the window text colour at a width of one pixel; Line has no colour of its
    // own.
    painter.setPen(QPen(windowTextColour.resolve(), 1));
    painter.drawLine(toPixels(line.from), toPixels(line.to));
}

void paintLabel(QPainter& painter, const Label& label) {
    const QRect box = toPixels(label.place);
    if (label.fill == Fill::Opaque)
        painter.fillRect(box, label.back.resolve());
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(faceFont(label.face));
    painter.setPen(label.text.resolve());
    // The horizontal alignment comes from the table, and the text is always placed at the top of
    // its box.
    painter.drawText(box, int(label.alignment | Qt::AlignTop) | Qt::TextWordWrap,
                     QString::fromLatin1(label.caption));
    painter.restore();
}

} // namespace

void paintControl(QPainter& painter, const DrawnControl& control) {
    std::visit(
        [&painter](const auto& c) {
            using Kind = std::decay_t<decltype(c)>;
            // The branch is picked at compile time for each variant alternative; anything that is
            // not a Shape or a Line is painted as a Label.
            if constexpr (std::is_same_v<Kind, Shape>)
                paintShape(painter, c);
            else if constexpr (std::is_same_v<Kind, Line>)
                paintLine(painter, c);
            else
                paintLabel(painter, c);
        },
        control);
}

ConsolePanel::ConsolePanel(const ConsoleTable& table, const PanelServices& services) {
    // The table is checked only in builds where Q_ASSERT_X is active.
    Q_ASSERT_X(tableProblems(table).isEmpty(), "ConsolePanel",
               qPrintable(tableProblems(table).join(QLatin1String("; "))));
    setWindowTitle(QString::fromLatin1(table.caption));
    setAccessibleName(windowTitle());
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only the buttons take the focus: a click on the bare console leaves it where it was.
    setFocusPolicy(Qt::NoFocus);

    // drawnStacking lists controls front first, so walking it backwards fills backToFront_ in
    // painting order; a drawn control whose name is not listed is never painted.
    for (auto name = table.drawnStacking.crbegin(); name != table.drawnStacking.crend(); ++name)
        for (const DrawnControl& control : table.drawn)
            if (nameOf(control) == *name)
                backToFront_.push_back(control);
    // The buttons must exist before setTabOrder, because it finds them with findChild.
    buildWidgets(table, services);
    setTabOrder(table);
}

void ConsolePanel::buildWidgets(const ConsoleTable& table, const PanelServices& services) {
    // Frames are created first, because the button loop below finds each button's parent frame by
    // its object name.
    for (const GroupFrame& entry : table.frames) {
        auto* frame = new QGroupBox(QString::fromLatin1(entry.caption), this);
        frame->setObjectName(QString::fromLatin1(entry.name));
        frame->setGeometry(toPixels(entry.place));
        frame->setFont(faceFont(entry.face));
        frame->setAutoFillBackground(true);
        setColour(frame, QPalette::Window, entry.back);
        // The caption is drawn in the text colour of the style's choice; set both.
        setColour(frame, QPalette::WindowText, entry.text);
        setColour(frame, QPalette::Text, entry.text);
    }
    for (const PushButton& entry : table.buttons) {
        QWidget* parent = entry.frame ? findChild<QGroupBox*>(QString::fromLatin1(entry.frame))
                                      : static_cast<QWidget*>(this);
        auto* button = new ConsoleButton(QString::fromLatin1(entry.caption), parent);
        button->setObjectName(QString::fromLatin1(entry.name));
        // The geometry is relative to the parent, which is why a framed button's place is measured
        // inside its frame.
        button->setGeometry(toPixels(entry.place));
        button->setFont(faceFont(entry.face));
        // Turning autoDefault off keeps a focused button from taking on the default role, so only
        // the table's default button gets the black rim.
        button->setAutoDefault(false);
        button->setAccessibleName(spokenNameOf(entry));
        button->setAccessibleDescription(entry.description);
        setColour(button, QPalette::Button, entry.back);
        if (entry.onClick)
            connect(button, &QPushButton::clicked, this,
                    [routine = entry.onClick, services] { routine(services); });
        // The default button is matched by name; if two entries matched, the later one would
        // become default_.
        if (table.defaultButton && qstrcmp(entry.name, table.defaultButton) == 0) {
            button->setDefault(true);
            default_ = button;
        }
    }
    // raise() puts a widget in front of its siblings, so go from the back to the front.
    for (auto name = table.widgetStacking.crbegin(); name != table.widgetStacking.crend(); ++name)
        if (QWidget* widget = findChild<QWidget*>(*name, Qt::FindDirectChildrenOnly))
            widget->raise();
}

void ConsolePanel::setTabOrder(const ConsoleTable& table) {
    for (const QString& name : readingOrder(table))
        tabOrder_ << findChild<QPushButton*>(name);
    // Links each button to the next one in reading order.
    for (qsizetype i = 1; i < tabOrder_.size(); ++i)
        QWidget::setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
    // Whoever gives the panel the focus gives it to its first button that is not Power.
    for (QPushButton* button : tabOrder_)
        if (!table.powerButton || button->objectName() != QLatin1String(table.powerButton)) {
            setFocusProxy(button);
            break;
        }
}

bool ConsolePanel::focusNextPrevChild(bool next) {
    const qsizetype count = tabOrder_.size();
    qsizetype at = tabOrder_.indexOf(qobject_cast<QPushButton*>(QApplication::focusWidget()));
    // When the focus is not on one of these buttons, the start is set just before the first button
    // or just after the last, so one step reaches the first or the last button.
    if (at < 0)
        at = next ? -1 : count;
    for (qsizetype step = 1; step <= count; ++step) {
        // The double modulo wraps negative indexes as well: with count 5, going forward from 4
        // gives (5 % 5 + 5) % 5 = 0, and going backward from 0 gives (-1 % 5 + 5) % 5 = 4.
        QPushButton* button = tabOrder_[((at + (next ? step : -step)) % count + count) % count];
        if (button->isVisible() && button->isEnabled()) {
            button->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Returned when no button is both visible and enabled, and also for an empty tab order, where
    // the loop never runs.
    return false;
}

void ConsolePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent relies on the whole rectangle being painted, so the white fill comes
    // first.
    painter.fillRect(rect(), Qt::white);
    for (const DrawnControl& control : backToFront_)
        paintControl(painter, control);
}

void ConsolePanel::keyPressEvent(QKeyEvent* event) {
    // Buttons that are neither default nor auto-default pass Enter up to here.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The focused push button is clicked if there is one, otherwise the default button; if neither
    // exists, Enter does nothing.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    if (QPushButton* target = focused ? focused : default_)
        target->click();
}

} // namespace panels
