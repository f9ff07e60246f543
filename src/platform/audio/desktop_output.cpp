/*
 * Chooses the sound output at run time. detectDesktopOutput honours ORVANE_AUDIO_OUTPUT first,
 * then asks the pulse server for its name through a short-lived libpulse main loop, and, when no
 * pulse server answers, searches PipeWire's registry for an Audio/Sink node; both queries share
 * one deadline. DesktopOutput starts this detection on its own thread when it is built, and its
 * first open() creates the chosen output, to which every later call is passed. Before that first
 * open(), wake() does nothing and startCounts() is empty.
 */
#include "platform/audio/desktop_output.h"

#include "platform/audio/pipewire_client.h"
#include "platform/audio/pipewire_output.h"
#include "platform/audio/pulse_output.h"
#include "platform/audio/status.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <pipewire/pipewire.h>
#include <pulse/pulseaudio.h>

namespace mci {

namespace {
using Clock = std::chrono::steady_clock;

enum class PulseServer { None, PulseAudio, PipeWire };

// The pulse server's own name says whether it is PipeWire's pulse layer.
PulseServer askPulseServer(Clock::time_point deadline) {
    // The server-info callback writes here through its data pointer; server stays None when no
    // reply comes before the deadline.
    struct Answer {
        bool done = false;
        PulseServer server = PulseServer::None;
    } answer;
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return PulseServer::None;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "desktop check");
    // PA_CONTEXT_NOAUTOSPAWN keeps the check from starting a pulse daemon; a failed connect leaves
    // None, so the caller falls through to the PipeWire search.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        bool asked = false;
        while (!answer.done && Clock::now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            // A failed or terminated context ends the wait at once instead of looping until the
            // deadline.
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            // The server info is requested once, on the first pass that sees READY; later passes
            // only dispatch until the callback sets done.
            if (state == PA_CONTEXT_READY && !asked) {
                asked = true;
                pa_operation* operation = pa_context_get_server_info(
                    context,
                    [](pa_context*, const pa_server_info* info, void* data) {
                        auto* out = static_cast<Answer*>(data);
                        out->done = true;
                        // A name containing "PipeWire" means PipeWire's pulse layer; a reply
                        // without info or name still proves a pulse server, so it counts as
                        // PulseAudio.
                        out->server =
                            info && info->server_name && std::strstr(info->server_name, "PipeWire")
                                ? PulseServer::PipeWire
                                : PulseServer::PulseAudio;
                    },
                    &answer);
                if (operation)
                    pa_operation_unref(operation);
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The poll timeout is the time left, clamped at zero so a passed deadline polls
            // without blocking: 120 ms left gives 120 ms. Any loop error ends the wait.
            if (pa_mainloop_prepare(loop, int(std::max<long>(left.count(), 0))) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                break;
        }
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_mainloop_free(loop);
    return answer.server;
}

// True when a PipeWire daemon answers and has a sink (some systems run one for video only).
bool pipewireHasAudioSink(Clock::time_point deadline) {
    if (!pipewireListens())
        return false;
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
    struct Search {
        pw_registry* registry = nullptr;
        int syncSeq = -1;
        bool done = false;
        bool found = false;
    } search;
    pw_loop* loop = pw_loop_new(nullptr);
    if (!loop)
        return false;
    pw_context* context = newPipeWireContext(loop, false);
    pw_core* core = context ? pw_context_connect(context, nullptr, 0) : nullptr;
    if (core) {
        search.registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        pw_registry_events registryEvents{};
        registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
        // Only a Node whose media class is Audio/Sink counts, so a daemon serving video alone
        // leaves found false.
        registryEvents.global = [](void* data, std::uint32_t, std::uint32_t, const char* type,
                                   std::uint32_t, const spa_dict* properties) {
            const char* mediaClass =
                properties ? spa_dict_lookup(properties, PW_KEY_MEDIA_CLASS) : nullptr;
            if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0 && mediaClass &&
                std::strcmp(mediaClass, "Audio/Sink") == 0)
                static_cast<Search*>(data)->found = true;
        };
        pw_core_events coreEvents{};
        coreEvents.version = PW_VERSION_CORE_EVENTS;
        // The done reply to the sync below arrives after the registry has announced the globals
        // that already exist, so the search can end without a sink.
        coreEvents.done = [](void* data, std::uint32_t id, int seq) {
            auto* out = static_cast<Search*>(data);
            if (id == PW_ID_CORE && seq == out->syncSeq)
                out->done = true;
        };
        coreEvents.error = [](void* data, std::uint32_t id, int, int, const char*) {
            if (id == PW_ID_CORE)
                static_cast<Search*>(data)->done = true;
        };
        spa_hook registryHook{};
        spa_hook coreHook{};
        if (search.registry) {
            pw_registry_add_listener(search.registry, &registryHook, &registryEvents, &search);
            pw_core_add_listener(core, &coreHook, &coreEvents, &search);
            // The sync is sent after both listeners are added, so no announcement can slip past
            // before its done reply.
            search.syncSeq = pw_core_sync(core, PW_ID_CORE, 0);
            pw_loop_enter(loop);
            while (!search.done && !search.found && Clock::now() < deadline) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                // The timeout is clamped to at least 1 ms, so an iteration on a deadline just
                // passed still waits briefly.
                if (pw_loop_iterate(loop, int(std::max<long>(left.count(), 1))) < 0)
                    break;
            }
            pw_loop_leave(loop);
            // Both hooks refer to local events and to search, so they are removed before this
            // function returns.
            spa_hook_remove(&coreHook);
            spa_hook_remove(&registryHook);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(search.registry));
        }
        pw_core_disconnect(core);
    }
    if (context)
        pw_context_destroy(context);
    pw_loop_destroy(loop);
    return search.found;
}

