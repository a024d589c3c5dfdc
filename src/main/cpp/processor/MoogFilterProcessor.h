#pragma once

#include "src/main/cpp/processor/LadderFilterProcessor.h"

namespace engine {

// The 4-pole low-pass ladder: inports 0 audio (1, 2, 4 or 8 channels), 1 pitch, 2 resonance (mono control
// signals, compressed or full); the shaping acts on the first stage's state.
class MoogFilterProcessor : public LadderFilterProcessor {
public:
    MoogFilterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Inport* getInport(unsigned int index) override { return index < 3 ? &mInports[index] : nullptr; }
    unsigned int numInports() const override { return 3; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;

    void processf(Context const* context);

private:
    template <unsigned C>
    void run(Context const* context);

    AudioInport mInports[3];
};

} // namespace engine
