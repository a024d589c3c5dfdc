#pragma once

#include "src/main/cpp/processor/LadderFilterProcessor.h"

namespace engine {

// The multimode ladder: inports 0 audio (1 or 2 channels), 1 pitch, 2 resonance, 3 to 7 the mix weights
// of the input tap and the four stages (one value per frame, shared by both channels); the shaping acts
// on the feedback-mixed input. Weights (0, 0, 0, 0, 1) give the 4-pole low-pass.
class MultimodeFilterProcessor : public LadderFilterProcessor {
public:
    static constexpr unsigned NUM_INPORTS = 8;

    MultimodeFilterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Inport* getInport(unsigned int index) override { return index < NUM_INPORTS ? &mInports[index] : nullptr; }
    unsigned int numInports() const override { return NUM_INPORTS; }
    // processf<2> for a stereo outport, processf<1> for a mono one; any other layout writes silence.
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;

    template <unsigned C>
    void processf(Context const* context);
    void processSilence(Context const* context);

private:
    AudioInport mInports[NUM_INPORTS];
};

} // namespace engine
