/*
 * Decodes each file in a folder into floats with libsndfile and resamples it to `outputRate` with
 * one libsoxr call, as a timing baseline. Files that libsndfile cannot open are skipped. The
 * buffers are reused across files.
 */
#include "bare_decode.h"

#include <sndfile.h>
#include <soxr.h>

#include <vector>

void decodeBare(const std::filesystem::path& folder, int outputRate) {
    std::vector<float> input;
    std::vector<float> output;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SF_INFO info{};
        SNDFILE* file = sf_open(entry.path().c_str(), SFM_READ, &info);
        if (!file)
            continue;
        // Sized for the whole file as interleaved frames.
        input.resize(static_cast<std::size_t>(info.frames * info.channels));
        const sf_count_t frames = sf_readf_float(file, input.data(), info.frames);
        sf_close(file);
        const auto channels = static_cast<unsigned>(info.channels);
        // A file already at the output rate is only decoded.
        if (info.samplerate != outputRate) {
            const auto outFrames =
                static_cast<std::size_t>(frames * outputRate / info.samplerate + 1);
            output.resize(outFrames * channels);
            const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
            const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
            const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
            std::size_t made = 0;
            // High quality, one thread, interleaved 32-bit floats in and out.
            soxr_oneshot(info.samplerate, outputRate, channels, input.data(),
                         static_cast<std::size_t>(frames), nullptr, output.data(), outFrames, &made,
                         &io, &quality, &runtime);
        }
    }
}