// Takes the detected kind at the first open() and passes everything on to that output.
class DesktopOutput final : public AudioOutput {
public:
    // std::launch::async starts detection on its own thread now; a late first open() then finds
    // the answer ready.
    DesktopOutput()
        : kind_(std::async(std::launch::async, detectDesktopOutput)) {}

    std::int16_t open(FrameSource& source) override {
        if (!chosen_) {
            // The question has its own deadline; an answer that does not come keeps the
            // libpulse output, which serves every pulse server.
            const bool answered =
                kind_.wait_for(std::chrono::milliseconds(detectTimeoutMs + 200)) ==
                std::future_status::ready;
            // get() is reached only when the answer is ready, and chosen_ keeps this branch from
            // running twice.
            if (answered && kind_.get() == OutputKind::PipeWire)
                chosen_ = std::make_unique<PipeWireOutput>();
            else
                chosen_ = std::make_unique<PulseOutput>();
        }
        return chosen_->open(source);
    }

    void wake() override {
        if (chosen_)
            chosen_->wake();
    }

    StartCounts startCounts() const override {
        return chosen_ ? chosen_->startCounts() : StartCounts{};
    }

private:
    std::future<OutputKind> kind_;
    std::unique_ptr<AudioOutput> chosen_;
};
} // namespace

OutputKind detectDesktopOutput() {
    // Only the exact values "pulse" and "pipewire" force a choice; any other value falls through
    // to detection.
    const char* forced = std::getenv("ORVANE_AUDIO_OUTPUT");
    if (forced && std::strcmp(forced, "pulse") == 0)
        return OutputKind::Pulse;
    if (forced && std::strcmp(forced, "pipewire") == 0)
        return OutputKind::PipeWire;
    // One deadline covers both queries, so a slow pulse check shortens the PipeWire search.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(detectTimeoutMs);
    switch (askPulseServer(deadline)) {
    case PulseServer::PipeWire:
        return OutputKind::PipeWire;
    case PulseServer::PulseAudio:
        return OutputKind::Pulse;
    case PulseServer::None:
        break;
    }
    // Without a pulse server, PipeWire is chosen only when it has a sink; otherwise the libpulse
    // output is kept.
    return pipewireHasAudioSink(deadline) ? OutputKind::PipeWire : OutputKind::Pulse;
}

std::unique_ptr<AudioOutput> makeDesktopOutput() {
    return std::make_unique<DesktopOutput>();
}

} // namespace mci
