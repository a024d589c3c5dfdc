// The order in which the engine program builds its process-wide objects before main.
//
// Design note. Every process-wide object stays an ordinary static of the file that owns it; what orders
// them is GCC's init_priority, one band of priorities per step below. The C++ runtime constructs lower
// priorities first, whatever the link order, and registers an object's destruction as its construction
// completes, so at exit the objects go in exactly the reverse order. Within one file, objects of one step
// are built in the order they are written; a step spread over several files orders them with the offsets
// of its band (QUENDA_AT_PROCESS_START_AFTER). An object reached through an accessor (a function-local
// static) is made at its step by a static of its owner's file that calls the accessor then. Nothing here
// starts a thread or opens anything, and nothing depends on the command line or the environment; statics
// without a priority run after all of these. Only the main thread exists while they run, so nothing locks.
// Objects that their owners keep for ever on purpose (the text encodings, the standard streams, the writer
// thread, the audio library holders) are made at their step and never destroyed. A static library's file
// that nothing in a program names is not linked into it, and neither are its statics: the engine program
// names such tables itself. Objects that C++ constant-initialises (the VST 3 interface identifiers, the
// executor's task pool, the MIDI ports' use counts, compile-time constants) hold their values before the
// first step, in every program that links them, and need no destruction; they are listed at their step.
//
// The steps, in order; a step without objects in the tree yet keeps its place (and its band) for the code
// that adds them:
//   1  JSON scanner token names (base/core/JSONScanner.cpp)
//   2  base library state (base/core/): the default indentation, FilePath::ROOT, the C++ and our standard
//      streams, the start stamp, String::EMPTY, the text encodings, the file system, the boxed booleans, the
//      assertion state with its debugger flag, APPLICATION_NAME
//   3  the object streams' type identifiers (pindra/io/TypeIdentifier.cpp)
//   4  the JSON object streams' record keys (pindra/json_io/JSONStreamKeys.cpp), then the UTF-8 JSON
//      serialisation format (offset 10, pindra/json_io/JSONSerializationFormat.cpp)
//   5  model-path scanner token names (pindra/path_scanner/ModelPathScanner.cpp)
//   6  type singletons and type names, the string attribute name, the object-manager registry (after
//      StringType), the root path, the ownership names, the write-only compact format and the model-change
//      listener registry, and interleaved before BoolType the options of step 7 (pindra/core/)
//   7  serialisation options: built inside step 6, after VoidType, as their place in that order asks
//   8  the client registry (pindra/client/Client.cpp)
//   9  plug-in hosting, first part: the pipe prefix (src/main/cpp/plugin/RemotePluginHostProxy.cpp), the
//      VST 3 parameter-value free list of queue nodes (offset 1, src/main/cpp/vst3/Vst3ParameterChanges.cpp),
//      then the VST 2 and VST 3 plug-in API singletons (offsets 2, 3, src/main/cpp/vst2/, vst3/) and the
//      empty holder of the plug-in audio memory (4, src/main/cpp/plugin/); the VST 3 interface identifiers
//      are constant-initialised, so they hold their values before the first step in every program that
//      links the plug-in host
//  10  file mapping's page mask, the negated page size (src/main/cpp/io/File.cpp)
//  11  MIDI devices: the ALSA raw MIDI interface, the dummy port names with their spin mutex (offset 1),
//      the input dispatcher's spin mutex (2) (src/main/cpp/midiserver/)
//  12  the silent audio sources NULLPORT_MONO to NULLPORT_OCTA (src/main/cpp/port/AudioOutport.cpp)
//  13  media: the media queue, not started (src/main/cpp/io/MediaManager.cpp)
//  14  MIDI provider: the last device lists, semaphores and queues (offsets 0, 1), the note-input and
//      keyboard rings (2), the direct-mapping event ring (3) (src/main/cpp/midiserver/); the ports' use
//      counts are constant-initialised
//  15  shared signal-processing tables: sinc_table_default, then sinc_table_future (src/main/cpp/dsp/); the
//      half-rate filters' four-lane constant after them is a compile-time constant
//  16  enumeration values of every model module but the DSP language's cache (model-gen/; the generator
//      writes this band's priority, 1000, into each value's definition)
//  17  the dummy event outport that destinations return as their output (src/main/cpp/port/EventOutport.cpp)
//  18  the classic oscillator's tables (src/main/model-cpp/atoms/oscillator/OscillatorTables.cpp)
//  19  the window-function tables (src/main/model-cpp/atoms/fft/WindowFunctions.cpp)
//  20  the Link network layer's statics: its error categories (src/main/model-cpp/transport/LinkSession.cpp)
//  21  the root module's level floor (src/main/model-cpp/component/RootGenericModuleNode.cpp)
//  22  the "Sample writer" thread object (not started: the first writer starts it), then the writers'
//      block pool (src/main/cpp/io/SampleBackgroundWriter.cpp)
//  23  rendering's streamed-data holders (stretch/AudioRenderingSubTask.cpp); the envelopes' ramp weights
//      (src/main/cpp/dsp/SharedConstants.h) are compile-time constants
//  24  engine runtime: the current document's project directory (offset 0,
//      src/main/model-cpp/document/), the JACK and PulseAudio library holders, not loaded (1, 2,
//      src/main/model-cpp/preferences/), the PulseAudio client properties in the environment (3), the
//      plug-in manager, empty (4, src/main/cpp/plugin/), the shared-memory client holder (6, base/core/),
//      the server name (7, app/engine/); the domain converter's floor is a compile-time constant and the
//      executor's task pool (app/engine/ComponentExecutors.cpp) is constant-initialised
//  25  the DSP language: its "vorta_cache.port_kind" values (generated at this band's start, as the
//      module's "processStartStep" asks), then the project model holder (offset 1,
//      app/vorta/src/main/cpp/VortaProject.cpp)
#pragma once

// The first priority of a step's band; a band holds 50 priorities (offsets 0 to 49).
#define QUENDA_PROCESS_START_BAND(step) (200 + 50 * (step))

// Marks the definition of a static built at a step (at the start of its band).
#define QUENDA_AT_PROCESS_START(step) __attribute__((init_priority(QUENDA_PROCESS_START_BAND(step))))
// The same, `offset` (1 to 49) places after the start of the step's band.
#define QUENDA_AT_PROCESS_START_AFTER(step, offset)                                                                    \
    __attribute__((init_priority(QUENDA_PROCESS_START_BAND(step) + (offset))))

static_assert(QUENDA_PROCESS_START_BAND(1) > 100, "priorities up to 100 belong to the C++ implementation");
static_assert(QUENDA_PROCESS_START_BAND(16) == 1000, "the generator writes 1000 for every enumeration value");
static_assert(QUENDA_PROCESS_START_BAND(25) + 49 < 65535, "the default priority comes after every band");
