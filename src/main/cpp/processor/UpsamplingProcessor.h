#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace engine {

// 2x by sample repetition: output frames 2k and 2k+1 are input frame k. Runs with the context of the
// higher rate. Audio thread only once built; keeps no state between chunks.
class UpsamplingProcessor : public FixedPortsProcessor<UpsamplingProcessor> {
public:
    UpsamplingProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;

    void processf(Context const* context);

private:
    AudioInport mInport;
    AudioOutport mOutport;
    [[maybe_unused]] unsigned int mRatio = 2;
};

} // namespace engine
