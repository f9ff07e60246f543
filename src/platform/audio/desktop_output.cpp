#include "platform/audio/desktop_output.h"

#include "platform/audio/pulse_output.h"

namespace mci {

std::unique_ptr<AudioOutput> makeDesktopOutput() {
    return std::make_unique<PulseOutput>();
}

} // namespace mci
