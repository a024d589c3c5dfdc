// The live note inputs a track can select: the computer keyboard, the on-screen keyboard, the note
// inputs of controller scripts, the omni source that merges them, and a MIDI input port used directly.
// Their notes come from the MIDI provider's rings (LiveNoteQueues), drained at the start of each chunk,
// not through the graph. Every source but the direct one lights the LED of its "note_led" with what it
// puts out; a script source's notes pass its note latch and its arpeggiator first.
//
// Threads: constructed and initialised on the "Object Manager" thread; messages and processing on the
// audio thread. The queues are fixed rings; only an outport's buffer may grow, by doubling.
#pragma once

#include "src/main/cpp/core/MidiToNoteConverter.h"
#include "src/main/cpp/core/NoteStates.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/MidiPortUse.h"
#include "src/main/model-cpp/routing/NoteStreams.h"
#include "src/main/model-cpp/routing/PartNodes.h"

#include "base/core/String.h"

#include <cstdint>
#include <vector>

namespace mvr::core {

class NoteLatchComponentNode;
class NoteLedAtomNode;

// What the keyboard, script and omni sources share: a note outport of their own, the LED that shows
// what the source puts out, and the recording latency of a live input (the total processing delay
// passed in).
class alignas(64) LiveNoteSourceNode : public NoteSourceNode {
public:
    static constexpr unsigned int OUTPORT_ROOM = 64;

    explicit LiveNoteSourceNode(EngineObject const* object);
    ~LiveNoteSourceNode() override;

    // Makes the own outport the note outport and connects the LED to it.
    void init() override;
    engine::Outport* getOutport(unsigned int index) override;
    bool isLiveInput() const override { return true; }
    int getNoteRecordingLatency(int totalProcessingDelay, int) const override { return totalProcessingDelay; }
    NoteEventBuffer& events() { return *noteBufferOf(&mOutport); }

    // Builds (or takes) the node of the source's "note_led" (none without one); object-manager thread,
    // before init.
    void buildNoteLedNode(EngineObject* led);
    NoteLedAtomNode* getNoteLedNode() const { return mNoteLed.get(); }

protected:
    // The LED reads the note outport as it stands, and chooses its process function again.
    void connectNoteLed();
    // Audio thread.
    void processNoteLed(engine::Context const* context);

    engine::EventOutport mOutport;

private:
    HeldPartNode<NoteLedAtomNode> mNoteLed;
};

class alignas(64) ComputerKeyboardSourceNode : public LiveNoteSourceNode {
public:
    using LiveNoteSourceNode::LiveNoteSourceNode;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // Moves every queued event (at most 1024) into the outport, in queue order, then lights the LED.
    void processf(engine::Context const* context);
    void afterProcess();
};

class alignas(64) OnscreenKeyboardSourceNode : public LiveNoteSourceNode {
public:
    static constexpr int EVENTS_PER_CHUNK = 128;
    using LiveNoteSourceNode::LiveNoteSourceNode;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    // At most 128 queued events, on channel 0, through the note tracker (the rest wait), then the LED.
    void processf(engine::Context const* context);

private:
    engine::NoteStates mTracker;
    bool mHasNoteOn = false;
    engine::time_fx1616 mNoteOnTime = 0;
    int mNoteOnKey = 0;
};

class alignas(64) OmniNoteSourceNode : public LiveNoteSourceNode {
public:
    static constexpr size_t MAX_BUFFERS = 1025;
    // Merged chunks up to this many events are sorted by merging; longer ones by insertion.
    static constexpr size_t SORT_ROOM = 4096;
    explicit OmniNoteSourceNode(EngineObject const* object);
    // The keyboards' and the joining script sources' buffers, in that order, merged by time.
    void processInports(engine::Context const* context, engine::EventOutport const* const* buffers, size_t count);
    // Lights the LED with the merged notes.
    void afterProcess(engine::Context const* context);

private:
    std::vector<engine::NoteEvent> mSortScratch;
};

// The arpeggiator of a script source's note chain. It keeps its settings as its model sends them and
// passes the notes of its input on; message 7 ends every note it passed on that still sounds.
class alignas(64) NoteSourceArpeggiatorNode : public ComponentNode {
public:
    enum Message : unsigned int {
        SET_ENABLED = 0,
        SET_RATE = 1,
        SET_SHUFFLE = 2,
        SET_GATE_LENGTH = 3,
        SET_MODE = 4,
        SET_USE_PRESSURE_TO_VELOCITY = 5,
        SET_OCTAVES = 6,
        RELEASE_NOTES = 7,
    };
    struct Settings {
        bool enabled = false;
        bool shuffle = true;
        double rate = 0.25;
        double gateLength = 0.5;
        int32_t mode = 1;
        bool usePressureToVelocity = true;
        int32_t octaves = 1;
    };

