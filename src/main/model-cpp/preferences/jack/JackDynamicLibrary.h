// The JACK client library, opened at run time as "libjack.so.0" so that the engine runs on machines
// without JACK. The types below are our own declarations of the C interface's values and layouts (the
// library's ABI), not its headers; only what the JACK host API and device use is declared.
//
// One process-wide instance (getInstance). bind() loads the library once and resolves every function by
// name; a library that lacks one of them counts as not loaded for good: every later bind() fails with the
// same message and no function of the partly bound library is ever called. Any thread may call the bound
// functions once bind() has returned; bind() itself runs on the object-manager thread.
#pragma once

#include "base/core/DynamicLibrary.h"
#include "base/core/String.h"

#include <cstdint>

namespace mvr::preferences {

// Opaque handles of the C interface.
struct JackClientHandle;
struct JackPortHandle;

using JackFrames = uint32_t;
using JackTime = uint64_t;
using JackPortId = uint32_t;

// jack_transport_state_t.
enum JackTransportState : int32_t {
    JACK_TRANSPORT_STOPPED = 0,
    JACK_TRANSPORT_ROLLING = 1,
    JACK_TRANSPORT_LOOPING = 2,
    JACK_TRANSPORT_STARTING = 3,
};

// Port flags (jack_port_flags, jack_port_register, jack_get_ports).
constexpr unsigned long JACK_PORT_IS_INPUT = 0x1;
constexpr unsigned long JACK_PORT_IS_OUTPUT = 0x2;
constexpr int JACK_PORT_IS_PHYSICAL = 0x4;
// jack_position_t.valid: bar, beat and tick are set.
constexpr int32_t JACK_POSITION_BBT = 0x10;
// jack_connect's answer when the two ports are connected already (EEXIST).
constexpr int JACK_ALREADY_CONNECTED = 17;
constexpr char const* JACK_DEFAULT_AUDIO_TYPE = "32 bit float mono audio";

// jack_position_t as the server shares it with its clients: 136 bytes, every field at its natural
// alignment.
struct JackPosition {
    uint64_t unique1;
    JackTime usecs;
    JackFrames frameRate;
    JackFrames frame;
    int32_t valid;
    int32_t bar;
    int32_t beat;
    int32_t tick;
    double barStartTick;
    float beatsPerBar;
    float beatType;
    double ticksPerBeat;
    double beatsPerMinute;
    double frameTime;
    double nextTime;
    JackFrames bbtOffset;
    float audioFramesPerVideoFrame;
    JackFrames videoOffset;
    int32_t padding[7];
    uint64_t unique2;
};
static_assert(sizeof(JackPosition) == 136, "the server's position layout");

struct JackLatencyRange {
    JackFrames min;
    JackFrames max;
};

class JackDynamicLibrary : public base::core::DynamicLibrary {
public:
    using ProcessCallback = int (*)(JackFrames frames, void* argument);
    using SyncCallback = int (*)(JackTransportState state, JackPosition* position, void* argument);
    using TimebaseCallback = void (*)(JackTransportState state, JackFrames frames, JackPosition* position,
                                      int newPosition, void* argument);
    using PortRegistrationCallback = void (*)(JackPortId port, int registered, void* argument);
    using BufferSizeCallback = int (*)(JackFrames frames, void* argument);
    using SampleRateCallback = int (*)(JackFrames rate, void* argument);
    using ShutdownCallback = void (*)(void* argument);
    using LatencyCallback = void (*)(int mode, void* argument);

    static constexpr char const* LIBRARY_NAME = "libjack.so.0";

    // libraryPath: what dlopen opens (tests bind other libraries to see the failures).
    explicit JackDynamicLibrary(base::core::String libraryPath = base::core::String(LIBRARY_NAME));

    // The process's instance.
    static JackDynamicLibrary& getInstance();

    // Loads and binds unless bound; throws the library's IOException ("Could not load dynamic library ",
    // "Could not find symbol with name ") when it cannot be bound.
    void bind();
    bool isBound() const { return mBound; }

    // Resolves the functions in the order of the members below; each must resolve.
    void onLoad() override;

