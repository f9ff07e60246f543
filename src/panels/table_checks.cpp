/*
 * Finds layout and naming faults in a console table and returns one message per fault, rather than
 * stopping at the first. tableProblems collects the name and twip rectangle of every drawn
 * control, frame and button. It then runs the helper checks: lying inside an area, no overlap
 * among siblings, each name used once, and the two stacking lists. Drawn controls are only checked
 * to lie on the panel; frames and frameless buttons must also stay apart, and framed buttons are
 * checked against their frame's own size.
 */
#include "panels/table_checks.h"

#include <QList>
#include <QSet>

namespace panels {

namespace {

struct Placed {
    QString name;
    QRect place; // twips
};

QRect rectOf(const Twips& place) {
    return {place.x, place.y, place.width, place.height};
}

QRect placeOf(const DrawnControl& control) {
    // A QRect built from two points includes both, so the horizontal Line3 from 600,1560 to
    // 4920,1560 becomes 4321x1 and passes the empty test. normalized() keeps a line drawn
    // backwards from getting a negative size.
    return std::visit(
        [](const auto& c) {
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, Line>)
                return QRect(c.from, c.to).normalized();
            else
                return rectOf(c.place);
        },
        control);
}

// Every repeat is reported, so a name used three times gives two messages.
void checkNamedOnce(const QStringList& names, QStringList& problems) {
    QSet<QString> seen;
    for (const QString& name : names) {
        if (seen.contains(name))
            problems << QStringLiteral("%1 is the name of two controls").arg(name);
        seen.insert(name);
    }
}

void checkInside(const QList<Placed>& controls, const QRect& area, const QString& where,
                 QStringList& problems) {
    // A rectangle of no size counts as off the area even when its corner lies inside.
    for (const Placed& c : controls)
        if (c.place.isEmpty() || !area.contains(c.place))
            problems << QStringLiteral("%1 lies off %2").arg(c.name, where);
}

// Each pair is compared once, with j after i. A rectangle starting exactly where another ends does
// not intersect it.
void checkApart(const QList<Placed>& siblings, QStringList& problems) {
    for (qsizetype i = 0; i < siblings.size(); ++i)
        for (qsizetype j = i + 1; j < siblings.size(); ++j)
            if (siblings[i].place.intersects(siblings[j].place))
                problems
                    << QStringLiteral("%1 overlaps %2").arg(siblings[i].name, siblings[j].name);
}

// Both directions are checked, so a stacking list that repeats one name and omits another reports
// both faults.
template <typename Names>
void checkStacking(const QStringList& stacking, const Names& names, const char* what,
                   QStringList& problems) {
    QSet<QString> seen;
    for (const QString& name : stacking) {
        if (!names.contains(name))
            problems << QStringLiteral("%1 stacking names unknown %2").arg(what, name);
        if (seen.contains(name))
            problems << QStringLiteral("%1 stacking lists %2 twice").arg(what, name);
        seen.insert(name);
    }
    for (const QString& name : names)
        if (!seen.contains(name))
            problems << QStringLiteral("%1 stacking leaves out %2").arg(what, name);
}

} // namespace

QStringList tableProblems(const ConsoleTable& table) {
    QStringList problems;
    const QRect panel = rectOf(panelArea);

    QStringList drawnNames;
    QList<Placed> drawn;
    for (const DrawnControl& control : table.drawn) {
        drawnNames << nameOf(control);
        drawn.append({nameOf(control), placeOf(control)});
    }
    checkInside(drawn, panel, QStringLiteral("the panel"), problems);

    // Drawn controls lie on one another by design; widgets of one parent must not.
    QStringList frameNames;
    QList<Placed> frames;
    for (const GroupFrame& frame : table.frames) {
        frameNames << QString::fromLatin1(frame.name);
        frames.append({frameNames.last(), rectOf(frame.place)});
    }
    checkInside(frames, panel, QStringLiteral("the panel"), problems);
    checkApart(frames, problems);

    // Frames and frameless buttons are the panel's widget siblings. Framed buttons are not, so
    // they stay out of the widget stacking list.
    QStringList widgetNames = frameNames;
    QStringList allNames = drawnNames + frameNames;
    QList<Placed> onPanel;
    for (const PushButton& button : table.buttons) {
        const QString name = QString::fromLatin1(button.name);
        allNames << name;
        if (spokenNameOf(button).isEmpty())
            problems << QStringLiteral("%1 has no spoken name").arg(name);
        // A button naming a missing frame is reported here and never checked for place, because
        // the frame loop below only visits frames that exist.
        if (!button.frame) {
            widgetNames << name;
            onPanel.append({name, rectOf(button.place)});
        } else if (!frameNames.contains(QString::fromLatin1(button.frame))) {
            problems << QStringLiteral("%1 lies in missing frame %2")
                            .arg(name, QString::fromLatin1(button.frame));
        }
    }
    checkInside(onPanel, panel, QStringLiteral("the panel"), problems);
    checkApart(onPanel, problems);
    for (const GroupFrame& frame : table.frames) {
        QList<Placed> inFrame;
        for (const PushButton& button : table.buttons)
            if (button.frame && qstrcmp(button.frame, frame.name) == 0)
                inFrame.append({QString::fromLatin1(button.name), rectOf(button.place)});
        // Framed places are relative to their frame, so the area starts at 0,0 and has the frame's
        // size.
        checkInside(inFrame, QRect(QPoint(), rectOf(frame.place).size()),
                    QString::fromLatin1(frame.name), problems);
        checkApart(inFrame, problems);
    }

    // Drawn controls, frames and buttons share one set of names.
    checkNamedOnce(allNames, problems);
    checkStacking(table.drawnStacking, drawnNames, "drawn", problems);
    checkStacking(table.widgetStacking, widgetNames, "widget", problems);
    return problems;
}

} // namespace panels
