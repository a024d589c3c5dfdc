#pragma once

#include "src/main/cpp/processor/HalfratePolyphaseBaseProcessor.h"

namespace engine {

// n/2 output frames from n input frames (n: the context's frame count, the higher rate). The odd frame of
// each pair waits in the filter's delay slot for the next output frame, across chunks too.
class PolyphaseDownsamplingProcessor : public HalfratePolyphaseBaseProcessor {
public:
    PolyphaseDownsamplingProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    // Audio thread.
    void processStereo(Context const* context);
    void processMono(Context const* context);
};

} // namespace engine
