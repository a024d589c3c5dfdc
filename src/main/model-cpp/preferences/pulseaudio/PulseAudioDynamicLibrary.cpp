/*
 * Loads the PulseAudio client library at run time and fills one function pointer per symbol, so
 * that callers reach the library through this object. loadLibrary offers two file names to the
 * base class, and onLoad looks up the functions and sets mBound after the last one. If a lookup
 * throws, the library is unloaded and the exception travels on. A static object creates the shared
 * instance at process start without loading anything.
 */
#include "src/main/model-cpp/preferences/pulseaudio/PulseAudioDynamicLibrary.h"

#include "base/core/ProcessStart.h"

#include <vector>

namespace mvr::preferences {

// The language runs the initialiser of a local static exactly once, even with several threads
// arriving together, so every caller gets the same object.
PulseAudioDynamicLibrary& PulseAudioDynamicLibrary::getInstance() {
    // Never destroyed: streams of a device may still be torn down during exit.
    static PulseAudioDynamicLibrary* const instance = [] {
        auto* library = new PulseAudioDynamicLibrary;
        library->allocatedOnStack();
        return library;
    }();
    return *instance;
}

namespace {
// The holder (not loaded) is made at its start-up step, before the client properties are set.
struct HolderAtStart {
    // Called for its side effect alone; the returned reference is not needed.
    HolderAtStart() { PulseAudioDynamicLibrary::getInstance(); }
};
// Holds no data and exists only so that its constructor runs. A getInstance call made earlier
// would simply create the instance itself.
HolderAtStart const holderAtStart QUENDA_AT_PROCESS_START_AFTER(24, 2);
} // namespace

void PulseAudioDynamicLibrary::loadLibrary() {
    // Tests for a complete binding, so after a failed attempt the next call tries again.
    if (mBound)
        return;
    // The plain name is often installed only with development packages, while the one ending in
    // .so.0 comes with the runtime package. The functions bound below belong to libpulse, on which
    // libpulse-simple depends; a symbol lookup through a library handle on Linux searches its
    // dependencies too.
    std::vector<base::core::String> paths{base::core::String("libpulse-simple.so"),
                                          base::core::String("libpulse-simple.so.0")};
    load(base::core::String("PulseAudio"), paths);
}

void PulseAudioDynamicLibrary::onLoad() {
    // No function is optional: a single missing symbol fails the whole load.
    try {
        // The pointer's type comes from the field in the header, and nothing checks it against the
        // library. Field and string must match: the read and write callback setters, for example,
        // share one type, so swapping their names would still compile.
        bind(pa_mainloop_api_once, "pa_mainloop_api_once");
        bind(pa_mainloop_new, "pa_mainloop_new");
        bind(pa_mainloop_free, "pa_mainloop_free");
        bind(pa_mainloop_prepare, "pa_mainloop_prepare");
        bind(pa_mainloop_poll, "pa_mainloop_poll");
        bind(pa_mainloop_get_api, "pa_mainloop_get_api");
        bind(pa_mainloop_dispatch, "pa_mainloop_dispatch");
        bind(pa_mainloop_iterate, "pa_mainloop_iterate");
        bind(pa_mainloop_run, "pa_mainloop_run");
        bind(pa_mainloop_quit, "pa_mainloop_quit");
        bind(pa_mainloop_wakeup, "pa_mainloop_wakeup");
        bind(pa_mainloop_get_retval, "pa_mainloop_get_retval");

        // The threaded loop runs on a thread of its own, so other threads must hold its lock while
        // they use its contexts and streams. Waiting also needs the lock, which is released during
        // the wait and taken again before it returns.
        bind(pa_threaded_mainloop_new, "pa_threaded_mainloop_new");
        bind(pa_threaded_mainloop_start, "pa_threaded_mainloop_start");
        bind(pa_threaded_mainloop_stop, "pa_threaded_mainloop_stop");
        bind(pa_threaded_mainloop_free, "pa_threaded_mainloop_free");
        bind(pa_threaded_mainloop_lock, "pa_threaded_mainloop_lock");
        bind(pa_threaded_mainloop_unlock, "pa_threaded_mainloop_unlock");
        bind(pa_threaded_mainloop_get_api, "pa_threaded_mainloop_get_api");
        bind(pa_threaded_mainloop_in_thread, "pa_threaded_mainloop_in_thread");
        bind(pa_threaded_mainloop_set_name, "pa_threaded_mainloop_set_name");
        bind(pa_threaded_mainloop_wait, "pa_threaded_mainloop_wait");
        bind(pa_threaded_mainloop_signal, "pa_threaded_mainloop_signal");

        // Connecting a context only starts the attempt; the outcome arrives through the state
        // callback and is read with pa_context_get_state.
        bind(pa_context_new, "pa_context_new");
        bind(pa_context_new_with_proplist, "pa_context_new_with_proplist");
        bind(pa_context_ref, "pa_context_ref");
        bind(pa_context_unref, "pa_context_unref");
        bind(pa_context_connect, "pa_context_connect");
        bind(pa_context_disconnect, "pa_context_disconnect");
        bind(pa_context_set_state_callback, "pa_context_set_state_callback");
        bind(pa_context_get_state, "pa_context_get_state");
        bind(pa_context_errno, "pa_context_errno");

        bind(pa_stream_new, "pa_stream_new");
        bind(pa_stream_ref, "pa_stream_ref");
        bind(pa_stream_unref, "pa_stream_unref");
        bind(pa_stream_cork, "pa_stream_cork");
        bind(pa_stream_is_corked, "pa_stream_is_corked");
        // Goes with pa_stream_peek: a fragment that was peeked stays at the head of the record
        // buffer until it is dropped.
        bind(pa_stream_drop, "pa_stream_drop");
        bind(pa_stream_peek, "pa_stream_peek");
        bind(pa_stream_drain, "pa_stream_drain");
        bind(pa_stream_flush, "pa_stream_flush");
        bind(pa_stream_write, "pa_stream_write");
        bind(pa_stream_connect_record, "pa_stream_connect_record");
        bind(pa_stream_connect_playback, "pa_stream_connect_playback");
        bind(pa_stream_disconnect, "pa_stream_disconnect");
        // Asks the library for memory to fill, which is then handed back through pa_stream_write.
        bind(pa_stream_begin_write, "pa_stream_begin_write");
        bind(pa_stream_trigger, "pa_stream_trigger");
        bind(pa_stream_is_suspended, "pa_stream_is_suspended");
        bind(pa_stream_get_state, "pa_stream_get_state");
        bind(pa_stream_get_latency, "pa_stream_get_latency");
        bind(pa_stream_set_state_callback, "pa_stream_set_state_callback");
        bind(pa_stream_set_write_callback, "pa_stream_set_write_callback");
        bind(pa_stream_set_read_callback, "pa_stream_set_read_callback");
        bind(pa_stream_set_overflow_callback, "pa_stream_set_overflow_callback");
        bind(pa_stream_set_underflow_callback, "pa_stream_set_underflow_callback");
        bind(pa_stream_set_started_callback, "pa_stream_set_started_callback");
        bind(pa_stream_set_latency_update_callback, "pa_stream_set_latency_update_callback");
        bind(pa_stream_set_moved_callback, "pa_stream_set_moved_callback");
        bind(pa_stream_set_suspended_callback, "pa_stream_set_suspended_callback");
        bind(pa_stream_set_event_callback, "pa_stream_set_event_callback");
        bind(pa_stream_set_buffer_attr_callback, "pa_stream_set_buffer_attr_callback");
        bind(pa_stream_update_timing_info, "pa_stream_update_timing_info");
        bind(pa_operation_unref, "pa_operation_unref");

        // Property lists describe the client when a context is created with one; pa_proplist_sets
        // stores text, pa_proplist_set arbitrary bytes.
        bind(pa_proplist_new, "pa_proplist_new");
        bind(pa_proplist_free, "pa_proplist_free");
        bind(pa_proplist_set, "pa_proplist_set");
        bind(pa_proplist_sets, "pa_proplist_sets");

        // Turns an error number, such as the one from pa_context_errno, into readable text.
        bind(pa_strerror, "pa_strerror");
    } catch (...) {
        // Nothing of this library was handed out yet: close it, so that a later load starts over instead
        // of finding a half-bound library.
        unload();
        // Rethrown unchanged, so the caller learns which symbol was missing. Pointers assigned
        // before the failure are not reset here, so ask isBound and do not compare a pointer with
        // null.
        throw;
    }
    // Set last, so that true means every pointer above has been filled.
    mBound = true;
}

} // namespace mvr::preferences
