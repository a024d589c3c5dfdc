// What every value node shares: the automation flags (manual override, track automation, automation being
// written, automation allowed), the automation alignment delay and the shared-memory location of the
// displayed value, with the messages of the value atoms that set them. The typed nodes (decimal, indexed,
// boolean, time signature) hold the value and publish it to the processors that read it.
//
// Built on the object-manager thread from its atom; audio thread afterwards. Nothing here allocates.
#pragma once

#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"
#include "src/main/model-cpp/hardware/HardwareControlledParameter.h"

#include <cstdint>

namespace mvr::core {

class AutomationLaneSequencerChainBase;
class DeviceModulationMappingNode;
class TrackRecorderNode;
class ValueAtom;

class ValueAtomNode : public AbstractAtomNode {
public:
    // Bits of the flag byte.
    static constexpr uint8_t MANUAL_OVERRIDE = 0x01;
    static constexpr uint8_t HAS_TRACK_AUTOMATION = 0x02;
    static constexpr uint8_t WRITING_AUTOMATION = 0x04;
    static constexpr uint8_t HAS_MODULATION = 0x08;
    static constexpr uint8_t HAS_POLYPHONIC_MODULATION = 0x10;
    static constexpr uint8_t FIRST_BLOCK_PENDING = 0x20;
    static constexpr uint8_t PLAYING_CLIP_AUTOMATION = 0x40;
    static constexpr uint8_t AUTOMATION_ALLOWED = 0x80;
    // From the embedded shared-memory helper: bool observed.
    static constexpr unsigned int OBSERVED_CHANGED = 18;

    // `atom` may be null (a node built in place with no model atom behind it).
    explicit ValueAtomNode(ValueAtom const* atom);
    ~ValueAtomNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void startProcessing() override;
    void stopProcessing() override;
    // Takes the nodes of the atom's modulation mappings as the children of container 0, in list order
    // (created where a mapping has none yet).
    void afterInit() override;

    // Container 0 only: the modulation mappings' nodes, owned by their mappings. Audio thread once the
    // node is attached. Other child types are ignored.
    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void clearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override;
    SharedNodeChildContainer<DeviceModulationMappingNode> const& getModulationChildren() const { return mModulations; }
    bool hasModulation() const { return (mFlags & HAS_MODULATION) != 0; }
    bool hasPolyphonicModulation() const { return (mFlags & HAS_POLYPHONIC_MODULATION) != 0; }
    // Bits 3 and 4 from the modulation children; a mapping whose "is_polyphonic" changed calls it too.
    // Audio thread.
    void invalidateHasPolyphonicModulation();
    // A mapping is any one node's child once: it forgets this node when the node leaves the tree.
    void beforeDeletion() override;
    // Whether the voice processors run in this node's chunk: a polyphonic mapping and more than one voice.
    // With one voice the polyphonic mappings are added to the output like the others.
    bool runsVoiceProcessors() const {
        return hasPolyphonicModulation() && getNumVoices() > 1 && !getProcessors().empty();
    }

    bool getManualOverride() const { return (mFlags & MANUAL_OVERRIDE) != 0; }
    // Only when automation is allowed: stores the state, reports it and forgets the cached value.
    void setManualOverride(bool on);
    void restoreAutomationControl() { setManualOverride(false); }
    bool hasTrackAutomation() const { return (mFlags & HAS_TRACK_AUTOMATION) != 0; }
    bool isAutomationAllowed() const { return (mFlags & AUTOMATION_ALLOWED) != 0; }
    bool isWritingAutomation() const { return (mFlags & WRITING_AUTOMATION) != 0; }
    void setWritingAutomation(bool on) { setFlag(WRITING_AUTOMATION, on); }
    void setIsPlayingClipLauncherAutomation(bool on);
    bool isPlayingClipLauncherAutomation() const { return (mFlags & PLAYING_CLIP_AUTOMATION) != 0; }
    int32_t getAutomationDelay() const { return mAlignmentDelay; }
    uint8_t getFlags() const { return mFlags; }
    // Automation playback. A chain that plays this node's value type, null for a type that cannot be
    // automated; the caller owns it. Object-manager thread.
    virtual AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const { return nullptr; }
    // The chain whose stream drives the value (borrowed; its lane owns it). Audio thread.
    void attachSequencerChain(AutomationLaneSequencerChainBase* chain);
    // Forgets the chain when it is the attached one.
    void detachSequencerChain(AutomationLaneSequencerChainBase const* chain) {
        if (mSequencerChain == chain)
            mSequencerChain = nullptr;
    }
    AutomationLaneSequencerChainBase* getSequencerChain() const { return mSequencerChain; }

    // Between startProcessing and stopProcessing.
    bool isProcessing() const { return mProcessing; }

    // The recorder of the parameter's track, which records the value's automation (borrowed; set by the
    // track node); null outside a track.
    void setTrackRecorderNode(TrackRecorderNode* recorder) { mTrackRecorder = recorder; }
    TrackRecorderNode* getTrackRecorderNode() const { return mTrackRecorder; }
    // Whether the track's recorder is recording a clip (from its input or into a launcher slot); false
    // without a recorder.
    bool isTrackCurrentlyRecordingClip() const;
    // The model atom behind the node, or null.
    ValueAtom* getValueAtom() const;

