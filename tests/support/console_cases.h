#pragma once
// What the console panels must show and do, shared by the panel tests' data tables.
#include "panels/panels.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>

namespace support {

using panels::PanelId;

// A button in the column or the common rows of a sound panel. `plays` is the file name in
// the panel's letter case, or nullptr for a blank button that does nothing.
struct SoundButtonCase {
    PanelId panel;
    const char* button;
    const char* caption; // nullptr: no caption
    QRect twips;
    const char* plays;
};

inline QList<SoundButtonCase> soundButtonCases() {
    constexpr auto F2 = PanelId::Form2, F3 = PanelId::Form3, F4 = PanelId::Form4,
                   F5 = PanelId::Form5;
    return {
        {F2, "Command4", "RED ALERT", {1800, 1200, 1335, 210}, "redalert.wav"},
        {F2, "Command6", "Comm Badge", {3360, 1200, 1335, 210}, "COMM2.wav"},
        {F2, "Command9", "Turbo Lift", {720, 1800, 1335, 210}, "TRBOLFTL.wav"},
        {F2, "Command11", "Door Bell", {720, 2040, 1335, 210}, "DOORBEL1.wav"},
        {F2, "Command12", "Door O/C", {720, 2280, 1335, 210}, "DOORLONG.wav"},
        {F2, "Command13", "Large Door", {720, 2520, 1335, 210}, "AMBDOORS.wav"},
        {F2, "Command10", "Holodeck", {720, 2760, 1335, 210}, "HOLOCOMP.wav"},
        {F2, "Command14", "Misc. Noise", {720, 3000, 1335, 210}, "ENTAMBNT.wav"},
        {F2, "Command15", "Transporter", {720, 3240, 1335, 210}, "MATERIL1.wav"},
        {F2, "Command16", "Transporter Both", {720, 3480, 1695, 210}, "MATERIL2.wav"},
        {F2, "Command17", "Warp Out", {720, 3720, 1575, 210}, "WARPEFX.wav"},
        {F2, "Command19", "Main View Screen Off", {2520, 3480, 2175, 210}, "VIEWOFF.wav"},
        {F2, "Command20", "Incomming Message", {2400, 3720, 2295, 210}, "INMESAGE.wav"},
        {F2, "Command5", "Open Hailing Frequencies", {1320, 6360, 2895, 210}, "HAILFREQ.wav"},

        {F3, "Command4", "RED ALERT", {1800, 1200, 1335, 210}, "redalert.wav"},
        {F3, "Command6", "Comm Badge", {3360, 1200, 1335, 210}, "COMM2.wav"},
        {F3, "Command9", "Comp. 1", {720, 1800, 1335, 210}, "AMBBRDG1.wav"},
        {F3, "Command10", " Comp. 2", {720, 2040, 1335, 210}, "AMBBRDG3.wav"},
        {F3, "Command11", "Comp. 3", {720, 2280, 1335, 210}, "AMBBRDG8.wav"},
        {F3, "Command12", "Comp. Error", {720, 2520, 1335, 210}, "AMBBRDG7.wav"},
        {F3, "Command13", "Nav. Alert", {720, 2760, 1335, 210}, "navstat4.wav"},
        {F3, "Command14", "Bridge 1", {720, 3000, 1335, 210}, "multbtn1.wav"},
        {F3, "Command15", "Bridge 2", {720, 3240, 1335, 210}, "multbtn2.wav"},
        {F3, "Command16", nullptr, {720, 3480, 1695, 210}, nullptr},
        {F3, "Command17", "Warp Out", {720, 3720, 1575, 210}, "warpefx.wav"},
        {F3, "Command19", "Main View Screen Off", {2520, 3480, 2175, 210}, "viewoff.wav"},
        {F3, "Command20", "Incomming Message", {2400, 3720, 2295, 210}, "inmesage.wav"},
        {F3, "Command5", "Open Hailing Frequencies", {1320, 6360, 2895, 210}, "hailfreq.wav"},

        {F4, "Command4", "RED ALERT", {1800, 1200, 1335, 210}, "redalert.wav"},
        {F4, "Command6", "Comm Badge", {3360, 1200, 1335, 210}, "comm2.wav"},
        {F4, "Command9", "Torpedo Barrage", {720, 1800, 1335, 495}, "bfirwrk2.wav"},
        {F4, "Command11", "Phaser Barrage", {720, 2400, 1335, 495}, "phasers.wav"},
        {F4, "Command14", " Phaser/ Torpedo Barrage", {720, 3000, 1335, 615}, "bfirwrk3.wav"},
        {F4, "Command16", "Warp Out", {720, 3720, 1575, 210}, "warpefx.wav"},
        {F4, "Command19", "Main View Screen Off", {2400, 3480, 2295, 210}, "viewoff.wav"},
        {F4, "Command20", "Incomming Message", {2400, 3720, 2295, 210}, "inmesage.wav"},
        {F4, "Command5", "Open Hailing Frequencies", {1320, 6360, 2895, 210}, "hailfreq.wav"},

        {F5, "Command4", "RED ALERT", {1800, 1200, 1335, 210}, "redalert.wav"},
        {F5, "Command6", "Comm Badge", {3360, 1200, 1335, 210}, "comm2.wav"},
        {F5, "Command9", "Engine Noise", {720, 1800, 1335, 210}, "engnoise.wav"},
        {F5, "Command10", "Station 1", {720, 2040, 1335, 210}, "engroom1.wav"},
        {F5, "Command11", "Station 2", {720, 2280, 1335, 210}, "engroom2.wav"},
        {F5, "Command12", "Gen. Noise", {720, 2520, 1335, 210}, "engroom5.wav"},
        {F5, "Command13", nullptr, {720, 2760, 1335, 210}, nullptr},
        {F5, "Command14", " ", {720, 3000, 1335, 210}, nullptr},
        {F5, "Command15", " ", {720, 3240, 1335, 210}, nullptr},
        {F5, "Command16", " ", {720, 3480, 1695, 210}, nullptr},
        {F5, "Command17", "Warp Out", {720, 3720, 1575, 210}, "warpefx.wav"},
        {F5, "Command19", "Main View Screen Off", {2520, 3480, 2175, 210}, "viewoff.wav"},
        {F5, "Command20", "Incomming Message", {2400, 3720, 2295, 210}, "inmesage.wav"},
        {F5, "Command5", "Open Hailing Frequencies", {1320, 6360, 2895, 210}, "hailfreq.wav"},
    };
}

// One panel as a whole.
struct PanelCase {
    PanelId panel;
    const char* caption;
    bool powerIsDefault;
    const char* titleLabel; // nullptr on Power Off
    bool titleOnBlack;      // else drawn straight onto the dark screen
};

inline QList<PanelCase> panelCases() {
    return {
        {PanelId::Form1, "Power Off", true, nullptr, false},
        {PanelId::Form2, "Main Sounds", true, "Label2", true},
        {PanelId::Form3, "Bridge Sounds", true, "Label1", false},
        {PanelId::Form4, "Battle Sounds", false, "Label1", false},
        {PanelId::Form5, "Engineering Sounds", true, "Label2", true},
    };
}

inline bool isSoundPanel(PanelId id) {
    return id != PanelId::Form1;
}

// A pixel of the rendered panel, in logical pixels (twips / 15), and the colour it must have.
struct PixelCase {
    const char* what;
    QPoint at;
    QColor colour;
    bool soundPanelsOnly;
};

inline QList<PixelCase> pixelCases() {
    const QColor lightGrey(192, 192, 192), darkGrey(64, 64, 64);
    return {
        // The console body, away from every other control.
        {"body beside the Power group", {300, 50}, lightGrey, false},
        {"body left of the column", {44, 150}, lightGrey, false},
        {"body above the bottom rule", {320, 412}, lightGrey, true},
        // Inside the mask-mode bezel Shape2, which lies over the body (white on Main Sounds).
        {"body inside the bezel", {60, 110}, lightGrey, true},
        // The dark screen at 144,120 (169 by 105) where the bezel overlaps it.
        {"screen left", {150, 220}, darkGrey, true},
        {"screen middle", {228, 180}, darkGrey, true},
        {"screen right", {308, 150}, darkGrey, true},
        // Lights, bar and vent above the body's top edge (16 down), over the white window.
        {"red light", {148, 11}, QColor(255, 0, 0), false},
        {"green light", {172, 11}, QColor(0, 255, 0), false},
        {"light-green light", {196, 11}, QColor(128, 255, 128), false},
        {"yellow bar", {100, 11}, QColor(255, 255, 0), false},
        {"vent", {228, 8}, lightGrey, false},
        {"white window", {380, 300}, QColor(255, 255, 255), false},
    };
}

} // namespace support
