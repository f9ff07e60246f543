/*
 * Builds the control tables the panels share, with every place in twips. powerConsole makes the
 * part every panel has: the Power group and button, lights, bar, vents, grilles and the rounded
 * body. soundConsole starts from that table and appends the screen, title, ruled lines, jump
 * frames and common buttons. Each panel file then appends its own buttons and sets its stacking
 * lists, taking the shared drawn names from soundConsoleFittings.
 */
#include "panels/shared_controls.h"

#include "sound/recordings.h"

namespace panels {

namespace {
constexpr auto Rectangle = ShapeKind::Rectangle;
constexpr auto Rounded = ShapeKind::RoundedRectangle;
constexpr auto Circle = ShapeKind::Circle;
constexpr auto Opaque = Fill::Opaque;
constexpr auto Transparent = Fill::Transparent;
constexpr auto Mask = RasterMode::Mask;
constexpr auto Copy = RasterMode::Copy;
constexpr auto Console = Face::Console;
constexpr auto Default = Face::Default;
constexpr auto Title = Face::Title;
constexpr auto NoPattern = Pattern::None;
constexpr auto VerticalLines = Pattern::VerticalLines;
constexpr auto Solid = BorderStyle::Solid;
} // namespace

ConsoleTable powerConsole(const char* caption, ConsoleBody body) {
    ConsoleTable table;
    table.caption = caption;
    // Both grilles share the body's top and height. A sound console passes 4080 and 255. The body
    // starts at y 240, so its height of 6495 ends it at 6735, inside the 6825-twip panel area.
    const Twips leftGrille{1080, body.grilleTop, 735, body.grilleHeight};
    const Twips rightGrille{3720, body.grilleTop, 735, body.grilleHeight};
    const Twips bodyPlace{600, 240, 4335, body.height};
    table.drawn = {
        Shape{"Shape5", Circle, {2160, 120, 135, 135}, Opaque, red, Mask},
        Shape{"Shape4", Circle, {2520, 120, 135, 135}, Opaque, fixed(0, 255, 0), Mask},
        Shape{"Shape3", Circle, {2880, 120, 135, 135}, Opaque, fixed(128, 255, 128), Mask},
        Shape{"Shape6", Rectangle, {1200, 120, 735, 135}, Opaque, fixed(255, 255, 0), Mask},
        Shape{"Shape7(0)", Rectangle, {3360, 0, 135, 255}, Opaque, lightGrey, Mask},
        Shape{"Shape7(1)", Rectangle, {3600, 0, 135, 255}, Opaque, lightGrey, Mask},
        Shape{"Shape7(2)", Rectangle, {3840, 0, 135, 255}, Opaque, lightGrey, Mask},
        Shape{"Shape7(3)", Rectangle, {4080, 0, 135, 255}, Opaque, lightGrey, Mask},
        Shape{"Shape8(0)", Rectangle, leftGrille, Opaque, lightGrey, Mask, VerticalLines},
        Shape{"Shape8(1)", Rectangle, rightGrille, Opaque, lightGrey, Mask, VerticalLines},
        Shape{"Shape1", Rounded, bodyPlace, Opaque, lightGrey, Copy, NoPattern, Solid, 2},
    };
    // Command1's 240,240 is relative to Frame1. The checks test it against the frame's own
    // 855x615, and its far corner at 615,495 fits.
    table.frames = {
        {"Frame1", "Power", {1080, 360, 855, 615}, red, lightGrey, Console},
    };
    table.buttons = {
        {"Command1",
         nullptr,
         {240, 240, 375, 255},
         red,
         Default,
         endsProgram(),
         "Frame1",
         QStringLiteral("Power"),
         QStringLiteral("Ends the program at once")},
    };
    // Command1 is both the default and the power button; a panel may clear the default afterwards.
    table.defaultButton = "Command1";
    table.powerButton = "Command1";
    return table;
}

QStringList soundConsoleFittings() {
    return {"Shape3",    "Shape4",    "Shape5",    "Shape6",    "Shape7(0)",
            "Shape7(1)", "Shape7(2)", "Shape7(3)", "Shape8(0)", "Shape8(1)",
            "Line1",     "Line3",     "Line4",     "Shape9",    "Shape10"};
}

PushButton soundButton(const char* name, const char* caption, Twips place, const char* fileName,
                       Colour back) {
    // A listener is told what the recording is, in the words of the table of recordings.
    const char* heard = sound::heardIn(fileName);
    // In debug builds only, this checks that every file named on a button has an entry in the
    // table of recordings.
    Q_ASSERT_X(heard, "soundButton", fileName);
    return {name,    caption, place,
            back,    Console, plays(fileName),
            nullptr, {},      QStringLiteral("Plays %1").arg(QString::fromUtf8(heard))};
}

// Like soundButton, but with no action, no frame and always the window colour.
PushButton blankButton(const char* name, const char* caption, Twips place) {
    return {name,    caption, place,   windowColour,
            Console, {},      nullptr, QStringLiteral("No function")};
}

ConsoleTable soundConsole(const SoundConsole& look) {
    // Every sound panel gets the same body: 6495 twips tall, with grilles from y 4080 that are 255
    // high.
    ConsoleTable table = powerConsole(look.caption, {6495, 4080, 255});
    const Twips titlePlace{2160, 1800, 2535, 255};
    // An opaque title sits on black; a transparent one falls back to the window colour.
    const Colour titleBack = look.titleFill == Opaque ? black : windowColour;
    // The title and the screen share the top-left corner 2160,1800, so the 255-twip title lies
    // along the screen's top edge. The bezel Shape2 runs from 600,1080 to 4935,4095, around the
    // screen's far corner at 4695,3375.
    const std::vector<DrawnControl> drawn = {
        Line{"Line3", {600, 1560}, {4920, 1560}},
        Line{"Line1", {600, 4200}, {4920, 4200}},
        Line{"Line4", {600, 6240}, {4920, 6240}},
        Shape{"Shape2", Rounded, {600, 1080, 4335, 3015}, Opaque, look.bezel, Mask},
        Shape{look.screen, Rectangle, {2160, 1800, 2535, 1575}, Opaque, darkGrey, Copy},
        Label{look.titleLabel, look.caption, titlePlace, red, titleBack, look.titleFill, Title,
              Qt::AlignHCenter},
        Shape{"Shape9", Rounded, {840, 4440, 3855, 735}, Transparent, windowColour},
        Shape{"Shape10", Rounded, {840, 5400, 3855, 735}, Transparent, windowColour},
    };
    // These are appended after the Power console's shapes, so names here must differ from those;
    // the checks report any name used twice.
    table.drawn.insert(table.drawn.end(), drawn.begin(), drawn.end());

    // goTo indexes this list, so the order Battle, Bridge, Main, Engineering decides which caption
    // each jump button's text names.
    const std::vector<GroupFrame> frames = {
        {"Frame2", "Battle Sounds", {1080, 4560, 1575, 495}, windowTextColour, lightGrey, Console},
        {"Frame3", "Bridge Sounds", {2880, 4560, 1575, 495}, windowTextColour, lightGrey, Console},
        {"Frame4", "Main Sounds", {1080, 5520, 1335, 495}, windowTextColour, lightGrey, Console},
        {"Frame5", "Engineering Sounds", {2520, 5520, 2055, 495}, black, lightGrey, Console},
    };
    table.frames.insert(table.frames.end(), frames.begin(), frames.end());

    // Close and the jump buttons change panels; the frame window wires them by name. A jump
    // button is named after the panel its group names.
    auto goTo = [&frames](std::size_t group) {
        // This is called only while the buttons below are built, so the captured reference to
        // frames is still alive.
        return QStringLiteral("Go to %1").arg(QLatin1String(frames[group].caption));
    };
    const CommonSounds& sounds = look.sounds;
    // Command3 and Command18 lie inside Frame2 and Frame5 with frame-relative places. Command7 and
    // Command8 have no frame and sit at panel places over Frame3 and Frame4; for example, Command7
    // at 3120,4800 falls inside Frame3's span of 2880 to 4455 by 4560 to 5055.
    const std::vector<PushButton> buttons = {
        {"Command2",
         "Close",
         {840, 1200, 735, 210},
         lightGrey,
         Console,
         {},
         nullptr,
         {},
         // Names the panel, so Where Am I on the first focus of a panel tells which one it is.
         QStringLiteral("Hides %1 and shows Power Off").arg(QLatin1String(look.caption))},
        soundButton("Command4", "RED ALERT", {1800, 1200, 1335, 210}, sounds.redAlert, lightGrey),
        soundButton("Command6", "Comm Badge", {3360, 1200, 1335, 210}, sounds.commBadge, lightGrey),
        soundButton("Command20", "Incomming Message", {2400, 3720, 2295, 210},
                    sounds.incomingMessage),
        soundButton("Command5", "Open Hailing Frequencies", {1320, 6360, 2895, 210},
                    sounds.hailingFrequencies, lightGrey),
        {"Command3", " ", {240, 240, 1095, 195}, windowColour, Default, {}, "Frame2", goTo(0)},
        {"Command7", " ", {3120, 4800, 1095, 195}, windowColour, Default, {}, nullptr, goTo(1)},
        {"Command8", " ", {1200, 5760, 1095, 195}, windowColour, Default, {}, nullptr, goTo(2)},
        {"Command18", " ", {120, 240, 1815, 195}, windowColour, Default, {}, "Frame5", goTo(3)},
    };
    // The shared buttons come first; panel files append theirs after them.
    table.buttons.insert(table.buttons.end(), buttons.begin(), buttons.end());
    return table;
}

} // namespace panels