    char const* (*jack_get_version_string)() = nullptr;
    JackClientHandle* (*jack_client_open)(char const* name, int options, int* status, ...) = nullptr;
    int (*jack_client_close)(JackClientHandle* client) = nullptr;
    JackFrames (*jack_get_sample_rate)(JackClientHandle* client) = nullptr;
    JackFrames (*jack_get_buffer_size)(JackClientHandle* client) = nullptr;
    JackPortHandle* (*jack_port_register)(JackClientHandle* client, char const* name, char const* type,
                                          unsigned long flags, unsigned long bufferSize) = nullptr;
    int (*jack_port_unregister)(JackClientHandle* client, JackPortHandle* port) = nullptr;
    int (*jack_port_set_name)(JackPortHandle* port, char const* name) = nullptr;
    int (*jack_connect)(JackClientHandle* client, char const* source, char const* destination) = nullptr;
    int (*jack_disconnect)(JackClientHandle* client, char const* source, char const* destination) = nullptr;
    char const* (*jack_port_name)(JackPortHandle const* port) = nullptr;
    JackPortHandle* (*jack_port_by_name)(JackClientHandle* client, char const* name) = nullptr;
    int (*jack_port_flags)(JackPortHandle const* port) = nullptr;
    JackFrames (*jack_port_get_total_latency)(JackClientHandle* client, JackPortHandle* port) = nullptr;
    void* (*jack_port_get_buffer)(JackPortHandle* port, JackFrames frames) = nullptr;
    // The array and its strings are one malloc'ed block, released with free().
    char const** (*jack_get_ports)(JackClientHandle* client, char const* namePattern, char const* typePattern,
                                   unsigned long flags) = nullptr;
    int (*jack_set_process_callback)(JackClientHandle* client, ProcessCallback callback, void* argument) = nullptr;
    int (*jack_activate)(JackClientHandle* client) = nullptr;
    int (*jack_deactivate)(JackClientHandle* client) = nullptr;
    int (*jack_set_timebase_callback)(JackClientHandle* client, int conditional, TimebaseCallback callback,
                                      void* argument) = nullptr;
    int (*jack_release_timebase)(JackClientHandle* client) = nullptr;
    void (*jack_transport_start)(JackClientHandle* client) = nullptr;
    void (*jack_transport_stop)(JackClientHandle* client) = nullptr;
    JackTransportState (*jack_transport_query)(JackClientHandle const* client, JackPosition* position) = nullptr;
    int (*jack_set_sync_callback)(JackClientHandle* client, SyncCallback callback, void* argument) = nullptr;
    int (*jack_set_port_registration_callback)(JackClientHandle* client, PortRegistrationCallback callback,
                                               void* argument) = nullptr;
    int (*jack_set_buffer_size_callback)(JackClientHandle* client, BufferSizeCallback callback,
                                         void* argument) = nullptr;
    void (*jack_on_shutdown)(JackClientHandle* client, ShutdownCallback callback, void* argument) = nullptr;
    int (*jack_set_sample_rate_callback)(JackClientHandle* client, SampleRateCallback callback,
                                         void* argument) = nullptr;
    JackTime (*jack_frames_to_time)(JackClientHandle const* client, JackFrames frames) = nullptr;
    void (*jack_port_get_latency_range)(JackPortHandle* port, int mode, JackLatencyRange* range) = nullptr;
    int (*jack_set_latency_callback)(JackClientHandle* client, LatencyCallback callback, void* argument) = nullptr;
    // The name the server gave the client: it differs from the requested one when that was taken.
    char* (*jack_get_client_name)(JackClientHandle* client) = nullptr;
    // The full names of the ports connected to a port of any client (none: null), in one block that
    // jack_free releases.
    char const** (*jack_port_get_all_connections)(JackClientHandle const* client, JackPortHandle const* port) = nullptr;
    void (*jack_free)(void* block) = nullptr;

private:
    base::core::String mLibraryPath;
    bool mBound = false;
    // The message of a failed symbol lookup, repeated by every later bind().
    base::core::String mBindFailure;
};

} // namespace mvr::preferences
