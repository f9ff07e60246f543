/*
 * Plays a mono buffer as stereo through a PipeWire output stream whose real-time data thread pulls
 * frames from it. The constructor readies the event table and parks position_ at the end of the
 * tone, so the stream stays silent. start() then builds the thread loop, context, core and stream,
 * and the graph calls onProcess every cycle. play(), called from another thread, sets pending_,
 * which the data thread clears with an acquire exchange before rewinding position_. The destructor
 * stops the loop before it frees anything.
 */
#include "native_tone.h"

#include "platform/audio/pipewire_client.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <cstdint>

namespace {
constexpr std::uint32_t rate = 48000;
// Frames per cycle, asked of the graph through the node latency and used when a buffer names no
// request.
constexpr std::uint32_t quantum = 256;
// Bytes per interleaved stereo float frame: 2 × 4 = 8, so a 2048-byte buffer holds 256 frames.
constexpr std::uint32_t frameBytes = 2 * sizeof(float);
} // namespace

// The stream keeps pointers to events and hook while the listener is attached, so both live here
// beside the objects they serve.
struct NativeTone::Graph {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    pw_stream_events events{};
    spa_hook hook{};
};

NativeTone::NativeTone(std::vector<float> mono)
    : mono_(std::move(mono))
    , position_(mono_.size())
    , graph_(std::make_unique<Graph>()) {
    pw_init(nullptr, nullptr);
    graph_->events.version = PW_VERSION_STREAM_EVENTS;
    graph_->events.process = &NativeTone::onProcess;
}

NativeTone::~NativeTone() {
    Graph& g = *graph_;
    // When start() never ran or failed to make the loop, there is nothing to tear down.
    if (!g.loop)
        return;
    pw_thread_loop_stop(g.loop);
    if (g.stream)
        pw_stream_destroy(g.stream);
    if (g.core)
        pw_core_disconnect(g.core);
    if (g.context)
        pw_context_destroy(g.context);
    pw_thread_loop_destroy(g.loop);
}

bool NativeTone::start() {
    Graph& g = *graph_;
    g.loop = pw_thread_loop_new("native tone", nullptr);
    if (!g.loop)
        return false;
    pw_properties* config = pw_properties_new(nullptr, nullptr);
    mci::setClientConfig(config, true);
    g.context = pw_context_new(pw_thread_loop_get_loop(g.loop), config, 0);
    // Returning false here leaves whatever was created to the destructor, which checks each
    // pointer.
    if (!g.context || pw_thread_loop_start(g.loop) != 0)
        return false;
    // The loop thread is already running, so the core and stream are made and connected under its
    // lock.
    pw_thread_loop_lock(g.loop);
    g.core = pw_context_connect(g.context, nullptr, 0);
    bool connected = false;
    if (g.core) {
        pw_properties* properties =
            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                              PW_KEY_APP_NAME, "bench native tone", nullptr);
        // "256/48000" asks the graph for 256-frame cycles, about 5.3 ms each.
        pw_properties_setf(properties, PW_KEY_NODE_LATENCY, "%u/%u", quantum, rate);
        g.stream = pw_stream_new(g.core, "bench native tone", properties);
    }
    if (g.stream) {
        // this is the user data that onProcess casts back to reach process().
        pw_stream_add_listener(g.stream, &g.hook, &g.events, this);
        std::uint8_t buffer[512];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, buffer, sizeof buffer);
        spa_audio_info_raw format{};
        format.format = SPA_AUDIO_FORMAT_F32;
        format.rate = rate;
        format.channels = 2;
        format.position[0] = SPA_AUDIO_CHANNEL_FL;
        format.position[1] = SPA_AUDIO_CHANNEL_FR;
        const spa_pod* parameters[] = {
            spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
        // AUTOCONNECT lets the session link the stream to a sink, MAP_BUFFERS gives mapped data
        // pointers, and RT_PROCESS runs process() on the data thread.
        connected = pw_stream_connect(g.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                                   PW_STREAM_FLAG_MAP_BUFFERS |
                                                                   PW_STREAM_FLAG_RT_PROCESS),
                                      parameters, 1) == 0;
    }
    pw_thread_loop_unlock(g.loop);
    return connected;
}

void NativeTone::onProcess(void* self) {
    static_cast<NativeTone*>(self)->process();
}

void NativeTone::process() {
    pw_stream* stream = graph_->stream;
    pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
    if (!buffer)
        return;
    spa_data& data = buffer->buffer->datas[0];
    // A buffer without mapped memory is handed back untouched, so the stream does not run out of
    // buffers.
    if (!data.data) {
        pw_stream_queue_buffer(stream, buffer);
        return;
    }
    std::uint32_t frames = buffer->requested ? std::uint32_t(buffer->requested) : quantum;
    // The buffer's capacity is a ceiling; for example, a maxsize of 1024 bytes allows 128 frames
    // even when 256 were requested.
    frames = std::min(frames, data.maxsize / frameBytes);
    // The exchange reads and clears the flag in one step, so each play() rewinds exactly once;
    // acquire pairs with the release store in play().
    if (pending_.exchange(false, std::memory_order_acquire))
        position_ = 0;
    auto* out = static_cast<float*>(data.data);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Past the end it writes zeros and position_ stays put, so every later cycle stays silent
        // until the next play().
        const float sample = position_ < mono_.size() ? mono_[position_++] : 0.0f;
        out[2 * i] = out[2 * i + 1] = sample;
    }
    // The chunk tells the consumer how many bytes hold frames: 256 frames give 2048 bytes.
    data.chunk->offset = 0;
    data.chunk->stride = frameBytes;
    data.chunk->size = frames * frameBytes;
    pw_stream_queue_buffer(stream, buffer);
}
