// The 2x resamplers with a polyphase half-band IIR filter. They sit in the converter chains that join
// ports of neighbouring oversampling levels and run with the context of the higher rate of the two; the
// filter state carries from chunk to chunk. Audio thread only once built; nothing allocates.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/StereoPolyphaseIIRFilter.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace engine {

class HalfratePolyphaseBaseProcessor : public Processor {
public:
    HalfratePolyphaseBaseProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }

    StereoPolyphaseIIRFilter const& getFilter() const { return mFilter; }

protected:
    // Whether the output buffer is stereo: the choice between processStereo and processMono.
    bool hasStereoOutput() const;
    // A compressed input passes through unchanged and leaves the filter alone; true when it did.
    bool passCompressedInput(Context const* context);

    StereoPolyphaseIIRFilter mFilter;
    AudioInport mInport;
    AudioOutport mOutport;
    unsigned int mRatio = 2;
};

// Runs the filter's sections in order on one 4-lane vector.
inline void runPolyphaseSections(StereoPolyphaseIIRFilter& filter, float v[4]) {
    unsigned order = filter.order;
    for (unsigned k = 0; k < order; ++k) {
        StereoPolyphaseIIRFilter::Section& section = filter.sections[k];
        for (unsigned lane = 0; lane < 4; ++lane) {
            float y = (v[lane] - section.y1[lane]) * section.coefficients[lane] + section.x1[lane];
            section.x1[lane] = v[lane];
            section.y1[lane] = y;
            v[lane] = y;
        }
    }
}

} // namespace engine
