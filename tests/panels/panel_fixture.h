#pragma once
// One console panel on its own, with a cue player and Power button that record.
#include "panels/panels.h"
#include "sound/cue_player.h"
#include "ui/console_look.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

struct PanelFixture {
    QList<QByteArray> sent;
    int endRequests = 0;
    sound::CuePlayer cues{[this](const char* text) {
        sent.append(QByteArray(text));
        return std::int16_t{0};
    }};
    std::unique_ptr<QWidget> panel;

    explicit PanelFixture(panels::PanelId id) {
        ui::installConsoleLook();
        panel = panels::createPanel(id, {cues, [this] { ++endRequests; }});
        panel->resize(400, 500); // larger than the console
        panel->show();
    }

    QPushButton* button(const char* name) const {
        return panel->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Clicks whatever lies at a point of the panel, as the user's mouse would.
    QWidget* clickAt(QPoint point) {
        QWidget* target = panel->childAt(point);
        if (target)
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(panel.get(), point));
        return target;
    }

    QImage image() const { return panel->grab().toImage(); }
};

inline QRect pixels(const QRect& twips) {
    return {twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15};
}
