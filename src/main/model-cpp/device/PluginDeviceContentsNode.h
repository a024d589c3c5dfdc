// The node of a plug-in device's contents: once per chunk it feeds the hosted plug-in through its audio
// context (the parameters' automation events, the device's audio input and sidechain, the incoming notes
// as MIDI, the transport record), runs it, fades its output in and out over 20 ms, turns its note output
// back into note events, sends its output through the output effect chain and lets it sleep after two
// seconds of silence. A plug-in with extra output pairs plays them through the output chains, whose sum
// is then its output; the sidechain channels carry what the sidechain component routes in. It also
// carries the node half of the restart (message 11, answered with 12) and unload (13, answered with 14)
// handshakes.
//
// Built on the object-manager thread; audio thread afterwards (or a worker of the "audio" pool, whose
// slot of the shared audio memory getEngineThreadId names). Sleeping is the disabled flag: a sleeping
// node has no process function, and the device node reads silence from it. Nothing here allocates while
// processing: the child process functions, the pending value lists and the note outport have fixed room.
#pragma once

#include "src/main/cpp/core/MidiToNoteConverter.h"
#include "src/main/cpp/dsp/FadeComputer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNodeWithChildren.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"
#include "src/main/model-cpp/device/PluginNoteToMidiConverter.h"

#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginHostProxy.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace mvr::core {

class NestedDeviceChainSlotNode;
class PluginDeviceContents;
class PluginMultioutDeviceChainContainerNode;
class PluginRootGenericModuleNode;

class alignas(64) PluginDeviceContentsNode : public ComponentNodeWithChildren {
public:
    // Room reserved for the process functions of the awake parameter nodes; a plug-in with more
    // parameters grows the list once, when they are first awake together.
    static constexpr size_t RESERVED_CHILD_FUNCTIONS = 256;
    // Value lists worked off per chunk; further ones wait for the next chunk.
    static constexpr size_t PENDING_LISTS_PER_CHUNK = 10;
    static constexpr size_t PENDING_LIST_ROOM = 32;
    // The note events one chunk's output records make, bounded so that the note outport, made with room
    // for all of them, never grows on the audio thread: a note record makes at most two (the end of the
    // key's held note and the new start); a pressure record at most one update per channel holding its key
    // and the ramp ends due before it, at most one pending per key; the chunk's end adds those due then.
    static constexpr int MOST_EVENTS_OF_A_NOTE = 2;
    static constexpr int MOST_RAMP_ENDS_AT_THE_END = 128;
    static constexpr int MOST_EVENTS_OF_A_PRESSURE = 16 + MOST_RAMP_ENDS_AT_THE_END;
    // Every note start and end the slot's 256 output records can make, and room for their pressures.
    static constexpr unsigned int NOTE_OUTPORT_CAPACITY = 1024;
    static_assert(NOTE_OUTPORT_CAPACITY >= unsigned(MOST_EVENTS_OF_A_NOTE * PluginAudioThreadContext::MAX_EVENTS +
                                                    MOST_EVENTS_OF_A_PRESSURE + MOST_RAMP_ENDS_AT_THE_END));
    // A peak below this (2^-23) counts as silence.
    static constexpr float SILENCE_PEAK = 1.1920929e-7f;
    // Values of one parameter closer than this to its last queued value are not queued again.
    static constexpr float AUTOMATION_EPSILON = 1e-6f;

    explicit PluginDeviceContentsNode(PluginDeviceContents const* contents);
    // Object-manager thread.
    ~PluginDeviceContentsNode() override;

    void init() override;
    void afterInit() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    NodeChildContainerBase* getChildContainer(unsigned int childType) const override;
    void doAddChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doRemoveChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void doClearChildNodes(unsigned int childType) override;
    // 0 the plug-in's audio, 1 its notes as note events, both after the output effect chain (or as the
    // plug-in gave them while the contents have no output effect chain or it holds no chain).
    engine::Outport* getOutport(unsigned int index) override;
    // 0 the device's audio input, 1 its note input; other indices are a programming error.
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    unsigned int getNumInPorts() const override { return 2; }
    unsigned int getNumOutPorts() const override { return 2; }

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void childProcessableWasInvalidated(engine::Processable* child) override;
    void setInputHasRelevantData(int input, bool hasData) override;
    void setDeviceInputHasRelevantData(bool audio, bool notes);
    void checkIfSleepModeShouldBeUpdated();
    void startProcessing() override;
    void stopProcessing() override;

