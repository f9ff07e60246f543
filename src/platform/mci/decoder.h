#pragma once
// Reads a sound file into the output format.
#include "platform/mci/mci.h"
#include "platform/mci/sound.h"

#include <filesystem>

namespace mci {

// Recordings are cut off after this long; nothing on a sound board runs longer.
inline constexpr int longestRecordingSeconds = 180;

struct Decoded {
    Status status = UnsupportedFile;
    SoundPtr sound; // set when status is Ok
};

// Decodes any file libsndfile reads (every WAV variant among them), mixed to stereo and
// converted to the output rate. Only regular files are opened, and never in a way that blocks.
Decoded decodeFile(const std::filesystem::path& file);

} // namespace mci
