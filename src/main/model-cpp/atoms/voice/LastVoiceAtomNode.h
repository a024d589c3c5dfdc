// The node of a last-voice atom: its one output is a proxy pointed at the source outport of the most
// recently started voice that still plays; when that voice stops it falls back to the newest voice of
// the module's voice mask that is awake, or to the null port (audio) or the dummy outport (events). It
// runs only in the chunk after the followed voice changed, then disables itself.
//
// A channel count without a null port (no audio port type) offers no output; its audio proxy rests on
// the stereo null port so that nothing reads a missing one.
//
// Built on the object-manager thread; audio thread afterwards. The per-voice vector has room for
// MAX_VOICES made at construction, so connecting a voice beyond it allocates nothing.
#pragma once

#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <vector>

namespace mvr::common_atoms {

class LastVoiceAtom;

class alignas(64) LastVoiceAtomNode : public mvr::core::ComponentNode {
public:
    static constexpr size_t MAX_VOICES = 256;

    explicit LastVoiceAtomNode(LastVoiceAtom const* atom);

    unsigned int getNumInPorts() const override { return 1; }
    unsigned int getNumOutPorts() const override { return 1; }
    engine::PortType getInPortType(unsigned int port) const override { return port == 0 ? mPortType : NO_PORT_TYPE; }
    engine::PortType getOutPortType(unsigned int port) const override { return port == 0 ? mPortType : NO_PORT_TYPE; }
    bool areInputsPolyphonic() const override { return true; }
    bool areOutputsPolyphonic() const override { return false; }
    engine::Outport* getOutport(unsigned int port) override;
    void init() override;
    void setNumVoices(int count) override;
    void connectVoiceInport(unsigned int port, unsigned int voice, engine::Outport const* outport) override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    void onQueueUpdateConnections() override;
    void startProcessing() override;
    void stopProcessing() override;
    void startProcessingVoice(int voice) override;
    void stopProcessingVoice(int voice) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    int getFollowedVoice() const { return mFollowed; }
    size_t getSourceCount() const { return mSources.size(); }
    engine::Outport const* getProxyTarget() const;

private:
    bool isAudio() const { return mPortType < 8; }
    bool isEvent() const;
    void pointAtNothing();
    void pointAt(engine::Outport const* source);
    engine::AudioOutport const* nullPort() const;
    void resizeSources(size_t count);

    engine::ProxyAudioOutport mAudio;
    engine::ProxyEventOutport mEvents;
    std::vector<engine::Outport const*> mSources;
    engine::PortType mPortType;
    int mChannels = 0;
    int mFollowed = -1;
};

} // namespace mvr::common_atoms
