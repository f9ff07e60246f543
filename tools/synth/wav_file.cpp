/*
 * Writes a Signal as mono 16-bit WAV through libsndfile, doing the float-to-integer rounding here.
 */
#include "synth/wav_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace synth {

void writeWav(const std::filesystem::path& path, const Signal& signal) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The unique_ptr closes the file on every exit, the throw below included.
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_WRITE, &info),
                                                           sf_close);
    if (!file)
        throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));

    // Our own rounding, so the bytes never depend on the library's float conversion.
    std::vector<short> pcm(signal.size());
    std::transform(signal.begin(), signal.end(), pcm.begin(), [](double s) {
        // Scales by 32767 and clamps symmetrically, so -1.0 gives -32767, never -32768; lround
        // rounds halves away from zero, so 0.5 becomes 16384.
        return static_cast<short>(std::clamp(std::lround(s * 32767.0), -32767L, 32767L));
    });
    const auto count = static_cast<sf_count_t>(pcm.size());
    if (sf_write_short(file.get(), pcm.data(), count) != count)
        throw std::runtime_error("short write to " + path.string());
}

} // namespace synth
