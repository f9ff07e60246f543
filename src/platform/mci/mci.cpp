#include "platform/mci/mci.h"

#include "platform/audio/desktop_output.h"
#include "platform/mci/session.h"

namespace mci {

namespace {
// One session for the whole run; it closes the output (and so stops every sound) at exit.
Session& defaultSession() {
    static Session session(makeDesktopOutput());
    return session;
}
} // namespace

void prepare(const char* folder) {
    defaultSession().prepare(folder);
}

StartCounts outputStartCounts() {
    return defaultSession().startCounts();
}

} // namespace mci

std::int16_t mciExecute(const char* command) {
    return mci::defaultSession().execute(command);
}
