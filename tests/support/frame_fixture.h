#pragma once
// A started frame window whose cue player records the commands it sends, and the step
// language the app tests drive it with.
#include "app/frame_window.h"
#include "panels/panels.h"
#include "platform/mci/mci.h"
#include "sound/cue_player.h"
#include "ui/console_look.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>
#include <QWindow>

struct FrameFixture {
    // Recorded: commands are only recorded. Played: they also go to the real sound engine.
    enum class Sound { Recorded, Played };

    Sound sound = Sound::Recorded;
    QList<QByteArray> sent;
    QList<std::int16_t> statuses;
    sound::CuePlayer cues{[this](const char* text) {
        sent.append(QByteArray(text));
        statuses.append(sound == Sound::Played ? mciExecute(text) : std::int16_t{mci::Ok});
        return statuses.last();
    }};
    app::FrameWindow frame{cues};

    explicit FrameFixture(Sound how = Sound::Recorded)
        : sound(how) {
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

    // "Form4" -> PanelId::Form4.
    static panels::PanelId panelId(const QString& name) {
        return static_cast<panels::PanelId>(name.mid(4).toInt() - 1);
    }

    // Does one step as the user would; false when it cannot be done. A step is a menu item
    // ("mnuBattle"), a panel's button ("Form4.Command2"), "ctrl+q", "close frame" (as the
    // window manager would), or "hide about" / "close about" (its button, its close box).
    bool perform(const QString& step) {
        if (step.startsWith(QLatin1String("mnu"))) {
            QAction* item = menuItem(step);
            if (item)
                item->trigger();
            return item;
        }
        if (step == QLatin1String("ctrl+q")) {
            QTest::keyClick(&frame, Qt::Key_Q, Qt::ControlModifier);
            return true;
        }
        if (step == QLatin1String("close frame"))
            return frame.windowHandle() && frame.windowHandle()->close();
        if (step == QLatin1String("hide about") || step == QLatin1String("close about")) {
            QWidget* about = frame.aboutBox();
            if (!about)
                return false;
            if (step == QLatin1String("close about"))
                return about->close();
            auto* button = about->findChild<QAbstractButton*>(QStringLiteral("Command1"));
            if (button)
                button->click();
            return button;
        }
        const QStringList parts = step.split(QLatin1Char('.'));
        return parts.size() == 2 && click(panelId(parts[0]), parts[1]);
    }
};