    // Appends one automation event for the plug-in: coalesced per parameter and offset (Audio thread).
    void sendParameterValueToPlugin(unsigned offset, int parameterIndex, float value, bool knownToPlugin);
    void processf(engine::Context const* context);

    // 0 on the engine's main audio thread or without a worker pool, else the calling worker's index.
    static int getEngineThreadId();

    bool getSupportsMpe() const { return mSupportsMpe; }
    bool getForceMpe() const { return mForceMpe; }
    bool getSupportsNoteExpressions() const { return mSupportsNoteExpressions; }
    int32_t getMpePitchBendRange() const { return mMpePitchBendRange; }
    int32_t getTransportTimeAlignmentDelay() const { return mTransportTimeAlignmentDelay; }
    int32_t getAutoSuspend() const { return mAutoSuspend; }
    EngineObjectNode* getMidiNoteDestinationNode() const { return mMidiNoteDestination; }
    // What the plug-in's audio goes through (messages 0 and 3); null when there is none.
    ::PluginHostProxy* getHostProxy() const { return mHostProxy.get(); }
    PluginAudioContext* getAudioContext() const { return mAudioContext.get(); }
    bool hasNoteOutput() const { return mHasNoteOutput; }
    // The first two channels of the first and the second (sidechain) audio input bus; -1 where missing.
    int32_t getMainInputChannel(int i) const { return mMainInput[i]; }
    int32_t getSidechainInputChannel(int i) const { return mSidechainInput[i]; }
    // The newest value list waiting for a chunk (message 15); null when none waits.
    std::vector<std::pair<int32_t, float>> const* getNotAutomatableValues() const {
        return mPendingCount > 0 ? mPending[(mPendingFirst + mPendingCount - 1) % PENDING_LIST_ROOM] : nullptr;
    }
    size_t getPendingValueListCount() const { return mPendingCount; }
    // The request id of the last unload; -1 when none came.
    int32_t getUnloadRequestId() const { return mUnloadRequestId; }
    NodeChildContainer<EngineObjectNode> const& getParameters() const { return mParameters; }
    // Whether the plug-in device is active, handed over by the device's node when its activity changes.
    bool isDeviceActive() const { return mDeviceActive; }
    void setDeviceActive(bool active) { mDeviceActive = active; }
    bool isPluginStarted() const { return mStarted; }
    bool hasHostDied() const { return mHostDied; }
    bool isAsleep() const { return isDisabled(); }
    bool isRestartRequested() const { return mRestartRequested; }
    bool isWindowOpen() const { return mWindowOpen; }
    int64_t getSilenceCounter() const { return mSilenceCounter; }
    engine::FadeComputer const& getFade() const { return mFade; }
    PluginNoteToMidiConverter& getNoteToMidiConverter() { return mNoteToMidi; }
    // The node of the contents' root module (their patch), processed first in every chunk; null without one.
    PluginRootGenericModuleNode* getRootModuleNode() const { return mRootModule; }
    // The nodes of the output effect chain slot, the output chains and the sidechain component; null
    // where the contents have none.
    NestedDeviceChainSlotNode* getOutputEffectChainSlot() const { return mOutputFxSlot; }
    PluginMultioutDeviceChainContainerNode* getOutputChainsNode() const { return mOutputChains; }
    EngineObjectNode* getSidechainNode() const { return mSidechain; }
    // The plug-in's own outports, before the output effect chain.
    engine::AudioOutport* getPluginAudioOutport() { return &mAudioOut; }
    engine::EventOutport* getPluginNoteOutport() { return &mNoteOut; }

