#pragma once
// The sound output for the desktop the program runs on.
#include "platform/audio/audio_output.h"

#include <memory>

namespace mci {

// The output that serves the desktop's sound server best. ORVANE_AUDIO_OUTPUT=pulse or
// =pipewire picks one whatever the desktop runs (to compare them, or to work around one).
std::unique_ptr<AudioOutput> makeDesktopOutput();

} // namespace mci
