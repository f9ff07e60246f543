#pragma once
// The sound output for the desktop the program runs on.
#include "platform/audio/audio_output.h"

#include <memory>

namespace mci {

enum class OutputKind { Pulse, PipeWire };

// Which output serves the desktop's sound server best: the native PipeWire stream when the
// desktop's sound runs on PipeWire (its pulse server says so, or there is no pulse server but
// PipeWire has a sink), the libpulse output otherwise. ORVANE_AUDIO_OUTPUT=pulse or =pipewire
// picks one whatever the desktop runs (to compare them, or to work around one). Asks the
// servers, for at most detectTimeoutMs.
OutputKind detectDesktopOutput();
inline constexpr int detectTimeoutMs = 300;

// The output detectDesktopOutput() picks. The question is asked on a thread of its own as
// this returns, and the first open() takes the answer (waiting for it only if it is not in
// yet).
std::unique_ptr<AudioOutput> makeDesktopOutput();

} // namespace mci
