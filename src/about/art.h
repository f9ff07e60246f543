#pragma once

// Where the program's art sits among the compiled-in resources (see assets/).
namespace about::art {

inline constexpr const char* iconFiles[] = {":/orvane/icon/32.png", ":/orvane/icon/48.png",
                                            ":/orvane/icon/64.png", ":/orvane/icon/128.png",
                                            ":/orvane/icon/256.png"};
inline constexpr const char* emblem = ":/orvane/pictures/emblem.png";
inline constexpr const char* sidePanel = ":/orvane/pictures/side_panel.png";
inline constexpr const char* viewscreen = ":/orvane/pictures/viewscreen.png";

} // namespace about::art
