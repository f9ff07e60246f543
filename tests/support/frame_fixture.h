#pragma once
// A started frame window whose cue player records the commands it would send.
#include "app/frame_window.h"
#include "panels/panels.h"
#include "sound/cue_player.h"
#include "ui/console_look.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>

struct FrameFixture {
    QList<QByteArray> sent;
    sound::CuePlayer cues{[this](const char* text) {
        sent.append(QByteArray(text));
        return std::int16_t{0};
    }};
    app::FrameWindow frame{cues};

    FrameFixture() {
        ui::installConsoleLook();
        frame.start();
        frame.activateWindow();
    }

    QAction* menuItem(const QString& name) { return frame.findChild<QAction*>(name); }

    QWidget* panel(panels::PanelId id) { return frame.switching().panel(id); }

    // Clicks a panel's button at its centre, as a user would.
    bool click(panels::PanelId id, const QString& button) {
        QWidget* p = panel(id);
        auto* b = p ? p->findChild<QAbstractButton*>(button) : nullptr;
        if (!b || !b->isVisible())
            return false;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        return true;
    }
};
