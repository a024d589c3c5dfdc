// The PulseAudio client library, loaded at run time so that the engine starts on systems without it.
// Only the C interface we call is declared here, from the library's documented ABI: opaque handles, the
// three plain structures a stream is created with, the enumeration values we pass or compare, and one
// function pointer per bound function, named like the function. One process-wide instance; once loaded
// it stays loaded. Loading and binding run on the object-manager thread; the pointers are read from any
// thread afterwards.
#pragma once

#include "base/core/DynamicLibrary.h"

#include <cstddef>
#include <cstdint>

namespace mvr::preferences {

namespace pulse {

struct MainLoop;
struct MainLoopApi;
struct ThreadedMainLoop;
struct Context;
struct Stream;
struct PropertyList;
struct Operation;
struct SpawnApi;
struct ChannelVolumes;

using Microseconds = uint64_t;

// The library's enumerations are C enums: int-sized.
constexpr int SAMPLE_FLOAT32LE = 5;
constexpr int CHANNEL_POSITION_FRONT_LEFT = 1;
constexpr int CHANNEL_POSITION_FRONT_RIGHT = 2;
constexpr int CHANNELS_MAX = 32;

constexpr int CONTEXT_NOFLAGS = 0;
constexpr int CONTEXT_READY = 4;
constexpr int CONTEXT_FAILED = 5;
constexpr int CONTEXT_TERMINATED = 6;

constexpr int STREAM_READY = 2;
constexpr int STREAM_FAILED = 3;
constexpr int STREAM_TERMINATED = 4;
constexpr int STREAM_ADJUST_LATENCY = 0x2000;

constexpr int SEEK_RELATIVE = 0;

// Left to the server.
constexpr uint32_t BUFFER_ATTRIBUTE_DEFAULT = 0xFFFFFFFFu;

struct SampleSpec {
    int format;
    uint32_t rate;
    uint8_t channels;
};

struct ChannelMap {
    uint8_t channels;
    int map[CHANNELS_MAX];
};

struct BufferAttributes {
    uint32_t maxlength;
    uint32_t tlength;
    uint32_t prebuf;
    uint32_t minreq;
    uint32_t fragsize;
};

using OnceCallback = void (*)(MainLoopApi*, void* userData);
using ContextNotifyCallback = void (*)(Context*, void* userData);
using StreamNotifyCallback = void (*)(Stream*, void* userData);
using StreamRequestCallback = void (*)(Stream*, size_t bytes, void* userData);
using StreamSuccessCallback = void (*)(Stream*, int success, void* userData);
using StreamEventCallback = void (*)(Stream*, char const* name, PropertyList*, void* userData);
using FreeCallback = void (*)(void*);

} // namespace pulse

class PulseAudioDynamicLibrary : public base::core::DynamicLibrary {
public:
    // The process-wide instance, named "PulseAudio". Other instances are stand-ins for tests.
    static PulseAudioDynamicLibrary& getInstance();
    PulseAudioDynamicLibrary() = default;

    // Loads "libpulse-simple.so", else "libpulse-simple.so.0", and binds every function; harmless when
    // already loaded. Throws base::core::DynamicLibraryNotFoundException when neither file loads and
    // base::core::IOException "Could not find symbol with name ..." when a function is missing, in which
    // case the library is closed again and stays unloaded.
    void loadLibrary();
    // True once every function is bound.
    bool isBound() const { return mBound; }

    void onLoad() override;

    void (*pa_mainloop_api_once)(pulse::MainLoopApi*, pulse::OnceCallback, void*) = nullptr;
    pulse::MainLoop* (*pa_mainloop_new)() = nullptr;
    void (*pa_mainloop_free)(pulse::MainLoop*) = nullptr;
    int (*pa_mainloop_prepare)(pulse::MainLoop*, int timeout) = nullptr;
    int (*pa_mainloop_poll)(pulse::MainLoop*) = nullptr;
    pulse::MainLoopApi* (*pa_mainloop_get_api)(pulse::MainLoop*) = nullptr;
    int (*pa_mainloop_dispatch)(pulse::MainLoop*) = nullptr;
    int (*pa_mainloop_iterate)(pulse::MainLoop*, int block, int* returnValue) = nullptr;
    int (*pa_mainloop_run)(pulse::MainLoop*, int* returnValue) = nullptr;
    void (*pa_mainloop_quit)(pulse::MainLoop*, int returnValue) = nullptr;
    void (*pa_mainloop_wakeup)(pulse::MainLoop*) = nullptr;
    int (*pa_mainloop_get_retval)(pulse::MainLoop const*) = nullptr;

    pulse::ThreadedMainLoop* (*pa_threaded_mainloop_new)() = nullptr;
    int (*pa_threaded_mainloop_start)(pulse::ThreadedMainLoop*) = nullptr;
    void (*pa_threaded_mainloop_stop)(pulse::ThreadedMainLoop*) = nullptr;
    void (*pa_threaded_mainloop_free)(pulse::ThreadedMainLoop*) = nullptr;
    void (*pa_threaded_mainloop_lock)(pulse::ThreadedMainLoop*) = nullptr;
    void (*pa_threaded_mainloop_unlock)(pulse::ThreadedMainLoop*) = nullptr;
    pulse::MainLoopApi* (*pa_threaded_mainloop_get_api)(pulse::ThreadedMainLoop*) = nullptr;
    int (*pa_threaded_mainloop_in_thread)(pulse::ThreadedMainLoop*) = nullptr;
    void (*pa_threaded_mainloop_set_name)(pulse::ThreadedMainLoop*, char const*) = nullptr;
    void (*pa_threaded_mainloop_wait)(pulse::ThreadedMainLoop*) = nullptr;
    void (*pa_threaded_mainloop_signal)(pulse::ThreadedMainLoop*, int waitForAccept) = nullptr;

