// The node of a nested device chain: runs the chain's device chain node (built in place for the model's
// "device_chain") and then its mixer, and shows the result on two proxy outports (0 audio, 1 notes) that
// the containing node reads. When the chain is switched off or has nothing to process, the proxies lead
// back to the chain's own inputs: it passes its input through and drops out of processing. It carries the
// note settings containers route by (filter and override channel, play note, a dedicated note input that
// a container fills with the notes meant for this chain).
//
// Built on the object-manager thread; messages, connections and processing on the audio thread.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>
#include <memory>

namespace mvr::core {

class DeviceChainNode;
class MixerModuleNode;
class NestedDeviceChain;

class alignas(64) NestedDeviceChainNode : public ComponentNode {
public:
    static constexpr uint32_t CONTAINER_BUFFER_FRAMES = 1024;
    // Records the dedicated note input holds; made with the node, never grown on the audio thread.
    static constexpr int DEDICATED_NOTE_CAPACITY = 256;

    // The ports of chains and of the nodes that contain them, in and out alike: 0 stereo audio (1),
    // 1 notes (12), any other none (29).
    static engine::PortType portTypeOf(unsigned int index);

    explicit NestedDeviceChainNode(NestedDeviceChain const* chain);
    ~NestedDeviceChainNode() override;

    void init() override;
    void afterInit() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::Outport* getOutport(unsigned int index) override;
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    unsigned int getNumInPorts() const override { return 2; }
    unsigned int getNumOutPorts() const override { return 2; }
    engine::PortType getInPortType(unsigned int index) const override { return portTypeOf(index); }
    engine::PortType getOutPortType(unsigned int index) const override { return getInPortType(index); }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processFuncChanged(engine::ProcessableAndProcessFunc& function) override;
    void childProcessableWasInvalidated(engine::Processable* child) override;
    void startProcessing() override;
    void stopProcessing() override;
    void clearBuffers() override;

    // Object-manager thread when it makes the input (message 1 arrives between chunks).
    void setHasDedicatedNoteInput(bool dedicated);
    // The dedicated note input's buffer, or null without one.
    engine::EventBuffer<engine::NoteEvent>* filteredNotes() const;
    bool shouldPlayForChannel(int32_t channel) const {
        return mFilterNoteChannel == -1 || mFilterNoteChannel == channel;
    }
    int32_t getFilterNoteChannel() const { return mFilterNoteChannel; }
    int32_t getOverrideNoteChannel() const { return mOverrideNoteChannel; }
    int32_t getPlayNote() const { return mPlayNote; }
    bool isForDrums() const { return mIsForDrums; }
    bool isActive() const { return mActive; }
    DeviceChainNode* getDeviceChain() const { return mDeviceChain; }
    MixerModuleNode* getMixer() const { return mMixer; }
    engine::AudioOutport* getAudioBufferPortForContainer() const { return mContainerBuffer.get(); }
    bool shouldBypass() const;
    // The input relevance the container found for this chain in this block.
    void setDeviceInputHasRelevantData(bool audio, bool notes);
    bool isAudioInputRelevant() const { return mAudioInputRelevant; }
    bool isNoteInputRelevant() const { return mNoteInputRelevant; }

    void updateProxyOutports();
    void updateConnections();
    // The chain has work again: the device holding its container wakes, and the outports follow.
    void wakeUpParentDevice();

    // Audio thread.
    void processf(engine::Context const* context);

private:
    bool deviceChainRuns() const;

    DeviceChainNode* mDeviceChain = nullptr; // built in place, owned
    MixerModuleNode* mMixer = nullptr;       // owned
    std::unique_ptr<engine::EventOutport> mDedicatedNoteInput;
    std::unique_ptr<engine::EventOutport> mSpareNoteInput;
    std::unique_ptr<engine::AudioOutport> mContainerBuffer;
    engine::ProxyAudioOutport mAudioOut;
    engine::ProxyEventOutport mNotesOut;
    engine::AudioOutport const* mAudioInput = &engine::NULLPORT_STEREO;
    engine::EventOutport const* mNoteInput = engine::EventOutport::getDummyOutport();
    bool mIsForDrums = false;
    bool mHasDedicatedNoteInput = false;
    bool mAudioInputRelevant = false;
    bool mNoteInputRelevant = false;
    bool mActive = true;
    bool mMixerStarted = false;
    int32_t mPlayNote = 60;
    int32_t mFilterNoteChannel = -1;
    int32_t mOverrideNoteChannel = 0;
};

} // namespace mvr::core
