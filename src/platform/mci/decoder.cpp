/*
 * Turns one file into a Sound in the output format. It opens the file without blocking, accepts
 * only regular files, reads through libsndfile up to a length cap, keeps at most two channels,
 * resamples to outputRate with libsamplerate and converts to 16-bit integers. Only a missing file
 * (ENOENT) gives FileNotFound, and every other failure gives UnsupportedFile. SoundFile owns the
 * descriptor once built, so each early return after that point closes both the libsndfile handle
 * and the descriptor.
 */
#include "platform/mci/decoder.h"

#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace mci {

namespace {
class SoundFile {
public:
    // Takes the descriptor over.
    explicit SoundFile(int descriptor)
        : descriptor_(descriptor)
        , file_(sf_open_fd(descriptor, SFM_READ, &info_, SF_FALSE)) {}
    // sf_open_fd is given SF_FALSE for closing the descriptor, so the destructor closes it itself,
    // whether or not libsndfile opened the file.
    ~SoundFile() {
        if (file_)
            sf_close(file_);
        ::close(descriptor_);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    const SF_INFO& info() const { return info_; }

    // Every frame up to maxFrames, interleaved with the file's own channel count. Grows with
    // what is really read, so a header that claims a huge length allocates nothing extra.
    std::vector<float> readAll(sf_count_t maxFrames) {
        const int channels = info_.channels;
        std::vector<float> samples;
        constexpr sf_count_t chunkFrames = 8192;
        sf_count_t total = 0;
        // Reads in 8192-frame chunks. A short read ends the loop, and a negative count adds
        // nothing.
        while (total < maxFrames) {
            const sf_count_t want = std::min(chunkFrames, maxFrames - total);
            // The buffer grows before each read so there is room for this chunk. The resize after
            // the loop trims the unfilled tail of the last chunk.
            samples.resize(static_cast<std::size_t>((total + want) * channels));
            const sf_count_t got = sf_readf_float(file_, samples.data() + total * channels, want);
            total += std::max<sf_count_t>(got, 0);
            if (got < want)
                break;
        }
        samples.resize(static_cast<std::size_t>(total * channels));
        return samples;
    }

private:
    int descriptor_;
    // info_ must stay declared before file_: members initialize in declaration order, and file_'s
    // initializer fills info_ through sf_open_fd.
    SF_INFO info_{};
    SNDFILE* file_;
};

// Keeps the first two channels (a mono file stays mono until after rate conversion).
std::vector<float> toAtMostStereo(std::vector<float> samples, int channels) {
    if (channels <= 2)
        return samples;
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    std::vector<float> stereo(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // For a 6-channel file, frame i keeps samples 6i and 6i+1 and drops the other four.
        stereo[2 * i] = samples[i * static_cast<std::size_t>(channels)];
        stereo[2 * i + 1] = samples[i * static_cast<std::size_t>(channels) + 1];
    }
    return stereo;
}

bool convertRate(std::vector<float>& samples, int channels, int fromRate) {
    if (fromRate == outputRate || samples.empty())
        return true;
    const double ratio = static_cast<double>(outputRate) / fromRate;
    const long inFrames = static_cast<long>(samples.size() / static_cast<std::size_t>(channels));
    // Adds 16 frames of headroom. For example, 44100 frames at ratio 2 reserve 88216 frames, and
    // the resize then keeps only output_frames_gen.
    const long outFrames = static_cast<long>(static_cast<double>(inFrames) * ratio) + 16;
    std::vector<float> converted(static_cast<std::size_t>(outFrames * channels));
    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = inFrames;
    data.data_out = converted.data();
    data.output_frames = outFrames;
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, channels) != 0)
        return false;
    converted.resize(static_cast<std::size_t>(data.output_frames_gen * channels));
    samples = std::move(converted);
    return true;
}

std::vector<std::int16_t> toInt16(const std::vector<float>& samples) {
    std::vector<std::int16_t> converted(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        converted[i] = static_cast<std::int16_t>(
            std::lrint(std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f)));
    return converted;
}
} // namespace

Decoded decodeFile(const std::filesystem::path& file) {
    // O_NONBLOCK: a fifo or device named like a recording must not stall the caller.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return {errno == ENOENT ? FileNotFound : UnsupportedFile, {}};
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return {UnsupportedFile, {}};
    }
    SoundFile sound(descriptor);
    if (!sound.isOpen())
        return {UnsupportedFile, {}};
    const int channels = sound.info().channels;
    const int rate = sound.info().samplerate;
    // Rejects implausible header values before any samples are read.
    if (channels < 1 || channels > 64 || rate < 1000 || rate > 768000)
        return {UnsupportedFile, {}};

    std::vector<float> samples =
        sound.readAll(static_cast<sf_count_t>(rate) * longestRecordingSeconds);
    if (samples.empty())
        return {UnsupportedFile, {}};
    samples = toAtMostStereo(std::move(samples), channels);
    // This matches what toAtMostStereo produced: mono stays 1 channel, and anything wider becomes
    // 2.
    const int keptChannels = std::min(channels, 2);
    if (!convertRate(samples, keptChannels, rate))
        return {UnsupportedFile, {}};

    return {Ok, Sound::fromSamples(keptChannels, toInt16(samples))};
}

} // namespace mci
