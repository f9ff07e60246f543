#pragma once
#include <QPixmap>
#include <QString>

// Where the program's art sits among the compiled-in resources (see assets/).
namespace about::art {

inline constexpr const char* iconFiles[] = {":/orvane/icon/32.png", ":/orvane/icon/48.png",
                                            ":/orvane/icon/64.png", ":/orvane/icon/128.png",
                                            ":/orvane/icon/256.png"};
inline constexpr const char* emblem = ":/orvane/pictures/emblem.png";
inline constexpr const char* sidePanel = ":/orvane/pictures/side_panel.png";
inline constexpr const char* viewscreen = ":/orvane/pictures/viewscreen.png";

// A picture's twice-as-fine drawing lies beside it, named with "@2x".
inline QString twiceAsFine(QString file) {
    return file.replace(QLatin1String(".png"), QLatin1String("@2x.png"));
}

// The picture for screens with `ratio` device pixels to the point: the twice-as-fine drawing
// where the screen is finer than one and it exists, else the 1x one.
QPixmap picture(const char* file, qreal ratio);

} // namespace about::art
