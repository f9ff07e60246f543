/*
 * Turns a WAV file into a mono sample vector and measures it. readWav fills the Recording that
 * every other function reads. problemsWith returns one message per broken limit on format, length,
 * peak, RMS, edges and DC. burstCount and centroidTrend follow level and spectral centroid over
 * time, while bandProfile and profileDistance compare spectral shape. None of the functions keeps
 * state between calls; they share only the file-local helpers and thresholds.
 */
#include "recordings/recording_analysis.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <numeric>

namespace recordings {

namespace {

// Limits used by problemsWith, in seconds or in dB relative to full scale 1.0; profileFloorDb
// instead clamps bandProfile's output.
constexpr double minSeconds = 0.3;
constexpr double maxSeconds = 8.0;
constexpr double maxPeakDb = -1.0;
constexpr double minRmsDb = -40.0;
// At 44100 Hz, ceil(0.001 * 44100) gives an edge window of 45 samples at each end, whose peak must
// stay at or below -30 dBFS, about 0.032 in amplitude.
constexpr double edgeSeconds = 0.001;
constexpr double maxEdgeDb = -30.0;
// -60 dBFS corresponds to a mean of 0.001.
constexpr double maxDcDb = -60.0;
constexpr double profileFloorDb = -60.0;

// Clamping at 1e-12 turns silence into -240 dB instead of minus infinity, so comparisons and
// formatted messages stay finite.
double toDb(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

// Largest absolute sample in [begin, end); an empty range gives 0, which toDb reports as -240 dB.
double peakOf(std::vector<double>::const_iterator begin, std::vector<double>::const_iterator end) {
    double peak = 0.0;
    for (auto it = begin; it != end; ++it)
        peak = std::max(peak, std::abs(*it));
    return peak;
}

// In-place iterative radix-2 FFT, so the size must be a power of two, as the 1024 and 4096 frames
// used here are. The first loop reorders elements into bit-reversed index order, with j carrying
// the reversed counterpart of i: for n = 8, i = 1 swaps with j = 4 and i = 3 with j = 6.
void fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    // Butterfly passes double the block length each time; within a block, w steps through the
    // twiddle factors exp(-2πik/length) by repeated multiplication.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const auto even = x[start + k];
                const auto odd = x[start + k + length / 2] * w;
                x[start + k] = even + odd;
                x[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

// Welch estimate: the mean power spectrum of overlapping Hann-windowed frames.
std::vector<double> powerSpectrum(const std::vector<double>& samples, std::size_t frame) {
    // Periodic Hann window, divided by frame rather than frame - 1: it is 0 at index 0 and 1 at
    // frame/2.
    std::vector<double> window(frame);
    for (std::size_t i = 0; i < frame; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                         static_cast<double>(frame));
    // Bins 0 to frame/2 inclusive; for a real signal the other half of the spectrum mirrors these.
    std::vector<double> power(frame / 2 + 1, 0.0);
    std::vector<std::complex<double>> buffer(frame);
    // Frames hop by half a frame and the trailing ones are zero-padded: 44100 samples with frame
    // 4096 start at 0, 2048, ..., 43008, giving 22 frames. The max with 1 still runs one all-zero
    // frame for empty input. Powers are summed, and bandProfile divides by their total, so the
    // frame count cancels.
    for (std::size_t start = 0; start < std::max<std::size_t>(samples.size(), 1);
         start += frame / 2) {
        for (std::size_t i = 0; i < frame; ++i)
            buffer[i] = start + i < samples.size() ? samples[start + i] * window[i] : 0.0;
        fft(buffer);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(buffer[k]);
    }
    return power;
}

// RMS of consecutive frames of the given length.
std::vector<double> frameLevels(const std::vector<double>& samples, std::size_t frame) {
    std::vector<double> levels;
    // Only whole frames count and a shorter tail is dropped: 44100 samples in 1024-sample frames
    // give 43 levels and ignore the last 68.
    for (std::size_t start = 0; start + frame <= samples.size(); start += frame) {
        double energy = 0.0;
        for (std::size_t i = start; i < start + frame; ++i)
            energy += samples[i] * samples[i];
        levels.push_back(std::sqrt(energy / static_cast<double>(frame)));
    }
    return levels;
}

} // namespace

std::optional<Recording> readWav(const QString& path, QString* error) {
    SF_INFO info{};
    // The deleter closes the file on every return path, including the short-read failure.
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(
        sf_open(path.toLocal8Bit().constData(), SFM_READ, &info), sf_close);
    if (!file) {
        *error = QString::fromLocal8Bit(sf_strerror(nullptr));
        return std::nullopt;
    }
    Recording r;
    r.sampleRate = info.samplerate;
    r.channels = info.channels;
    // Only a WAV container with 16-bit PCM samples counts. The flag is recorded rather than
    // rejected, so problemsWith can report it.
    r.pcm16Wav = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV &&
                 (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
    // sf_readf_double reads whole frames, each holding one value per channel, so the buffer needs
    // frames * channels doubles.
    std::vector<double> interleaved(static_cast<std::size_t>(info.frames * info.channels));
    if (sf_readf_double(file.get(), interleaved.data(), info.frames) != info.frames) {
        *error = QStringLiteral("short read");
        return std::nullopt;
    }
    // Keeps the first channel only, by taking every channels-th value.
    for (std::size_t i = 0; i < interleaved.size(); i += static_cast<std::size_t>(info.channels))
        r.samples.push_back(interleaved[i]);
    return r;
}

QStringList problemsWith(const Recording& r) {
    QStringList problems;
    // A format complaint does not stop the checks, so a badly formatted file can collect further
    // problems.
    if (r.sampleRate != 44100 || r.channels != 1 || !r.pcm16Wav)
        problems << QStringLiteral("format: %1 Hz, %2 channels, %3")
                        .arg(r.sampleRate)
                        .arg(r.channels)
                        .arg(r.pcm16Wav ? "16-bit PCM WAV" : "not 16-bit PCM WAV");
    // Nothing more can be measured without a rate and samples; "empty" is appended after any
    // format message.
    if (r.sampleRate <= 0 || r.samples.empty())
        return problems << QStringLiteral("empty");

    // Example: 13230 samples at 44100 Hz last 0.3 s, the shortest accepted length.
    const double seconds = static_cast<double>(r.samples.size()) / r.sampleRate;
    if (seconds < minSeconds || seconds > maxSeconds)
        problems << QStringLiteral("length %1 s").arg(seconds, 0, 'f', 3);

    const double peakDb = toDb(peakOf(r.samples.begin(), r.samples.end()));
    // A peak of 0.95 gives about -0.45 dBFS and fails, while 0.5 gives about -6 dBFS and passes.
    if (peakDb > maxPeakDb)
        problems << QStringLiteral("peak %1 dBFS").arg(peakDb, 0, 'f', 2);

    const double energy =
        std::inner_product(r.samples.begin(), r.samples.end(), r.samples.begin(), 0.0);
    // A 0.5-amplitude sine has an RMS of about 0.354, near -9 dBFS and well above -40.
    const double rmsDb = toDb(std::sqrt(energy / static_cast<double>(r.samples.size())));
    if (rmsDb < minRmsDb)
        problems << QStringLiteral("silent: RMS %1 dBFS").arg(rmsDb, 0, 'f', 1);

    const auto edge =
        std::min(r.samples.size(), static_cast<std::size_t>(std::ceil(edgeSeconds * r.sampleRate)));
    const double startDb = toDb(peakOf(r.samples.begin(), r.samples.begin() + edge));
    if (startDb > maxEdgeDb)
        problems << QStringLiteral("loud start: %1 dBFS").arg(startDb, 0, 'f', 1);
    const double endDb = toDb(peakOf(r.samples.end() - edge, r.samples.end()));
    if (endDb > maxEdgeDb)
        problems << QStringLiteral("loud end: %1 dBFS").arg(endDb, 0, 'f', 1);

    const double mean = std::accumulate(r.samples.begin(), r.samples.end(), 0.0) /
                        static_cast<double>(r.samples.size());
    // A mean of 0.0098 is about -40 dB and exceeds the -60 dB limit.
    if (toDb(std::abs(mean)) > maxDcDb)
        problems << QStringLiteral("DC offset %1").arg(mean, 0, 'g', 3);
    return problems;
}

int burstCount(const Recording& r) {
    // Each level is the RMS over sampleRate / 200 samples, which is 220 samples, 5 ms, at 44100
    // Hz.
    const std::vector<double> levels = frameLevels(r.samples, std::size_t(r.sampleRate) / 200);
    // An empty or silent recording gives loudest 0; no level then exceeds it, so the count is 0.
    const double loudest = levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
    int bursts = 0;
    bool sounding = false;
    for (double level : levels) {
        // Hysteresis: a burst starts above 10% of the loudest level (-20 dB) and ends only below
        // 1% (-40 dB). Levels in between keep the current state, so a dip to 5% does not split a
        // burst.
        if (!sounding && level > loudest * 0.1) {
            sounding = true;
            ++bursts;
        } else if (sounding && level < loudest * 0.01) {
            sounding = false;
        }
    }
    return bursts;
}

double centroidTrend(const Recording& r) {
    constexpr std::size_t frameSize = 1024;
    const std::vector<double> levels = frameLevels(r.samples, frameSize);
    const double loudest = levels.empty() ? 0.0 : *std::max_element(levels.begin(), levels.end());
    std::vector<double> centroids;
    std::vector<std::complex<double>> buffer(frameSize);
    for (std::size_t f = 0; f < levels.size(); ++f) {
        // Frames quieter than a tenth of the loudest frame's RMS are skipped, so the trend follows
        // the sounding part only.
        if (levels[f] < loudest * 0.1)
            continue;
        // No window is applied; each frame is transformed as cut.
        for (std::size_t i = 0; i < frameSize; ++i)
            buffer[i] = r.samples[f * frameSize + i];
        fft(buffer);
        double weighted = 0.0, total = 0.0;
        // The centroid is in bin-index units over bins 1 to 511, leaving out bin 0 and bin 512;
        // bin units are enough because only a ratio is returned.
        for (std::size_t k = 1; k < frameSize / 2; ++k) {
            weighted += static_cast<double>(k) * std::norm(buffer[k]);
            total += std::norm(buffer[k]);
        }
        centroids.push_back(weighted / total);
    }
    // Compares the first and last thirds of the kept frames and ignores the middle: with 9 frames,
    // frames 0–2 against 6–8. Fewer than three frames give 1.0, no trend. Both sums cover the same
    // number of frames, so their ratio equals the ratio of the means.
    const std::size_t third = centroids.size() / 3;
    if (third == 0)
        return 1.0;
    const double early = std::accumulate(centroids.begin(), centroids.begin() + long(third), 0.0);
    const double late = std::accumulate(centroids.end() - long(third), centroids.end(), 0.0);
    return late / early;
}

std::vector<double> bandProfile(const Recording& r) {
    constexpr std::size_t frameSize = 4096;
    const std::vector<double> power = powerSpectrum(r.samples, frameSize);
    // At 44100 Hz with 4096-point frames, each bin is about 10.77 Hz wide.
    const double binHz = static_cast<double>(r.sampleRate) / frameSize;
    std::vector<double> bands;
    // Centres step by a third of an octave from 50 Hz while at or below 16 kHz, which gives 25
    // bands at any sample rate. The edges lie a sixth of an octave either side, so adjacent bands
    // meet with no gap or overlap. The 50 Hz band spans 44.5 to 56.1 Hz and holds only bin 5.
    for (double centre = 50.0; centre <= 16000.0; centre *= std::cbrt(2.0)) {
        const double low = centre / std::pow(2.0, 1.0 / 6.0);
        const double high = centre * std::pow(2.0, 1.0 / 6.0);
        double sum = 0.0;
        for (std::size_t k = 0; k < power.size(); ++k) {
            const double f = static_cast<double>(k) * binHz;
            if (f >= low && f < high)
                sum += power[k];
        }
        bands.push_back(sum);
    }
    // The floors on the total and on each ratio avoid division by zero and the log of zero, so
    // silence gives -60 dB in every band. Dividing by the total removes overall gain, so a copy 20
    // dB quieter has the same profile.
    const double total = std::max(std::accumulate(bands.begin(), bands.end(), 0.0), 1e-30);
    for (double& b : bands)
        b = std::max(profileFloorDb, 10.0 * std::log10(std::max(b / total, 1e-30)));
    return bands;
}

double profileDistance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    // Indexes b at a's positions, so b needs at least as many bands; profiles from bandProfile
    // always have the same count.
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

} // namespace recordings
