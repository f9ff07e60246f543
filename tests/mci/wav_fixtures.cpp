/*
 * Builds test audio on disk: a 440 Hz sine pair rendered through libsndfile, caller-given
 * interleaved floats written as float WAV, a hand-assembled 16-bit PCM header whose size fields
 * are taken exactly as given, raw byte writes, and a capture of stderr while a callback runs. The
 * two libsndfile writers open the file, write whole frames, and report success only if every frame
 * was written and the close also succeeded.
 */
#include "mci/wav_fixtures.h"

#include <cmath>
#include <cstdio>
#include <QFile>
#include <QTemporaryFile>
#include <sndfile.h>
#include <unistd.h>

namespace fixtures {

namespace {
constexpr double pi = 3.14159265358979323846;
}

// Peak is half of full scale; at t = 1/1760 s, a quarter period of 440 Hz, the value is 0.5.
float toneLeft(double seconds) {
    return static_cast<float>(0.5 * std::sin(2 * pi * 440.0 * seconds));
}

float toneRight(double seconds) {
    // Half the left channel, so its peak is 0.25.
    return 0.5f * toneLeft(seconds);
}

bool writeSamples(const QString& path, const std::vector<float>& interleaved, int channels,
                  int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Integer division drops a trailing partial frame: 7 samples in stereo give 3 frames.
    const auto frames = static_cast<sf_count_t>(interleaved.size()) / channels;
    // The file is closed whether or not the write fell short, and success needs both.
    const bool written = sf_writef_float(file, interleaved.data(), frames) == frames;
    return sf_close(file) == 0 && written;
}

bool writeTone(const QString& path, int format, int rate, int channels, double seconds) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Truncates toward zero: 0.5 s at 44100 Hz gives 22050 frames.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        samples.push_back(toneLeft(t));
        // Mono gets only the left tone; stereo interleaves left, then right.
        if (channels == 2)
            samples.push_back(toneRight(t));
    }
    const auto written = sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
    return sf_close(file) == 0 && written == static_cast<sf_count_t>(frames);
}

QByteArray wavHeader(int channels, int rate, quint32 dataBytes, quint32 riffBytes) {
    QByteArray header;
    // Little-endian: 0x12345678 is appended as bytes 78 56 34 12.
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            header.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](int v) {
        header.append(char(v & 0xff));
        header.append(char((v >> 8) & 0xff));
    };
    header.append("RIFF");
    u32(riffBytes);
    header.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(channels);
    u32(quint32(rate));
    // Two bytes per sample, so 44100 Hz stereo gives 176400.
    u32(quint32(rate * channels * 2)); // bytes per second
    u16(channels * 2);                 // block align
    u16(16);                           // bits
    header.append("data");
    u32(dataBytes);
    return header;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString captureStderr(const std::function<void()>& run) {
    QTemporaryFile sink;
    if (!sink.open())
        return QStringLiteral("<no capture file>");
    // Flushing before the swap keeps earlier buffered text out of the capture, and the flush after
    // run pushes its buffered text into the sink before stderr is restored.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(sink.handle(), STDERR_FILENO);
    run();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // Reading starts from the beginning of the sink, where the redirected output was written.
    sink.seek(0);
    return QString::fromLocal8Bit(sink.readAll());
}

} // namespace fixtures