    pulse::Context* (*pa_context_new)(pulse::MainLoopApi*, char const* name) = nullptr;
    pulse::Context* (*pa_context_new_with_proplist)(pulse::MainLoopApi*, char const* name,
                                                    pulse::PropertyList const*) = nullptr;
    pulse::Context* (*pa_context_ref)(pulse::Context*) = nullptr;
    void (*pa_context_unref)(pulse::Context*) = nullptr;
    int (*pa_context_connect)(pulse::Context*, char const* server, int flags, pulse::SpawnApi const*) = nullptr;
    void (*pa_context_disconnect)(pulse::Context*) = nullptr;
    void (*pa_context_set_state_callback)(pulse::Context*, pulse::ContextNotifyCallback, void*) = nullptr;
    int (*pa_context_get_state)(pulse::Context const*) = nullptr;
    // The reason of a failed context.
    int (*pa_context_errno)(pulse::Context const*) = nullptr;

    pulse::Stream* (*pa_stream_new)(pulse::Context*, char const* name, pulse::SampleSpec const*,
                                    pulse::ChannelMap const*) = nullptr;
    pulse::Stream* (*pa_stream_ref)(pulse::Stream*) = nullptr;
    void (*pa_stream_unref)(pulse::Stream*) = nullptr;
    pulse::Operation* (*pa_stream_cork)(pulse::Stream*, int cork, pulse::StreamSuccessCallback, void*) = nullptr;
    int (*pa_stream_is_corked)(pulse::Stream const*) = nullptr;
    int (*pa_stream_drop)(pulse::Stream*) = nullptr;
    int (*pa_stream_peek)(pulse::Stream*, void const** data, size_t* bytes) = nullptr;
    pulse::Operation* (*pa_stream_drain)(pulse::Stream*, pulse::StreamSuccessCallback, void*) = nullptr;
    pulse::Operation* (*pa_stream_flush)(pulse::Stream*, pulse::StreamSuccessCallback, void*) = nullptr;
    int (*pa_stream_write)(pulse::Stream*, void const* data, size_t bytes, pulse::FreeCallback, int64_t offset,
                           int seek) = nullptr;
    int (*pa_stream_connect_record)(pulse::Stream*, char const* device, pulse::BufferAttributes const*,
                                    int flags) = nullptr;
    int (*pa_stream_connect_playback)(pulse::Stream*, char const* device, pulse::BufferAttributes const*, int flags,
                                      pulse::ChannelVolumes const*, pulse::Stream* syncStream) = nullptr;
    int (*pa_stream_disconnect)(pulse::Stream*) = nullptr;
    int (*pa_stream_begin_write)(pulse::Stream*, void** data, size_t* bytes) = nullptr;
    pulse::Operation* (*pa_stream_trigger)(pulse::Stream*, pulse::StreamSuccessCallback, void*) = nullptr;
    int (*pa_stream_is_suspended)(pulse::Stream const*) = nullptr;
    int (*pa_stream_get_state)(pulse::Stream const*) = nullptr;
    int (*pa_stream_get_latency)(pulse::Stream*, pulse::Microseconds* latency, int* negative) = nullptr;
    void (*pa_stream_set_state_callback)(pulse::Stream*, pulse::StreamNotifyCallback, void*) = nullptr;
    void (*pa_stream_set_write_callback)(pulse::Stream*, pulse::StreamRequestCallback, void*) = nullptr;
    void (*pa_stream_set_read_callback)(pulse::Stream*, pulse::StreamRequestCallback, void*) = nullptr;
    void (*pa_stream_set_overflow_callback)(pulse::Stream*, pulse::StreamNotifyCallback, void*) = nullptr;
    void (*pa_stream_set_underflow_callback)(pulse::Stream*, pulse::StreamNotifyCallback, void*) = nullptr;
    void (*pa_stream_set_started_callback)(pulse::Stream*, pulse::StreamNotifyCallback, void*) = nullptr;
    void (*pa_stream_set_latency_update_callback)(pulse::Stream*, pulse::StreamNotifyCallback, void*) = nullptr;
    void (*pa_stream_set_moved_callback)(pulse::Stream*, pulse::StreamNotifyCallback, void*) = nullptr;
    void (*pa_stream_set_suspended_callback)(pulse::Stream*, pulse::StreamNotifyCallback, void*) = nullptr;
    void (*pa_stream_set_event_callback)(pulse::Stream*, pulse::StreamEventCallback, void*) = nullptr;
    void (*pa_stream_set_buffer_attr_callback)(pulse::Stream*, pulse::StreamNotifyCallback, void*) = nullptr;
    pulse::Operation* (*pa_stream_update_timing_info)(pulse::Stream*, pulse::StreamSuccessCallback, void*) = nullptr;
    // Every call that starts an operation returns a reference the caller must drop.
    void (*pa_operation_unref)(pulse::Operation*) = nullptr;

    pulse::PropertyList* (*pa_proplist_new)() = nullptr;
    void (*pa_proplist_free)(pulse::PropertyList*) = nullptr;
    int (*pa_proplist_set)(pulse::PropertyList*, char const* key, void const* data, size_t bytes) = nullptr;
    int (*pa_proplist_sets)(pulse::PropertyList*, char const* key, char const* value) = nullptr;

    char const* (*pa_strerror)(int error) = nullptr;

protected:
    // For a stand-in library whose functions are not looked up.
    void setBound(bool bound) { mBound = bound; }

private:
    template <typename Function>
    void bind(Function& function, char const* name) {
        function = reinterpret_cast<Function>(loadSymbolAddress(name));
    }

    bool mBound = false;
};

} // namespace mvr::preferences
