/*
 * Fills a table of function pointers from a shared library opened at run time. bind() starts the
 * load, onLoad() looks up the symbols one after another, and only when all of them are found does
 * the object count as bound. A lookup failure is remembered and repeated, while a library that was
 * not found may be tried again. Callers must have a successful bind() behind them before they call
 * through a slot, as the slots start out null.
 */
#include "src/main/model-cpp/preferences/jack/JackDynamicLibrary.h"

#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"

#include <utility>

namespace mvr::preferences {

namespace {

// Takes the pointer type from the slot, so the cast always compiles: nothing checks that the
// symbol really has the declared signature, and name and slot must be matched by hand.
template <typename Function>
void resolve(base::core::DynamicLibrary& library, Function& slot, char const* name) {
    slot = reinterpret_cast<Function>(library.loadSymbolAddress(name));
}

} // namespace

JackDynamicLibrary::JackDynamicLibrary(base::core::String libraryPath) : mLibraryPath(std::move(libraryPath)) {}

JackDynamicLibrary& JackDynamicLibrary::getInstance() {
    // Never destroyed: JACK's threads may still call through it while the process exits.
    static JackDynamicLibrary* instance = new JackDynamicLibrary();
    return *instance;
}

namespace {
// The holder (not loaded) is made at its start-up step.
struct HolderAtStart {
    HolderAtStart() { JackDynamicLibrary::getInstance(); }
};
HolderAtStart const holderAtStart QUENDA_AT_PROCESS_START_AFTER(24, 1);
} // namespace

void JackDynamicLibrary::bind() {
    if (mBound)
        return;
    // Throws the stored message without touching the library again, so a partly filled table
    // cannot become bound through a second attempt.
    if (!mBindFailure.isEmpty())
        throw base::core::IOException(mBindFailure);
    try {
        // The order of the handlers below matters: the not-found case has to be caught before the
        // general IOException, or a missing library would be recorded as a lasting failure and
        // installing it later would not help until a restart.
        load(mLibraryPath);
    } catch (base::core::DynamicLibraryNotFoundException const&) {
        // Nothing was loaded: a later attempt tries again.
        throw;
    } catch (base::core::IOException const& e) {
        // The library stays open with some slots set; it must never be used.
        mBindFailure = e.getMessage();
        throw;
    }
    // Reached only when nothing was thrown, so isBound() stays false after either kind of failure.
    mBound = true;
}

// A lookup that throws ends the sequence, so the first missing symbol decides the message. If
// jack_port_get_latency_range were missing, the 30 slots before it would be set and the rest still
// null. A new function needs both a member and a line here.
void JackDynamicLibrary::onLoad() {
    resolve(*this, jack_get_version_string, "jack_get_version_string");
    resolve(*this, jack_client_open, "jack_client_open");
    resolve(*this, jack_client_close, "jack_client_close");
    resolve(*this, jack_get_sample_rate, "jack_get_sample_rate");
    resolve(*this, jack_get_buffer_size, "jack_get_buffer_size");
    resolve(*this, jack_port_register, "jack_port_register");
    resolve(*this, jack_port_unregister, "jack_port_unregister");
    resolve(*this, jack_port_set_name, "jack_port_set_name");
    resolve(*this, jack_connect, "jack_connect");
    resolve(*this, jack_disconnect, "jack_disconnect");
    resolve(*this, jack_port_name, "jack_port_name");
    resolve(*this, jack_port_by_name, "jack_port_by_name");
    resolve(*this, jack_port_flags, "jack_port_flags");
    resolve(*this, jack_port_get_total_latency, "jack_port_get_total_latency");
    resolve(*this, jack_port_get_buffer, "jack_port_get_buffer");
    resolve(*this, jack_get_ports, "jack_get_ports");
    resolve(*this, jack_set_process_callback, "jack_set_process_callback");
    resolve(*this, jack_activate, "jack_activate");
    resolve(*this, jack_deactivate, "jack_deactivate");
    resolve(*this, jack_set_timebase_callback, "jack_set_timebase_callback");
    resolve(*this, jack_release_timebase, "jack_release_timebase");
    resolve(*this, jack_transport_start, "jack_transport_start");
    resolve(*this, jack_transport_stop, "jack_transport_stop");
    resolve(*this, jack_transport_query, "jack_transport_query");
    resolve(*this, jack_set_sync_callback, "jack_set_sync_callback");
    resolve(*this, jack_set_port_registration_callback, "jack_set_port_registration_callback");
    resolve(*this, jack_set_buffer_size_callback, "jack_set_buffer_size_callback");
    resolve(*this, jack_on_shutdown, "jack_on_shutdown");
    resolve(*this, jack_set_sample_rate_callback, "jack_set_sample_rate_callback");
    resolve(*this, jack_frames_to_time, "jack_frames_to_time");
    resolve(*this, jack_port_get_latency_range, "jack_port_get_latency_range");
    resolve(*this, jack_set_latency_callback, "jack_set_latency_callback");
    resolve(*this, jack_get_client_name, "jack_get_client_name");
    resolve(*this, jack_port_get_all_connections, "jack_port_get_all_connections");
    resolve(*this, jack_free, "jack_free");
}

} // namespace mvr::preferences
