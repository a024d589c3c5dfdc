// The monitoring router's node: once per chunk it runs its destination bus, copies the sum into its own
// stereo outport, folds it to mono while mono preview is on, and its send source offers the result. The
// root node pushes that output to the device's first two channels while it renders a test.
//
// Threads: constructed on the "Object Manager" thread; messages and processing on the audio thread. It
// is owned by the document's root node, and owns the nodes of its source and destination that it made.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

namespace mvr::core {

class AudioDestinationNode;
class SendAudioSourceNode;

class alignas(64) MonitoringRouterNode : public EngineObjectNode {
public:
    enum Message : unsigned int { SET_MONO_PREVIEW = 0, SET_SOLO_AS_CUE = 1 };

    MonitoringRouterNode(EngineObject const* object, bool monoPreview, bool soloAsCue, SendAudioSourceNode* source,
                         AudioDestinationNode* destination);
    ~MonitoringRouterNode() override;

    // Which of the two nodes go with this one (object-manager thread, at creation).
    void setOwnership(bool source, bool destination) {
        mOwnsSource = source;
        mOwnsDestination = destination;
    }

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;

    // Audio thread.
    void processf(engine::Context const* context);

    SendAudioSourceNode* getSource() const { return mSource; }
    AudioDestinationNode* getDestination() const { return mDestination; }
    engine::AudioBuffer* getOutputBuffer() const { return mOutput.getBuffer(); }
    bool isMonoPreview() const { return mMonoPreview; }
    bool isSoloAsCue() const { return mSoloAsCue; }

private:
    engine::AudioOutport mOutput;
    bool mMonoPreview;
    bool mSoloAsCue;
    SendAudioSourceNode* mSource;
    AudioDestinationNode* mDestination;
    bool mOwnsSource = true;
    bool mOwnsDestination = true;
};

} // namespace mvr::core
