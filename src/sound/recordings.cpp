/*
 * Lists the sound folder's 28 recordings. Each entry gives the file name, another letter-case
 * spelling a panel uses for it or nullptr, and the buttons that play it.
 */
#include "sound/recordings.h"

namespace sound {

// The count is fixed at 28: an extra entry does not compile, and a missing one leaves the trailing
// element value-initialised with null pointers. The first six are played on all four panels, and
// five of them have an upper-case second spelling. redalert.wav and all the single-panel entries
// have only one spelling.
const std::array<Recording, 28> recordings{{
    {"redalert.wav", nullptr, "\"RED ALERT\" on all four sound panels"},
    {"comm2.wav", "COMM2.wav", "\"Comm Badge\" on all four sound panels"},
    {"hailfreq.wav", "HAILFREQ.wav", "\"Open Hailing Frequencies\" on all four sound panels"},
    {"warpefx.wav", "WARPEFX.wav", "\"Warp Out\" on all four sound panels"},
    {"viewoff.wav", "VIEWOFF.wav", "\"Main View Screen Off\" on all four sound panels"},
    {"inmesage.wav", "INMESAGE.wav", "\"Incomming Message\" on all four sound panels"},
    {"TRBOLFTL.wav", nullptr, "Main: \"Turbo Lift\""},
    {"DOORBEL1.wav", nullptr, "Main: \"Door Bell\""},
    {"DOORLONG.wav", nullptr, "Main: \"Door O/C\""},
    {"AMBDOORS.wav", nullptr, "Main: \"Large Door\""},
    {"HOLOCOMP.wav", nullptr, "Main: \"Holodeck\""},
    {"ENTAMBNT.wav", nullptr, "Main: \"Misc. Noise\""},
    {"MATERIL1.wav", nullptr, "Main: \"Transporter\""},
    {"MATERIL2.wav", nullptr, "Main: \"Transporter Both\""},
    {"AMBBRDG1.wav", nullptr, "Bridge: \"Comp. 1\""},
    {"AMBBRDG3.wav", nullptr, "Bridge: \" Comp. 2\""},
    {"AMBBRDG8.wav", nullptr, "Bridge: \"Comp. 3\""},
    {"AMBBRDG7.wav", nullptr, "Bridge: \"Comp. Error\""},
    {"navstat4.wav", nullptr, "Bridge: \"Nav. Alert\""},
    {"multbtn1.wav", nullptr, "Bridge: \"Bridge 1\""},
    {"multbtn2.wav", nullptr, "Bridge: \"Bridge 2\""},
    {"bfirwrk2.wav", nullptr, "Battle: \"Torpedo Barrage\""},
    {"phasers.wav", nullptr, "Battle: \"Phaser Barrage\""},
    {"bfirwrk3.wav", nullptr, "Battle: \" Phaser/ Torpedo Barrage\""},
    {"engnoise.wav", nullptr, "Engineering: \"Engine Noise\""},
    {"engroom1.wav", nullptr, "Engineering: \"Station 1\""},
    {"engroom2.wav", nullptr, "Engineering: \"Station 2\""},
    {"engroom5.wav", nullptr, "Engineering: \"Gen. Noise\""},
}};

} // namespace sound
