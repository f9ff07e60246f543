#pragma once

// Measures a recording the way a listener would judge it: level, length, clean edges, and
// the overall colour of its sound.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace recordings {

struct Recording {
    int sampleRate = 0;
    int channels = 0;
    bool pcm16Wav = false;
    std::vector<double> samples; // first channel, full scale = 1.0
};

std::optional<Recording> readWav(const QString& path, QString* error);

// Every way the recording falls short of what the sound folder promises; empty if none.
QStringList problemsWith(const Recording& recording);

// Separate bursts of sound: stretches that rise within 20 dB of the loudest moment, parted by
// gaps that fall 40 dB below it.
int burstCount(const Recording& recording);
// How the spectral centroid moves over the sounding part: the late third's mean centroid over
// the early third's; above 1 the sound rises in pitch, below 1 it falls.
double centroidTrend(const Recording& recording);

// Power in third-octave bands from 50 Hz to 16 kHz, in dB relative to the total, so that
// loudness does not count, only the spectrum's shape.
std::vector<double> bandProfile(const Recording& recording);
// Mean absolute difference of two band profiles, in dB.
double profileDistance(const std::vector<double>& a, const std::vector<double>& b);
// Two recordings closer than this sound alike.
constexpr double distinctMarginDb = 4.0;

} // namespace recordings
