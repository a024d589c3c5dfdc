#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/EventOutport.h"

namespace engine {

// A bool value set from outside (setValue, or message 1 with one bool) as a bool event stream: the block
// after a change emits {0, value}, the block after that switches the processor off until the next change.
// Audio thread once built.
class BoolAttributeProcessor : public FixedPortsProcessor<BoolAttributeProcessor> {
public:
    static constexpr unsigned int MESSAGE_SET_VALUE = 1;

    BoolAttributeProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    void onMessage(unsigned int id, Arguments const* arguments) override;
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions*) override {
        return ProcessableAndProcessFunc::of(this, &BoolAttributeProcessor::processf);
    }
    Inport* getInport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 1; }

    void setValue(bool value);
    bool getValue() const { return mValue; }

    void processf(Context const* context);

private:

    DiscreteParameterOutport mOutport;
    bool mValue = false;
    bool mChanged = false;
};

} // namespace engine
