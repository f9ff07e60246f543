#pragma once
// Recordings and broken files made by the tests themselves.
#include <functional>
#include <QString>
#include <vector>

namespace fixtures {

// The test signal: a sine on the left, the same at half level on the right (mono: the left).
float toneLeft(double seconds);
float toneRight(double seconds);

// Writes a recording of the test signal; format is a libsndfile major|minor format.
bool writeTone(const QString& path, int format, int rate, int channels, double seconds);

// Writes interleaved stereo samples as 48 kHz float WAV.
bool writeSamples(const QString& path, const std::vector<float>& interleaved, int channels = 2,
                  int rate = 48000);

// The 44-byte header of a 16-bit PCM WAV, with the sizes it claims given as they are.
QByteArray wavHeader(int channels, int rate, quint32 dataBytes, quint32 riffBytes);

// Writes raw bytes.
bool writeBytes(const QString& path, const QByteArray& bytes);

// Redirects this process's stderr into a string while a function runs.
QString captureStderr(const std::function<void()>& run);

} // namespace fixtures
