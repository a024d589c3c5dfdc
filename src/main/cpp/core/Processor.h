// Processors: processables with inports and outports. A processor is created by its node through the
// specification's creator, receives its ports, is connected input by input, chooses its function when its
// parent configures it, and is deleted by the node that owns it.
#pragma once

#include "src/main/cpp/core/Processable.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/port/Inport.h"
#include "src/main/cpp/port/Outport.h"

#include <memory>
#include <vector>

namespace engine {

class AudioBuffer;

class Processor : public Processable {
public:
    explicit Processor(ProcessorSpecification const&) {}

    void connectInport(unsigned int index, Outport const* outport) override { connect(outport, index); }
    void onMessage(unsigned int, Arguments const*) override {}
    void startProcessing() override {}
    void stopProcessing() override {}

    virtual bool breakTraversal() const { return false; }
    virtual bool needProcess() const { return true; }
    virtual bool isPolyphonyExpander() const { return false; }
    virtual bool isPolyphonyReducer() const { return false; }
    virtual Inport* getInport(unsigned int index) = 0;
    virtual void inportWasConnected(unsigned int) {}
    virtual void onDisconnect(unsigned int) {}
    virtual bool isInportOptional(unsigned int) const { return false; }
    virtual unsigned int numInports() const = 0;
    virtual unsigned int numOutports() const = 0;

    // The buffer a value inport reads: the inport's cached one, else that of the outport at the end of the
    // connected proxy chain; null when the index names no inport or nothing is connected. The value at
    // sample i is the float at i x state, so a compressed buffer gives its constant for every sample.
    AudioBuffer const* getInputAudioBuffer(unsigned int index);
    // The outport must not be null; connectInportAllowNull takes one that may be.
    void connect(Outport const* outport, unsigned int index);
    void connectInportAllowNull(unsigned int index, Outport const* outport);
    void disconnect(unsigned int index);
};

// Processors whose ports are members of T itself, fixed at compile time.
template <typename T>
class FixedPortsProcessor : public Processor {
public:
    using Processor::Processor;
};

// A processor whose ports are made from its specification, one per listed port type, in order.
class DynamicPortsProcessor : public Processor {
public:
    explicit DynamicPortsProcessor(ProcessorSpecification const& spec) : Processor(spec) {}
    ~DynamicPortsProcessor() override;

    Outport* getOutport(unsigned int index) override;
    Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return unsigned(mInports.size()); }
    unsigned int numOutports() const override { return unsigned(mOutports.size()); }
    bool needProcess() const override { return mNeedProcessFlag; }
    void inportWasConnected(unsigned int index) override;
    void onDisconnect(unsigned int index) override;

    using Processor::init;
    // createPorts, then updateNeedProcess.
    virtual void init(ProcessorSpecification const& spec, ProcessorEnvironment const& env);
    virtual void onStartProcess() {}
    virtual void onStopProcess() {}
    // The frames to allocate for an outport (default: the chunk size at this processor's rate).
    virtual unsigned int requiredOutportSize(unsigned int outportIndex, unsigned int frames);

    void createPorts(ProcessorSpecification const& spec, ProcessorEnvironment const& env);
    // Ready when every inport is connected or optional; onStartProcess and onStopProcess mark the edges.
    void updateNeedProcess();

private:
    std::vector<std::unique_ptr<Inport>> mInports;
    std::vector<std::unique_ptr<Outport>> mOutports;
    bool mNeedProcessFlag = false;
};

} // namespace engine
