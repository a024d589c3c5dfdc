#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace engine {

// 2x by decimation without filtering: output frame k is input frame 2k. Runs with the context of the
// higher rate. Audio thread only once built; keeps no state between chunks.
class DownsamplingProcessor : public FixedPortsProcessor<DownsamplingProcessor> {
public:
    DownsamplingProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    // Half the frames, rounded up.
    unsigned int requiredOutportSize(unsigned int index, unsigned int frames) const;

    void processf(Context const* context);

private:
    AudioInport mInport;
    AudioOutport mOutport;
    [[maybe_unused]] unsigned int mRatio = 2;
};

} // namespace engine