    // The record of the displayed value, when `bytes` fit there; else null.
    void* getSharedMemoryValueLocation(uint64_t bytes) const { return mHelper ? mHelper->getAddress(bytes) : nullptr; }
    // Whether the application displays the value (the helper's observed flag).
    bool isObserved() const { return mHelper && mHelper->isObserved(); }

    // A node whose output nothing can change switches itself off (its parent then skips it) until one
    // of the changes that can move it wakes it. Audio thread.
    bool isSleeping() const { return isDisabled(); }
    void wakeFromSleep();
    void goToSleep();
    // Values set by the engine's own playback (preset changes, the inport) are not recorded when true.
    virtual bool isValueRecordingSuppressed() const { return false; }
    // Adds amount × source signal of every mapping to the mono buffer `sum` over `frames`; false when no
    // mapping had a mono source to add. Audio thread.
    // With a context the mappings' relative delays apply; with `skipPolyphonic` the polyphonic mappings are
    // left out (the voice processors add those).
    bool addModulationTo(engine::AudioBuffer& sum, unsigned frames, engine::Context const* context = nullptr,
                         bool skipPolyphonic = false) const;
    // A stepped value's modulation of the chunk, summed into `sum` with the mappings' relative delays:
    // `emit(time, m)` once at time 0 when the sum is constant, else once per sample at its time. The
    // polyphonic mappings are left out when `skipPolyphonic` (the voice processors add those). Audio thread.
    template <typename Emit>
    void forEachModulationStep(engine::AudioBuffer& sum, unsigned frames, engine::Context const* context,
                               bool skipPolyphonic, Emit const& emit) const;
    // A stepped value's readout: the output as an int32 in the helper's record (nothing without a helper).
    void writeReadoutWord(int32_t word) const;
    // The end of a stepped value node's chunk: the output as an int32 into the readout, the first block
    // done, and sleep when nothing (modulation, a chain, a new event) can move the output. Audio thread.
    void endSteppedChunk(int32_t output, bool modulated, bool wroteEvents);

protected:
    // Forget the value last reported to the model.
    virtual void clearCachedValue() {}
    // The typed node's automation delay has changed.
    virtual void onAutomationDelayChanged() {}
    void setFlag(uint8_t flag, bool on) { mFlags = on ? uint8_t(mFlags | flag) : uint8_t(mFlags & ~flag); }
    // A pending automation change of the given type for the track's recorder, when there is one; the
    // values normalised 0..1.
    void reportToRecorder(uint8_t type, double newValue = 0.0, double previousValue = 0.0);
    // Called when the observed flag changed; nothing by default.
    virtual void invalidateSleep() {}

    // A one-voice node with a polyphonic mapping is marked as forced polyphonic (`polyphonic` false); the
    // process function is chosen again and a sleeping node wakes. The typed nodes' onSetIsPolyphonic.
    void applyPolyphony(bool polyphonic);

private:
    // A mapping that leaves this node no longer reports its polyphony here.
    void forgetTarget(DeviceModulationMappingNode* mapping);

    uint8_t mFlags = FIRST_BLOCK_PENDING;
    int32_t mAlignmentDelay = 0;
    bool mProcessing = false;
    // The node of the atom's helper (EngineSharedMemoryHelperNode::holdNodeOf).
    HeldPartNode<EngineSharedMemoryHelperNode> mHelper;
    AutomationLaneSequencerChainBase* mSequencerChain = nullptr;
    TrackRecorderNode* mTrackRecorder = nullptr;
    mutable SharedNodeChildContainer<DeviceModulationMappingNode> mModulations;
};

template <typename Emit>
void ValueAtomNode::forEachModulationStep(engine::AudioBuffer& sum, unsigned frames, engine::Context const* context,
                                          bool skipPolyphonic, Emit const& emit) const {
    sum.clear();
    addModulationTo(sum, frames, context, skipPolyphonic);
    if (sum.isCompressed()) {
        emit(0, sum.data()[0]);
        return;
    }
    float const* values = sum.data();
    for (unsigned i = 0; i < frames; ++i)
        emit(int32_t(i << 8), values[i]);
}

// A value node that hardware controls can move (decimal, indexed and boolean; a time signature is never
// set from a controller). The typed node gives the normalized value and the controller's set; stepped
// nodes also the steps.
class ControlledValueAtomNode : public ValueAtomNode, public HardwareControlledParameter {
public:
    using ValueAtomNode::ValueAtomNode;

    bool isSteppedForController() const override { return false; }
    // Only a stepped node is adjusted in steps: stops the process.
    void adjustByStepsFromController(int steps, double min, double max, HardwareControlNode* control) override;
    void beginTouchByController(HardwareControlNode* control) override;
    void endTouchByController(HardwareControlNode* control) override;
    // Mappings still bound to the node move nothing once it leaves the tree.
    void beforeDeletion() override;

protected:
    // Message 1: the value a controller set (slot 1 its node, which may be null), for the model to store
    // and pass on.
    void reportControllerValue(engine::Arguments* value, HardwareControlNode* control);
};

} // namespace mvr::core
