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

#include <array>
#include <cstdint>
#include <random>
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

// The arpeggiator of a script source's note chain. The held notes (at most MAX_HELD) are ordered by
// the mode, spread over extra octaves and played one step at a time on a beat-time grid, each step
// sounding for the gate length of the step; while disabled, outport 0 is the input itself. The grid
// follows the delayed transport position (the node's own clock while the transport is stopped), so that
// the steps line up with what is heard.
//
// Built on the object-manager thread; audio thread afterwards. The outport is sized when the input is
// connected for a chunk's worst case; nothing else here allocates.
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
    // The ordinals of "note_source_arpeggiator_mode".
    enum Mode : int32_t {
        ALL = 0,
        UP = 1,
        UP_DOWN = 2,
        UP_THEN_DOWN = 3,
        DOWN = 4,
        DOWN_UP = 5,
        DOWN_THEN_UP = 6,
        FLOW = 7,
        RANDOM = 8,
        CONVERGE_UP = 9,
        CONVERGE_DOWN = 10,
        DIVERGE_UP = 11,
        DIVERGE_DOWN = 12,
        THUMB_UP = 13,
        THUMB_DOWN = 14,
        PINKY_UP = 15,
        PINKY_DOWN = 16,
        MODE_COUNT = 17,
    };
    static constexpr unsigned int MAX_HELD = 32;
    // The settings as the model sent them; the node works with them held to what it can play.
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
    // Outport 0: the arpeggiator's own events while enabled or draining, else the input's.
    engine::EventOutport* getNoteOutport() { return &mOutputProxy; }
    engine::EventOutport const* getInput() const { return mInputOutport; }
    engine::EventOutport const* getProxyOutportTarget() const { return mProxyTarget; }
    engine::EventOutport* getOwnOutport() { return &mOwnOutport; }
    unsigned int getHeldCount() const { return mHeld; }
    int32_t getMode() const { return mMode; }

    // The step index's period in a mode for n virtual notes (0: the index stays 0).
    static int32_t stepPeriod(int32_t mode, int32_t n);
    // The virtual note a mode plays at step index i of n virtual notes (not for "all" and "random").
    static int32_t virtualNoteIndex(int32_t mode, int32_t i, int32_t n);
    static bool isSorted(int32_t mode) { return mode != ALL && mode != FLOW; }
    // A key raised by octaves; above 127 it is folded into the top octave.
    static int32_t computeKeyWithOctave(int32_t key, int32_t octaves);

private:
    struct HeldNote {
        uint8_t channel = 0;
        uint8_t key = 0;
        bool playing = false;
        uint8_t playingKey = SILENT;
        float velocity = 0;
    };
    static constexpr uint8_t SILENT = 0xFF;

    engine::EventOutport const* computeProxyOutport() const;
    void updateProxyOutport();
    void setRate(double quarterNotes);
    void setOctaves(int32_t octaves);
    void updateNoteLength();
    int32_t virtualNoteCount() const;
    void addNote(engine::NoteEvent const& event);
    void removeNote(engine::NoteEvent const& event);
    void removeAllNotes(engine::time_fx1616 time);
    void sortNotes();
    void setNoteIndex(int32_t index);
    void setNextNoteIndex() { setNoteIndex(mStepIndex + 1); }
    int32_t calculateVirtualNoteIndex();
    void startNote(int32_t virtualNote, engine::time_fx1616 time);
    // A note-on for the entry at key; the entry then sounds at that key.
    void playNote(HeldNote& note, int32_t key, engine::time_fx1616 time);
    void endNote(HeldNote& note, engine::time_fx1616 time);
    void startAllNotes(engine::time_fx1616 time);
    void endAllNotes(engine::time_fx1616 time);
    void playNextStep(engine::time_fx1616 time);
    engine::BeatTime shuffle(engine::Context const* context, engine::BeatTime beat) const;
    void updateNoteFromPressure(engine::NoteEvent& event);
    void takeInputEvent(engine::NoteEvent const& event, engine::BeatTime f, engine::BeatTime g);
    void processDisabled();
    void write(engine::NoteEvent const& event);

    Settings mSettings;
    bool mEnabled = false;
    bool mDraining = false;
    bool mShuffle = true;
    bool mUsePressureToVelocity = true;
    bool mReleaseRequested = false;
    bool mModeChangePending = false;
    bool mOutOfOrder = false;
    engine::BeatTime mRate = 1;
    double mGateLength = 0.5;
    engine::BeatTime mNoteLength = 0;
    int32_t mMode = UP;
    int32_t mPendingMode = UP;
    int32_t mOctaves = 0;
    int32_t mStepIndex = 0;
    engine::EventOutport mOwnOutport;
    engine::ProxyEventOutport mOutputProxy;
    engine::EventOutport const* mProxyTarget = nullptr;
    engine::EventOutport const* mInputOutport = nullptr;
    engine::BeatTime mFreePosition = 0;
    engine::BeatTime mNextStepTime = 0;
    engine::BeatTime mNoteOffTime = 0;
    uint8_t mHeld = 0;
    std::array<HeldNote, MAX_HELD> mHeldNotes{};
    // Mode "random"; a generator of the node's own, which takes no lock.
    std::minstd_rand mRandom;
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
