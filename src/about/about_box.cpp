#include "about/about_box.h"

#include "about/art.h"
#include "about/program_icon.h"
#include "ui/console_look.h"
#include "ui/outer_geometry.h"
#include "ui/palette.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>

namespace about {

namespace {

struct Picture {
    const char* name;
    const char* file;
    ui::Twips place;
    bool stretch;
    const char* spokenName;
    const char* description;
};

QLabel* addPicture(QWidget* box, const Picture& entry) {
    auto* picture = new QLabel(box);
    picture->setObjectName(QString::fromLatin1(entry.name));
    picture->setGeometry(ui::toPixels(entry.place));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setScaledContents(entry.stretch);
    picture->setPixmap(art::picture(entry.file, qApp->devicePixelRatio()));
    picture->setAccessibleName(QString::fromLatin1(entry.spokenName));
    picture->setAccessibleDescription(QString::fromLatin1(entry.description));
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

// Its button, Return and Escape put the box away: hidden and kept for the next show. Only
// its close box removes it.
class AboutBox : public QDialog {
public:
    using QDialog::QDialog;

    void done(int result) override {
        hide();
        setResult(result);
        emit finished(result);
    }
};

// The box's only button is its default, so Return presses it, but it keeps the plain look it
// has always had.
class PlainDefaultButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void initStyleOption(QStyleOptionButton* option) const override {
        QPushButton::initStyleOption(option);
        option->features &=
            ~(QStyleOptionButton::DefaultButton | QStyleOptionButton::AutoDefaultButton);
    }
};

} // namespace

std::unique_ptr<QDialog> createAboutBox() {
    constexpr ui::Twips place{930, 1260, 8070, 6750};
    // A dialog for its keys (Return, Escape) and for screen readers, with the window
    // controls of an ordinary window.
    auto box = std::make_unique<AboutBox>(nullptr, Qt::Window);
    box->setObjectName(QStringLiteral("Form6"));
    box->setWindowTitle(QStringLiteral("Orvane Sound Modual About Box"));
    box->setWindowIcon(programIcon());
    box->setAttribute(Qt::WA_QuitOnClose, false); // closing it never ends the program
    box->setAutoFillBackground(true);
    ui::setColour(box.get(), QPalette::Window, Qt::black);
    ui::setOuterGeometry(box.get(), place);

    // Made back to front: each control lies above the ones made before it.
    const Picture pictures[] = {
        {"Image1",
         art::viewscreen,
         {2760, 2640, 2535, 1695},
         true,
         "Viewscreen showing a planet and its moon",
         "A blue planet with its grey moon among stars, seen through the targeting marks of a "
         "viewscreen"},
        {"Image2",
         art::sidePanel,
         {6240, 120, 1710, 1695},
         true,
         "Console side panel",
         "A metal panel with hazard stripes, ten status lamps and three level meters"},
        {"Image3",
         art::emblem,
         {120, 120, 1950, 1650},
         false,
         "Orvane emblem",
         "A gold badge with a ship sending out sound waves, on red wings, above the name "
         "ORVANE"},
    };
    for (const Picture& picture : pictures)
        addPicture(box.get(), picture);
    addText(box.get(), "Label1",
            QStringLiteral("Orvane Sound Modual, version 1.0. Sounds, console and pictures "
                           "by the Orvane crew."),
            QColor(255, 0, 0), {1200, 1920, 5775, 615});
    addText(box.get(), "Label2",
            QStringLiteral("More sound moduals are on their way: later versions will follow "
                           "with new panels and new sounds. Stand by."),
            QColor(0, 0, 255), {1320, 4440, 5535, 855});

    auto* login =
        new PlainDefaultButton(QStringLiteral("Log into The Orvane Sound Modual."), box.get());
    login->setObjectName(QStringLiteral("Command1"));
    login->setGeometry(ui::toPixels(ui::Twips{2280, 5880, 3495, 375}));
    ui::setColour(login, QPalette::Button, Qt::white);
    login->setAccessibleDescription(QStringLiteral("Closes the About box"));
    login->setDefault(true); // Return presses it; Escape puts the box away the same way
    QObject::connect(login, &QPushButton::clicked, box.get(), &QDialog::accept);
    return box;
}

} // namespace about
