/*
 * Opens sound files with libsndfile and decodes them into Sound buffers of 16-bit samples at the
 * output rate, in mono or stereo. open checks the file and its header, then builds a FileJob. Each
 * step reads one block, folds more than two channels down to stereo, resamples when the rates
 * differ, converts to int16 and writes into the Sound, keeping anything that did not fit. Short
 * files get a whole buffer sized up front; long ones become streams.
 */
#include "platform/audio/decoder.h"

#include "platform/audio/resampler.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace mci {

namespace {
// Owns the descriptor as well as the libsndfile handle. SF_FALSE tells sf_open_fd not to close the
// descriptor, so the destructor closes it, even when opening failed.
class SoundFile {
public:
    // Takes the descriptor over.
    explicit SoundFile(int descriptor)
        : descriptor_(descriptor)
        , file_(sf_open_fd(descriptor, SFM_READ, &info_, SF_FALSE)) {}
    ~SoundFile() {
        if (file_)
            sf_close(file_);
        ::close(descriptor_);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    const SF_INFO& info() const { return info_; }
    std::size_t read(float* samples, std::size_t frames) {
        const sf_count_t got = sf_readf_float(file_, samples, static_cast<sf_count_t>(frames));
        // A zero or negative count from libsndfile becomes 0, and step reads that as the end.
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

private:
    int descriptor_;
    SF_INFO info_{};
    SNDFILE* file_;
};

// Rounds half away from zero. Written without a branch on the sign, which mispredicted on
// every zero crossing and made this loop a seventh of all decoding time.
std::int16_t toSample(float value) {
    // Clamping first keeps 1.0 from overflowing: 32768 becomes 32767, and adding 0.5 truncates
    // back to 32767. -1.0 gives -32768.5, which truncates to -32768, and a scaled -2.5 gives -3.
    const float scaled = std::min(std::max(value * 32768.0f, -32768.0f), 32767.0f);
    return static_cast<std::int16_t>(scaled + std::copysign(0.5f, scaled));
}

class FileJob final : public DecodeJob {
public:
    FileJob(std::string name, std::unique_ptr<SoundFile> file, bool stream, std::size_t maxFrames)
        : name_(std::move(name))
        , file_(std::move(file))
        , inChannels_(static_cast<std::size_t>(file_->info().channels))
        , outChannels_(std::min<std::size_t>(inChannels_, 2))
        , sound_(stream ? Sound::stream(static_cast<int>(outChannels_))
                        : Sound::whole(static_cast<int>(outChannels_), maxFrames))
        , input_(Sound::blockFrames * inChannels_) {
        if (file_->info().samplerate != outputRate)
            resampler_.emplace(file_->info().samplerate, outputRate,
                               static_cast<int>(outChannels_));
    }

    SoundPtr sound() const override { return sound_; }
    const std::string& name() const noexcept override { return name_; }
    Status status() const noexcept override {
        // The status is Ok only if the job was not abandoned and wrote at least one frame.
        return !abandoned_ && sound_->frames() > 0 ? Ok : UnsupportedFile;
    }
    void abandon() noexcept override {
        abandoned_ = true;
        close();
    }

    Progress step() override {
        // A use_count of 1 means this job holds the stream's only reference.
        if (sound_->isStream() && sound_.use_count() == 1)
            return finish(); // nobody plays it any more
        // When leftovers are still unwritten, a full whole sound ends the job, while a stream
        // waits for room.
        if (!flushPending())
            return sound_->room() == 0 && !sound_->isStream() ? finish() : Waiting;
        if (ended_)
            return finish();
        const std::size_t got = file_->read(input_.data(), Sound::blockFrames);
        // Any short read, whether end of file or error, marks this as the last block.
        ended_ = got < Sound::blockFrames;
        const float* samples = foldChannels(got);
        std::size_t count = got * outChannels_;
        if (resampler_) {
            converted_.clear();
            resampler_->process(samples, got, converted_);
            if (ended_)
                resampler_->finish(converted_);
            samples = converted_.data();
            count = converted_.size();
        }
        pending_.resize(count);
        std::transform(samples, samples + count, pending_.begin(), toSample);
        pendingFrom_ = 0;
        // Writes what fits now and keeps the rest for the next step; either way, the step counts
        // as progress.
        flushPending();
        return More;
    }

private:
    void close() noexcept {
        sound_->finish();
        file_.reset();
    }
    Progress finish() {
        close();
        return Done;
    }

    // Writes what is pending; true when nothing is left.
    bool flushPending() {
        // pending_ is interleaved and pendingFrom_ counts frames. In stereo, 4096 samples are 2048
        // frames; if 1500 frames were written, the next write starts at sample 3000.
        const std::size_t frames = pending_.size() / outChannels_;
        pendingFrom_ +=
            sound_->write(pending_.data() + pendingFrom_ * outChannels_, frames - pendingFrom_);
        return pendingFrom_ == frames;
    }

    // The block as mono or stereo: the input itself when it is already one of those.
    const float* foldChannels(std::size_t frames) {
        if (inChannels_ <= 2)
            return input_.data();
        folded_.resize(frames * outChannels_);
        // Even-indexed channels average into the left side and odd-indexed ones into the right.
        // With five channels, left is the sum of channels 0, 2 and 4 divided by 3, and right is
        // the sum of channels 1 and 3 divided by 2.
        const std::size_t left = (inChannels_ + 1) / 2, right = inChannels_ / 2;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            float sums[2] = {0, 0};
            for (std::size_t c = 0; c < inChannels_; ++c)
                sums[c % 2] += input_[frame * inChannels_ + c];
            folded_[2 * frame] = sums[0] / static_cast<float>(left);
            folded_[2 * frame + 1] = sums[1] / static_cast<float>(right);
        }
        return folded_.data();
    }

    std::string name_;
    std::unique_ptr<SoundFile> file_;
    std::size_t inChannels_;
    std::size_t outChannels_;
    std::shared_ptr<Sound> sound_;
    std::optional<Resampler> resampler_;
    std::vector<float> input_, folded_, converted_;
    std::vector<std::int16_t> pending_;
    std::size_t pendingFrom_ = 0; // frames of pending_ already written
    bool ended_ = false;
    bool abandoned_ = false;
};

Opened open(const std::filesystem::path& file) {
    // O_NONBLOCK: a fifo or device named like a recording must not stall the caller.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A missing file returns FileNotFound; every other open error counts as an unsupported file.
    if (descriptor < 0)
        return {errno == ENOENT ? FileNotFound : UnsupportedFile, {}};
    struct stat info = {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return {UnsupportedFile, {}};
    }
    auto sound = std::make_unique<SoundFile>(descriptor);
    // The descriptor now belongs to sound, whose destructor closes it on these early returns.
    if (!sound->isOpen())
        return {UnsupportedFile, {}};
    const SF_INFO& header = sound->info();
    if (header.channels < 1 || header.channels > mostChannels || header.samplerate < lowestRate ||
        header.samplerate > highestRate || header.frames <= 0)
        return {UnsupportedFile, {}};
    const auto rate = static_cast<sf_count_t>(header.samplerate);
    // A file with more than longestWholeSeconds of frames at its own rate becomes a stream.
    const bool stream = header.frames > rate * longestWholeSeconds;
    // At most longestWholeSeconds at the output rate, and a frame of rounding.
    const auto maxFrames =
        stream ? 0 : static_cast<std::size_t>((header.frames * outputRate + rate - 1) / rate);
    // maxFrames rounds up. With an output rate of 44100, 1000 frames at 32000 Hz give
    // ceil(1378.125), which is 1379.
    return {Ok, std::make_unique<FileJob>(file.string(), std::move(sound), stream, maxFrames)};
}
} // namespace

Opened openSoundFile(const std::filesystem::path& file) {
    try {
        return open(file);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvane-sound-modual: cannot open %s: %s\n", file.c_str(),
                     error.what());
        return {UnsupportedFile, {}};
    }
}

// A step that throws abandons the job and reports Done, so the worker calls its ended callback and
// drops it like any finished job.
DecodeJob::Progress stepSafely(DecodeJob& job) noexcept {
    try {
        return job.step();
    } catch (const std::exception& error) {
        job.abandon();
        std::fprintf(stderr, "orvane-sound-modual: decoding %s stopped: %s\n", job.name().c_str(),
                     error.what());
    } catch (...) {
        job.abandon();
        std::fprintf(stderr, "orvane-sound-modual: decoding %s stopped\n", job.name().c_str());
    }
    return DecodeJob::Done;
}

Status runToEnd(DecodeJob& job) {
    const SoundPtr sound = job.sound();
    while (stepSafely(job) != DecodeJob::Done)
        sound->release(sound->frames()); // a stream: read through
    return job.status();
}

Decoded decodeFile(const std::filesystem::path& file) {
    Opened opened = openSoundFile(file);
    if (opened.status != Ok)
        return {opened.status, {}};
    const Status status = runToEnd(*opened.job);
    if (status != Ok)
        return {status, {}};
    // The job is destroyed on return, but the sound lives on through the returned pointer.
    return {Ok, opened.job->sound()};
}

} // namespace mci
