// The node of an atom: it owns the atom's processors (one per voice, or one) and the processor specification they
// were made from, connects their ports voice by voice for the modular root module, and runs them: a node
// that processes monophonically hands its first processor's own function to its parent, so no call is
// added per chunk; otherwise it loops over the voices itself (at the oversampled rate where asked).
//
// Built and initialised on the object-manager thread (specification and processors in place before the
// node is reachable); afterwards audio thread only, or a worker of the "audio" pool while a parallel
// pass runs it. Processors and specifications are replaced only at the start of a chunk (messages
// 0x10000000 and 0x10000001); what they replace goes back to the object-manager thread to be destroyed,
// so the audio thread frees nothing.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Processor.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>
#include <vector>

namespace engine {
class ProcessorSpecification;
} // namespace engine

namespace mvr::core {

class Atom;

// Processors handed from the atom to its node, and from the node back to the object-manager thread
// together with the processor specification they replaced. Destroys what it holds.
class AtomProcessorArray final : public RetiredBlock {
public:
    AtomProcessorArray() = default;
    ~AtomProcessorArray() override;

    std::vector<engine::Processor*> processors;
    engine::ProcessorSpecification* specification = nullptr;
};

class AbstractAtomNode : public ComponentNode {
public:
    // Message 0x10000001: pointer to the new specification, pointer to the new AtomProcessorArray.
    static constexpr unsigned int REPLACE_PROCESSORS_MESSAGE = 0x10000001;

    // Bits of the atom flags.
    static constexpr uint8_t READY = 0x01;
    static constexpr uint8_t INPUTS_POLYPHONIC = 0x02;
    static constexpr uint8_t OUTPUTS_POLYPHONIC = 0x04;
    static constexpr uint8_t FORCED_POLYPHONIC = 0x08;

    explicit AbstractAtomNode(Atom const* atom);
    ~AbstractAtomNode() override;

    // The root module runs only nodes that answer true in its parallel-voices mode.
    virtual bool canProcessVoicesInParallel() { return true; }
    // Every processor in voice order.
    virtual void sendMessageToProcessors(unsigned int message, engine::Arguments const* arguments);
    // Told for each new processor before it is parented.
    virtual void onAddProcessor(engine::Processor* /*processor*/) {}
    // After every voice-count change, with voice count > 1.
    virtual void onSetIsPolyphonic(bool /*isPolyphonic*/) {}

    engine::Outport* getOutport(unsigned int port) override;
    void connectInport(unsigned int port, engine::Outport const* outport) override;
    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void startProcessing() override;
    void stopProcessing() override;
    void startProcessingVoice(int voice) override;
    void stopProcessingVoice(int voice) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getVoiceOutport(unsigned int port, unsigned int voice) override;
    void connectVoiceInport(unsigned int port, unsigned int voice, engine::Outport const* outport) override;
    bool areInputsPolyphonic() const override { return getNumVoices() > 1; }
    bool areOutputsPolyphonic() const override { return getNumVoices() > 1; }
    unsigned int getNumInPorts() const override;
    unsigned int getNumOutPorts() const override;
    engine::PortType getInPortType(unsigned int index) const override;
    engine::PortType getOutPortType(unsigned int index) const override;
    void setNumVoices(int count) override;

    bool shouldProcessPolyphonic() const;
    // The voice mask of the root generic module that adopted the node; null outside one.
    GenericModuleNodeVoiceMask* getVoiceMask() const { return getVoiceMaskPointer(); }
    // The engine's sample rate (truncated) and internal block size, shifted up by the oversampling.
    float getLocalSampleRate() const;
    int getLocalBufferSize() const;
    static float localSampleRate(double engineRate, int oversampling);
    void processVoice(engine::Context const* context, unsigned int voice);
    // Takes the array's processors (and deletes the array's old ones on the object-manager thread).
    void replaceProcessors(AtomProcessorArray* array);
    // Inside a modular root module: the module lets go of the converters it made for this node's outputs
    // (with freeConverters) and rewires its components with the next block. Any other parent, or none:
    // nothing. Audio thread, or before the node is reachable.
    void updateConnections(bool freeConverters);

    // Every processor in voice order; with MaskedVoices only those of voices the voice mask holds awake.
    template <bool Oversampled, bool MaskedVoices>
    void processPolyphonic(engine::Context const* context);
    bool processesAllVoices() const { return mAllVoices; }

    std::vector<engine::Processor*> const& getProcessors() const { return mProcessors; }
    engine::ProcessorSpecification const* getSpecification() const { return mSpecification; }
    uint8_t getAtomFlags() const { return mAtomFlags; }
    bool isReady() const { return (mAtomFlags & READY) != 0; }

protected:
    void setReady(bool ready) { setFlag(READY, ready); }
    void setForcedPolyphonic(bool forced) {
        mAtomFlags = forced ? uint8_t(mAtomFlags | FORCED_POLYPHONIC) : uint8_t(mAtomFlags & ~FORCED_POLYPHONIC);
    }

private:
    void setFlag(uint8_t flag, bool on) { mAtomFlags = on ? uint8_t(mAtomFlags | flag) : uint8_t(mAtomFlags & ~flag); }
    // Ready when every inport of the processor is connected, reads silence (audio) or is optional.
    static bool areInportsSatisfied(engine::Processor* processor);
    // Keeps voices 0 .. count - 1; the rest go into the block (or are destroyed here without one).
    void trimProcessors(size_t count, AtomProcessorArray* block);

    std::vector<engine::Processor*> mProcessors;
    engine::ProcessorSpecification* mSpecification = nullptr;
    uint8_t mAtomFlags = 0;
    bool mAllVoices = true;
};

// The node of ordinary atoms.
class AtomNode final : public AbstractAtomNode {
public:
    explicit AtomNode(Atom const* atom) : AbstractAtomNode(atom) {}
};

} // namespace mvr::core