    // Clears the sleep flag and chooses the process function again, telling the parent.
    void wakeUp() override;

private:
    void sleep();
    // Tells a started plug-in to stop and answers a pending restart; the output stays as it is.
    void stopPlugin();
    // Lets go of the audio context (and the host proxy) by handing the references to the contents.
    void dropAudioContext(bool alsoHostProxy = false);
    // Ends the chunk silent and asleep: no plug-in, a dead host, or a failed call into the context.
    void silenceAndSleep();
    // The host of the instance is gone: the context goes back, and the node is silent until a new one.
    void hostDied();
    void rebuildChildFunctions();
    void sendNotAutomatableParameterValues();
    void copyInputs(engine::Context const* context);
    void copySidechain(engine::Context const* context, unsigned frames);
    // The output effect chain slot's note input: the plug-in's notes when it has note output, else the
    // device's note input.
    void connectOutputEffectChainNotes();
    // Points this node's outports at the slot's while it holds a chain, else at the plug-in's own.
    void updateResultOutports();
    void processOutputEffectChain(engine::Context const* context);
    void preparePluginContext(engine::Context const* context);
    void applyFade(unsigned frames);
    void takeOutput(engine::Context const* context, unsigned frames);
    void takeNoteOutput(engine::Context const* context);
    bool shouldSuspend(int result) const;
    void requestRestart();
    void sendReadyToRestartProcessingIfNeeded();
    void sendReadyToRestart();
    void updateMpeAndNoteExpressionsSupportState();

    bool mSupportsMpe = false;
    bool mForceMpe = false;
    bool mSupportsNoteExpressions = false;
    int32_t mMpePitchBendRange = 48;
    int32_t mTransportTimeAlignmentDelay = 0;
    int32_t mAutoSuspend = 2;
    EngineObjectNode* mMidiNoteDestination = nullptr;
    int32_t mUnloadRequestId = -1;
    base::core::SmartPtr<::PluginHostProxy> mHostProxy;
    base::core::SmartPtr<PluginAudioContext> mAudioContext;
    bool mHasNoteOutput = false;
    int32_t mMainInput[2] = {-1, -1};
    int32_t mSidechainInput[2] = {-1, -1};
    // Owned until they go back to the contents (message 16); never freed on the audio thread.
    std::array<std::vector<std::pair<int32_t, float>>*, PENDING_LIST_ROOM> mPending{};
    size_t mPendingFirst = 0;
    size_t mPendingCount = 0;
    bool mDeviceActive = false;
    bool mStarted = false;
    bool mHostDied = false;
    bool mAudioInputRelevant = false;
    bool mNoteInputRelevant = false;
    bool mRestartRequested = false;
    bool mWindowOpen = false;
    bool mChildrenChanged = true;
    int64_t mSilenceCounter = 0;
    double mHeldBeatPosition = 0;
    double mHeldSeconds = 0;
    int64_t mHeldSamplePosition = 0;
    engine::FadeComputer mFade;
    engine::AudioOutport const* mAudioInput = nullptr;
    engine::EventOutport const* mNoteInput = nullptr;
    engine::AudioOutport mAudioOut;
    engine::EventOutport mNoteOut{12, NOTE_OUTPORT_CAPACITY};
    engine::MidiToNoteConverter mNoteOutputConverter;
    PluginNoteToMidiConverter mNoteToMidi;
    std::vector<engine::ProcessableAndProcessFunc> mChildFunctions;
    NodeChildContainer<EngineObjectNode> mParameters;
    PluginRootGenericModuleNode* mRootModule = nullptr;
    // Built here (and destroyed with this node) when the root module had no node of its own.
    bool mOwnsRootModule = false;
    // The same for the output effect chain slot, the output chains and the sidechain component.
    NestedDeviceChainSlotNode* mOutputFxSlot = nullptr;
    bool mOwnsOutputFxSlot = false;
    PluginMultioutDeviceChainContainerNode* mOutputChains = nullptr;
    bool mOwnsOutputChains = false;
    EngineObjectNode* mSidechain = nullptr;
    bool mOwnsSidechain = false;
    // What the device reads: the slot's outports or the plug-in's own.
    engine::ProxyAudioOutport mAudioResult{&mAudioOut};
    engine::ProxyEventOutport mNotesResult{&mNoteOut};
};

} // namespace mvr::core
