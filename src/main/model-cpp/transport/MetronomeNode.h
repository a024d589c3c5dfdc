// The metronome's node: owns the click processor and runs it as its own process function; messages from
// the model go to the processor. The pattern flag (set by the document's root node) switches the
// processor to its beep pattern. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/transport/MetronomeProcessor.h"

#include <memory>

namespace mvr::core {

class Metronome;

class alignas(64) MetronomeNode : public ComponentNode {
public:
    explicit MetronomeNode(Metronome const* metronome);
    ~MetronomeNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;
    unsigned int getNumOutPorts() const override { return 1; }

    void processf(engine::Context const* context);
    MetronomeProcessor& getProcessor() { return *mProcessor; }
    bool getPatternFlag() const { return mPatternFlag; }
    void setPatternFlag(bool on) { mPatternFlag = on; }
    // The node of the metronome's "output" audio source, when it has one.
    EngineObjectNode* getOutputNode() const { return mOutputNode; }

private:
    std::unique_ptr<MetronomeProcessor> mProcessor;
    EngineObjectNode* mOutputNode = nullptr;
    bool mPatternFlag = false;
};

} // namespace mvr::core
