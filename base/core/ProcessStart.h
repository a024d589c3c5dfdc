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
//
// The steps, in order (a step without objects in the tree yet keeps its place for the code that adds them):
//   1  JSON scanner token names (base/core/JSONScanner.cpp)
//   2  base library state: the default indentation, FilePath::ROOT, the standard streams, the start stamp,
//      String::EMPTY, the text encodings, the boxed booleans, the assertion state and its debugger flag,
//      APPLICATION_NAME (base/core/)
//   3  the object streams' type identifiers (pindra/io/TypeIdentifier.cpp)
//   4  the JSON object streams' keys, then the UTF-8 JSON serialisation format (pindra/json_io/)
//   5  model-path scanner token names (pindra/path_scanner/ModelPathScanner.cpp)
//   6  type singletons and type names, the core module's names, ownership names (pindra/core/)
//   7  serialisation options (pindra/core/WriteOptions.cpp, ReadOptions.cpp)
//   8  the client registry (pindra/client/)
//   9  plug-in hosting, first part: the pipe prefix, the VST 3 parameter-value free list, the VST 3 interface
//      identifiers, the plug-in API singletons; the interface identifiers join at
//      QUENDA_AT_PROCESS_START_AFTER(9, 10) (src/main/cpp/vst3/)
//  10  file mapping's page mask
//  11  MIDI devices: the ALSA raw MIDI interface, the dummy port names (src/main/cpp/midiserver/)
//  12  the silent audio sources NULLPORT_MONO to NULLPORT_OCTA (src/main/cpp/port/)
//  13  media: the media queue (src/main/cpp/io/)
//  14  MIDI provider: last device lists, semaphores, queues, rings (src/main/cpp/midiserver/)
//  15  shared signal-processing tables: sinc_table_default, sinc_table_future (src/main/cpp/dsp/)
//  16  enumeration values of every model module (generated into model-gen/; the generator writes the
//      priority of this band, 1000, into each value's definition)
//  17  the dummy trigger port (src/main/model-cpp/routing/)
//  18  the classic oscillator's tables (src/main/model-cpp/atoms/OscillatorTables.cpp)
//  19  the window-function tables (src/main/model-cpp/atoms/WindowFunctions.cpp)
//  20  the Link network layer's statics
//  21  the root module's level floor (src/main/model-cpp/component/)
//  22  the "Sample writer" thread object (not started) and the writers' block pool (src/main/cpp/io/)
//  23  rendering's streamed-data holders (stretch/), the four-sample ramp weights of the envelopes
//  24  engine runtime: the project directory, the library holders, the PulseAudio client properties in
//      the environment, the shared-memory client holder, the server name (app/engine/, src/main/model-cpp/)
//  25  the DSP language's project model holder (app/vorta/)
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
