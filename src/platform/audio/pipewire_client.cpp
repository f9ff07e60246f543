#include "platform/audio/pipewire_client.h"

#include "platform/audio/output_support.h"

#include <cstdlib>
#include <pipewire/pipewire.h>
#include <string>
#include <sys/stat.h>

namespace mci {

namespace {
const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}
} // namespace

bool pipewireListens() {
    // Where libpipewire looks: the remote's name, absolute or in the first runtime folder set.
    const char* remote = nonEmptyEnv("PIPEWIRE_REMOTE");
    std::string path = remote ? remote : "pipewire-0";
    if (path.front() != '/') {
        const char* folder = nullptr;
        for (const char* name : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"})
            if (!folder)
                folder = nonEmptyEnv(name);
        if (!folder)
            return false;
        path = std::string(folder) + '/' + path;
    }
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void setClientConfig(pw_properties* properties, bool realtime) {
    // The library that runs, not the one built against: a package outlives the build.
    if (std::atoi(pw_get_library_version()) >= 1) {
        // One client configuration, whose real-time module a property turns off.
        pw_properties_set(properties, PW_KEY_CONFIG_NAME, "client.conf");
        if (!realtime)
            pw_properties_set(properties, "module.rt", "false");
    } else {
        // Before 1.0 a configuration of its own loads the real-time module.
        pw_properties_set(properties, PW_KEY_CONFIG_NAME,
                          realtime ? "client-rt.conf" : "client.conf");
    }
}

pw_context* newPipeWireContext(pw_loop* loop, bool realtime) {
    pw_properties* properties =
        pw_properties_new(PW_KEY_APP_NAME, applicationName, PW_KEY_APP_ID, applicationId,
                          PW_KEY_APP_ICON_NAME, applicationId, nullptr);
    setClientConfig(properties, realtime);
    return pw_context_new(loop, properties, 0);
}

} // namespace mci
