#pragma once

#include "src/main/cpp/processor/HalfratePolyphaseBaseProcessor.h"

namespace engine {

// n output frames from n/2 input frames (n: the context's frame count, the higher rate).
class PolyphaseUpsamplingProcessor : public HalfratePolyphaseBaseProcessor {
public:
    PolyphaseUpsamplingProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    // Audio thread.
    void processStereo(Context const* context);
    void processMono(Context const* context);
};

} // namespace engine
