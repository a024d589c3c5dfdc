// The model side of an atom, the smallest signal-processing block of a modular device. An atom describes
// its processor type in a specification (creator, port types, oversampling) and builds one processor per
// voice, or a single one, on the object-manager thread; its node receives them in message 0x10000001 and
// swaps them in on the audio thread. Every change of channel count, oversampling or polyphony sends a new
// voice count and, for atoms with processors, a new specification and processor array. The atom never
// touches the processors after it sent them. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AtomBase.h"
#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/ProcessorCreator.h"

namespace engine {
class Processor;
class ProcessorEnvironment;
class ProcessorSpecification;
} // namespace engine

namespace mvr::core {

class AtomProcessorArray;

class Atom : public AtomBase {
public:
    Atom() = default;
    ~Atom() override;

    void doSetChannelCount(ChannelCount* channelCount) override;
    void doSetOversampling(Oversampling* oversampling) override;
    // The creator of the atom's processor class. Every concrete atom with processors names one; an atom
    // kind whose processors are not built yet answers an empty creator and gets none.
    virtual engine::ProcessorCreator getProcessorCreator() const { return engine::ProcessorCreator(); }
    // Run right after new processors were sent to the node.
    virtual void onReplaceProcessorsMessageSent() {}
    // Atoms without processors of their own answer false: they get voice counts only. True whenever
    // the atom names a creator.
    virtual bool shouldCreateProcessors() const { return getProcessorCreator().getSingleton() != nullptr; }
    // Atoms that own one processor for all voices answer false.
    virtual bool shouldGenerateProcessorForEachVoice() const { return true; }
    // Lets an atom add data to a specification it builds.
    virtual void getAdditionalData(engine::ProcessorSpecification& /*specification*/) const {}

    EngineObjectNode* doCreateNode() override;
    void afterCreateNode(EngineObjectNode* node) override;
    void onSetIsPolyphonic(bool isPolyphonic) override;
    // Only when the effective voice count differs from the one last sent.
    void sendPolyphonySettingsToNode() override;

    // Constructed in memory when given (the caller then owns and destroys it), else allocated.
    engine::ProcessorSpecification* createProcessorSpecification(void* memory) const;
    // One processor per voice (or one), ready for message 0x10000001; the caller owns it.
    AtomProcessorArray* createProcessorArray() const;
    engine::Processor* createProcessor(engine::ProcessorEnvironment const& environment) const;
    engine::Processor* createProcessor(engine::ProcessorSpecification const& specification, unsigned int voiceIndex,
                                       unsigned int numVoices) const;
    engine::Processor* createProcessor(void* memory, engine::ProcessorSpecification const& specification,
                                       unsigned int voiceIndex, unsigned int numVoices) const;
    engine::PortList getInportList() const;
    engine::PortList getOutportList() const;

    // Voice count (0x10000000) and, for atoms with processors, specification and processors (0x10000001).
    void updateProcessorSpecification();
    // The same, then the enclosing root module rewires with converters planned for the new ports.
    void respecifyAndRewire();
    // "parent": that of a parent atom, 2 under anything else; "scalar", "mono" 1; "stereo" 2; "quad" 4;
    // "surround_5_1" 8; "octa" 8.
    int getEffectiveChannelCount() const;
    int getOversamplingOrdinal() const;
    int getSentVoiceCount() const { return mSentVoiceCount; }

private:
    int32_t mSentVoiceCount = 0;
    // Processors in the array last sent: the most the node can give back when the voice count drops.
    size_t mSentProcessorCount = 0;
};

} // namespace mvr::core
