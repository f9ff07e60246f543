#pragma once

#include <QStringList>

// The sound folder's 28 recordings, under the names the build writes them.
inline const QStringList recordingNames = {
    "redalert.wav", "comm2.wav",    "hailfreq.wav", "warpefx.wav",  "viewoff.wav",  "inmesage.wav",
    "TRBOLFTL.wav", "DOORBEL1.wav", "DOORLONG.wav", "AMBDOORS.wav", "HOLOCOMP.wav", "ENTAMBNT.wav",
    "MATERIL1.wav", "MATERIL2.wav", "AMBBRDG1.wav", "AMBBRDG3.wav", "AMBBRDG8.wav", "AMBBRDG7.wav",
    "navstat4.wav", "multbtn1.wav", "multbtn2.wav", "bfirwrk2.wav", "phasers.wav",  "bfirwrk3.wav",
    "engnoise.wav", "engroom1.wav", "engroom2.wav", "engroom5.wav",
};
