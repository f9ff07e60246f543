#pragma once
// A started frame window with a hand on its "&About" command.
#include "support/frame_fixture.h"

#include <QApplication>

struct AboutFixture : FrameFixture {
    void about() { menuItem(QStringLiteral("mnuAbout"))->trigger(); }

    // Every About box that exists, shown or not.
    static QList<QWidget*> boxes() {
        QList<QWidget*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("Form6"))
                found.append(w);
        return found;
    }
};
