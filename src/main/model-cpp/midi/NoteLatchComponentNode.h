// The node of the note latch: it sits between a note outport (its inport 0) and the consumers of its
// outport 0 and keeps notes sounding after their keys are released, by one of three rules:
// - chord (0): a note-on while no chord is open ends every latched note and opens a chord; the notes
//   played while the chord's first key is held join it; releasing that key closes the chord, whose notes
//   stay latched;
// - toggle (1): a note-on latches a note that is not latched and ends one that is;
// - velocity (2): a note-on whose velocity, scaled to 0 to 127, reaches the threshold latches the note,
//   a softer one ends it.
// Key releases never pass while latching. Mono keeps at most one note latched. A release request, a
// transport stop and disabling end every latched note; while disabled with nothing latched, outport 0
// is the input itself.
//
// At most MAX_LATCHED notes are latched, in a fixed array; a note-on beyond them is dropped. The number
// of latched notes goes, whenever a chunk changes it, as an int32 into the shared-memory record of the
// component's "engine_analysis_helper", whose node this node builds and owns.
//
// Built on the object-manager thread; audio thread afterwards. Nothing here allocates after
// construction; the outport is sized for a chunk's worst case when the input is connected.
#pragma once

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/routing/NoteStreams.h"

#include <array>
#include <cstdint>
#include <memory>

namespace mvr::core {

class EngineSharedMemoryHelperNode;
class NoteLatchComponent;

class alignas(64) NoteLatchComponentNode : public ComponentNode {
public:
    // Model to node.
    enum Message : unsigned int {
        SET_ENABLED = 0,            // bool
        SET_MODE = 1,               // int32 ordinal of "note_latch_mode"
        SET_IS_MONO = 2,            // bool
        SET_VELOCITY_THRESHOLD = 3, // int32
        RELEASE_NOTES = 4,          // none
    };
    enum Mode : int32_t { CHORD = 0, TOGGLE = 1, VELOCITY = 2 };
    static constexpr unsigned int MAX_LATCHED = 32;

    // Takes the component's settings and builds its helper's node; a null component gives the defaults
    // ("chord", threshold 64, disabled, not mono) and no readout.
    explicit NoteLatchComponentNode(NoteLatchComponent const* component);
    ~NoteLatchComponentNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    unsigned int getNumInPorts() const override { return 1; }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int port) const override {
        return port == 0 ? NOTE_EVENT_PORT_TYPE : NO_PORT_TYPE;
    }
    engine::PortType getOutPortType(unsigned int port) const override {
        return port == 0 ? NOTE_EVENT_PORT_TYPE : NO_PORT_TYPE;
    }
    engine::Outport* getOutport(unsigned int port) override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    bool isEnabled() const { return mEnabled; }
    int32_t getMode() const { return mMode; }
    int32_t getVelocityThreshold() const { return mVelocityThreshold; }
    bool isMono() const { return mIsMono; }
    unsigned int getLatchedCount() const { return mLatchedCount; }
    bool isLatched(int channel, int key) const { return find(uint8_t(channel), uint8_t(key)) >= 0; }
    EngineSharedMemoryHelperNode* getAnalysisNode() const { return mAnalysisNode.get(); }
    // Where outport 0 leads now: the latch's own events or the input's.
    engine::EventOutport const* getProxyOutportTarget() const { return mProxyTarget; }
    engine::EventOutport* getOwnOutport() { return &mOwnOutport; }

private:
    struct Entry {
        uint8_t channel = 0;
        uint8_t key = 0;
    };

    engine::EventOutport const* computeProxyOutportTarget() const;
    void updateProxyOutport();
    int find(uint8_t channel, uint8_t key) const;
    void writeNoteOff(engine::time_fx1616 time, Entry entry);
    void latchNote(engine::NoteEvent const& event);
    void releaseNote(engine::NoteEvent const& event);
    void releaseNotes(engine::time_fx1616 time);
    void processChord(engine::NoteEvent const& event);
    void processToggle(engine::NoteEvent const& event);
    void processVelocity(engine::NoteEvent const& event);
    void processEvent(engine::NoteEvent const& event);
    void updateShm();

    bool mEnabled = false;
    int32_t mMode = CHORD;
    int32_t mVelocityThreshold = 64;
    bool mIsMono = false;
    std::unique_ptr<EngineSharedMemoryHelperNode> mAnalysisNode;
    engine::EventOutport mOwnOutport;
    engine::ProxyEventOutport mOutputProxy;
    engine::EventOutport const* mProxyTarget = nullptr;
    engine::EventOutport const* mInputOutport = nullptr;
    uint8_t mLatchedCount = 0;
    std::array<Entry, MAX_LATCHED> mLatched{};
    uint8_t mChordRootKey = 0;
    uint8_t mChordRootChannel = 0;
    bool mChordOpen = false;
    bool mReleaseRequested = false;
    bool mWasPlaying = false;
};

} // namespace mvr::core