    NoteSourceArpeggiatorNode(EngineObject const* object, Settings const& settings);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::Outport* getOutport(unsigned int index) override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    unsigned int getNumInPorts() const override { return 1; }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int) const override { return NOTE_EVENT_PORT_TYPE; }
    engine::PortType getOutPortType(unsigned int) const override { return NOTE_EVENT_PORT_TYPE; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    void setTotalProcessingDelay(int delay) { mTotalProcessingDelay = delay; }
    int getTotalProcessingDelay() const { return mTotalProcessingDelay; }
    Settings const& getSettings() const { return mSettings; }
    engine::EventOutport* getNoteOutport() { return &mOutport; }
    engine::EventOutport const* getInput() const { return mInput; }

private:
    Settings mSettings;
    engine::EventOutport mOutport;
    engine::EventOutport const* mInput = nullptr;
    SoundingNotes mSounding;
    bool mReleaseRequested = false;
    int mTotalProcessingDelay = 0;
};

// A controller script's note input: its ring's raw MIDI, converted into the input outport, passes the
// note latch, then the arpeggiator, whose outport is the source's note outport and the LED's input. A
// missing stage is left out of the chain.
class alignas(64) ControlScriptNoteSourceNode : public LiveNoteSourceNode {
public:
    static constexpr unsigned int INPUT_ROOM = 32;
    // Model to node: 0 the include-in-all-inputs flag (bool).
    static constexpr unsigned int SET_INCLUDE_IN_ALL_INPUTS = 0;

    ControlScriptNoteSourceNode(EngineObject const* object, int32_t noteInputId, bool includeInAllInputs);
    ~ControlScriptNoteSourceNode() override;

    // Connects latch, arpeggiator and LED in that order, each configured after its connection.
    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;

    // The nodes of "note_latch" and "arpeggiator" as buildPartNode gave them (object-manager thread,
    // before init); owned: this node deletes it.
    void setNoteLatchNode(EngineObjectNode* node, bool owned);
    void setArpeggiatorNode(EngineObjectNode* node, bool owned) { mArpeggiator.reset(node, owned); }
    NoteLatchComponentNode* getNoteLatchNode() const { return mLatch.get(); }
    NoteSourceArpeggiatorNode* getArpeggiatorNode() const { return mArpeggiator.get(); }
    bool shouldBePartOfOMNI() const;
    void setTotalProcessingDelay(int delay);
    int32_t getNoteInputId() const { return mNoteInputId; }
    bool includesInAllInputs() const { return mIncludeInAllInputs; }
    engine::EventOutport* getInputOutport() { return &mInput; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    int32_t mNoteInputId;
    bool mIncludeInAllInputs;
    engine::EventOutport mInput;
    engine::MidiToNoteConverter mConverter;
    HeldPartNode<NoteLatchComponentNode> mLatch;
    HeldPartNode<NoteSourceArpeggiatorNode> mArpeggiator;
};

// A MIDI input port the engine reads itself; its note outport is set by whoever reads the port. The
// node holds one use of the input port for its whole life.
class alignas(64) DirectMidiNoteSourceNode : public NoteSourceNode {
public:
    DirectMidiNoteSourceNode(EngineObject const* object, base::core::String const& deviceName, int32_t deviceIndex);

    engine::Outport* getOutport(unsigned int index) override;
    bool isLiveInput() const override { return true; }
    void open() { mPort.open(); }
    void close() { mPort.close(); }
    bool isOpen() const { return mPort.isOpen(); }
    int32_t getDeviceIndex() const { return mPort.getIndex(); }
    base::core::String const& getDeviceName() const { return mPort.getName(); }

private:
    MidiPortUse mPort;
};

} // namespace mvr::core
