#pragma once
// A started frame window whose cue player records the commands it would send, with a
// hand on its "&About" command.
#include "app/frame_window.h"
#include "panels/panels.h"
#include "sound/cue_player.h"

#include <QAction>
#include <QApplication>
#include <QTest>

struct AboutFixture {
    QList<QByteArray> sent;
    sound::CuePlayer cues{[this](const char* text) {
        sent.append(QByteArray(text));
        return std::int16_t{0};
    }};
    app::FrameWindow frame{cues};

    AboutFixture() {
        panels::installConsoleLook();
        frame.start();
        frame.activateWindow();
    }

    void about() { frame.findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger(); }

    // Every About box that exists, shown or not.
    static QList<QWidget*> boxes() {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Form6"))
                found.append(w);
        return found;
    }
};
