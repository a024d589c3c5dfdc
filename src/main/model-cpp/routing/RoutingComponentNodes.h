// The nodes of the routing components: the components through which audio and notes cross a device's
// boundary. A source component wraps its source selector's node (a sidechain or audio input into the
// device, a note sidechain); a destination component wraps the selectable source it feeds (a device's
// audio or MIDI output made selectable elsewhere). Each owns the node it wraps.
//
// Threads: constructed on the "Object Manager" thread; connections while the graph is wired;
// processing and messages on the audio thread. Nothing allocates after construction but note-buffer
// growth by doubling.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/routing/NoteStreams.h"

#include <cstdint>

namespace mvr::core {

class SourceSelectorNode;
class SelectableAudioSourceNode;
class SelectableNoteSourceNode;

// The port types the components report.
inline constexpr uint32_t STEREO_AUDIO_PORT_TYPE = 1;
inline constexpr uint32_t INT_EVENT_PORT_TYPE = 13;
inline constexpr uint32_t NOTE_TRIGGER_EVENT_PORT_TYPE = 14;

// The note-trigger outport (room for 32 events) that destinations answer as their output 0. Nothing
// writes it: whatever connects to a destination's output finds an outport that never carries an event,
// and the connection only orders the graph. Made at its process-start step.
extern engine::EventOutport DUMMY_TRIGGER_PORT;

class alignas(64) SourceRoutingComponentNode : public ComponentNode {
public:
    // Model to node: 0 "has_source" (bool).
    static constexpr unsigned int SET_HAS_SOURCE = 0;

    SourceRoutingComponentNode(EngineObject const* object, SourceSelectorNode* selector, bool hasSource);
    ~SourceRoutingComponentNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    bool hasSource() const { return mHasSource; }
    SourceSelectorNode* getSelector() const { return mSelector; }
    // Whether the selector's node is this node's to delete (it is unless it was built elsewhere first).
    void setOwnsSelector(bool owns) { mOwnsSelector = owns; }

protected:
    // Runs the selector when nobody else does: it has no source, its source is a live input, or it
    // belongs to no track.
    void processSelectorIfNeeded(engine::Context const* context);

private:
    SourceSelectorNode* mSelector;
    bool mHasSource;
    bool mOwnsSelector = true;
};

class alignas(64) AudioSourceRoutingComponentNode : public SourceRoutingComponentNode {
public:
    using SourceRoutingComponentNode::SourceRoutingComponentNode;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getOutPortType(unsigned int) const override { return STEREO_AUDIO_PORT_TYPE; }

    // Audio thread.
    void processf(engine::Context const* context);
    // What the proxy forwards to this chunk.
    engine::AudioOutport const* getForwarded() const { return mForwarded; }

protected:
    engine::AudioOutport const* mFallback = nullptr;

private:
    engine::ProxyAudioOutport mOutput{&engine::NULLPORT_STEREO};
    engine::AudioOutport const* mForwarded = &engine::NULLPORT_STEREO;
};

class alignas(64) AudioInputSourceRoutingComponentNode : public AudioSourceRoutingComponentNode {
public:
    using AudioSourceRoutingComponentNode::AudioSourceRoutingComponentNode;
    unsigned int getNumInPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int) const override { return NOTE_TRIGGER_EVENT_PORT_TYPE; }
    // The trigger inport only orders the graph; its connection is not used.
    void connectInport(unsigned int, engine::Outport const*) override {}
};

class alignas(64) SidechainAudioSourceRoutingComponentNode : public AudioSourceRoutingComponentNode {
public:
    using AudioSourceRoutingComponentNode::AudioSourceRoutingComponentNode;
    unsigned int getNumInPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int) const override { return STEREO_AUDIO_PORT_TYPE; }
    // The connected outport is what the component forwards while no source is selected.
    void connectInport(unsigned int, engine::Outport const* outport) override;
};

class alignas(64) NoteSourceRoutingComponentNode : public SourceRoutingComponentNode {
public:
    static constexpr unsigned int OUTPUT_ROOM = 32;

    NoteSourceRoutingComponentNode(EngineObject const* object, SourceSelectorNode* selector, bool hasSource);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    unsigned int getNumInPorts() const override { return 1; }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int) const override { return NOTE_EVENT_PORT_TYPE; }
    engine::PortType getOutPortType(unsigned int) const override { return NOTE_EVENT_PORT_TYPE; }

    // Audio thread.
    void processf(engine::Context const* context);
    // The buffer the component forwards this chunk: the selector's delay-compensated notes when it offers
    // some, else the inport's.
    engine::EventOutport const* getEventBufferToMerge(int index) const;
    engine::EventOutport const* getSourceSelecterBuffer() const;
    int getBufferCountToMerge() const;
    SoundingNotes const& getSoundingNotes() const { return mSounding; }

private:
    engine::EventOutport mOutput;
    engine::EventOutport const* mInport = nullptr;
    SoundingNotes mSounding;
    bool mRelease = false;
};

class alignas(64) DestinationRoutingComponentNode : public ComponentNode {
public:
    DestinationRoutingComponentNode(EngineObject const* object, EngineObjectNode* pulled);
    ~DestinationRoutingComponentNode() override;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;
    void startProcessing() override;
    void stopProcessing() override;
    EngineObjectNode* getPulledNode() const { return mPulled; }
    void setOwnsPulledNode(bool owns) { mOwnsPulled = owns; }

    // Audio thread: runs the pulled node.
    virtual void processf(engine::Context const* context);

private:
    EngineObjectNode* mPulled;
    bool mOwnsPulled = true;
};

class alignas(64) AudioDestinationRoutingComponentNode : public DestinationRoutingComponentNode {
public:
    using DestinationRoutingComponentNode::DestinationRoutingComponentNode;
    unsigned int getNumInPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int) const override { return STEREO_AUDIO_PORT_TYPE; }
    // The pulled selectable source represents the device's signal from now on.
    void connectInport(unsigned int index, engine::Outport const* outport) override;
};

class alignas(64) AudioOutDestinationRoutingComponentNode : public AudioDestinationRoutingComponentNode {
public:
    using AudioDestinationRoutingComponentNode::AudioDestinationRoutingComponentNode;
};

class alignas(64) NoteDestinationRoutingComponentNode : public DestinationRoutingComponentNode {
public:
    using DestinationRoutingComponentNode::DestinationRoutingComponentNode;

    unsigned int getNumInPorts() const override { return 2; }
    engine::PortType getInPortType(unsigned int index) const override;
    // 0: the notes the pulled source offers; 1: integer events that set its MIDI channel. Any other
    // index stops the engine.
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    void processf(engine::Context const* context) override;
    engine::EventOutport const* getChannelInport() const { return mChannel; }

private:
    engine::EventOutport const* mChannel = nullptr;
};

class alignas(64) NoteOutDestinationRoutingComponentNode : public NoteDestinationRoutingComponentNode {
public:
    using NoteDestinationRoutingComponentNode::NoteDestinationRoutingComponentNode;
};

} // namespace mvr::core
