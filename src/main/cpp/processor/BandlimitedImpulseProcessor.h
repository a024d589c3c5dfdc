#pragma once

#include "src/main/cpp/core/Processor.h"

#include <cstdint>

namespace engine {

// Turns events {time, amplitude} (inport 0) into band-limited impulses of the shared 16-tap windowed-sinc
// table in a mono or stereo signal (outport 0), placed with sub-sample precision; an impulse's energy
// lies 8 samples after its time, and what falls past the chunk's end is added at the start of the next.
// Audio thread only once built.
class BandlimitedImpulseProcessor : public DynamicPortsProcessor {
public:
    static constexpr unsigned TAPS = 16;
    static constexpr int LATENCY = 8;

    BandlimitedImpulseProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    unsigned int requiredOutportSize(unsigned int outportIndex, unsigned int frames) override;
    int getLatency() const { return LATENCY; }

    void processf(Context const* context);

private:
    // Floats of the buffer after which the carried frames start; 0 when nothing is carried.
    uint32_t mTailLength = 0;
};

} // namespace engine
