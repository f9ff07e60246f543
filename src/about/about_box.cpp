#include "about/about_box.h"

#include "about/art.h"
#include "about/program_icon.h"
#include "ui/console_look.h"
#include "ui/outer_geometry.h"
#include "ui/palette.h"

#include <QLabel>
#include <QPushButton>

namespace about {

namespace {

QLabel* addPicture(QWidget* box, const char* name, const char* file, const ui::Twips& place,
                   bool stretch) {
    auto* picture = new QLabel(box);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setGeometry(ui::toPixels(place));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setScaledContents(stretch);
    picture->setPixmap(QPixmap(QString::fromLatin1(file)));
    return picture;
}

QLabel* addText(QWidget* box, const char* name, const QString& text, const QColor& colour,
                const ui::Twips& place) {
    auto* label = new QLabel(text, box);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(ui::toPixels(place));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(ui::consoleFace(12, QFont::Normal));
    label->setAutoFillBackground(true);
    ui::setColour(label, QPalette::WindowText, colour);
    return label;
}

} // namespace

std::unique_ptr<QWidget> createAboutBox() {
    constexpr ui::Twips place{930, 1260, 8070, 6750};
    auto box = std::make_unique<QWidget>();
    box->setObjectName(QStringLiteral("Form6"));
    box->setWindowTitle(QStringLiteral("Orvane Sound Modual About Box"));
    box->setWindowIcon(programIcon());
    box->setAttribute(Qt::WA_QuitOnClose, false); // closing it never ends the program
    box->setAutoFillBackground(true);
    ui::setColour(box.get(), QPalette::Window, Qt::black);
    ui::setOuterGeometry(box.get(), place);

    // Made back to front: each control lies above the ones made before it.
    addPicture(box.get(), "Image1", art::viewscreen, {2760, 2640, 2535, 1695}, true);
    addPicture(box.get(), "Image2", art::sidePanel, {6240, 120, 1710, 1695}, true);
    addPicture(box.get(), "Image3", art::emblem, {120, 120, 1950, 1650}, false);
    addText(box.get(), "Label1",
            QStringLiteral("Orvane Sound Modual, version 1.0. Sounds, console and pictures "
                           "by the Orvane crew."),
            QColor(255, 0, 0), {1200, 1920, 5775, 615});
    addText(box.get(), "Label2",
            QStringLiteral("More sound moduals are on their way: later versions will follow "
                           "with new panels and new sounds. Stand by."),
            QColor(0, 0, 255), {1320, 4440, 5535, 855});

    auto* login = new QPushButton(QStringLiteral("Log into The Orvane Sound Modual."), box.get());
    login->setObjectName(QStringLiteral("Command1"));
    login->setGeometry(ui::toPixels(ui::Twips{2280, 5880, 3495, 375}));
    ui::setColour(login, QPalette::Button, Qt::white);
    QObject::connect(login, &QPushButton::clicked, box.get(), &QWidget::hide);
    return box;
}

} // namespace about
