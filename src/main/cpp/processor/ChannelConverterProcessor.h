#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <cstdint>

namespace engine {

// Maps mono to stereo (both channels the input) and stereo to mono (the mean of the two); a compressed
// input gives a compressed output. 64-bit input (a double-precision position, say) is rounded to float,
// with the same channels or mapped as above. Other layouts and 64-bit output are not supported: such a
// converter gets no process function and never runs. Audio thread only once built.
class ChannelConverterProcessor : public FixedPortsProcessor<ChannelConverterProcessor> {
public:
    ChannelConverterProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    Inport* getInport(unsigned int index) override { return index == 0 ? &mInport : nullptr; }
    unsigned int numInports() const override { return 1; }
    unsigned int numOutports() const override { return 1; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;

    void processMonoToStereo(Context const* context);
    void processStereoToMono(Context const* context);
    void processFrom64Bit(Context const* context);

private:
    AudioInport mInport;
    AudioOutport mOutport;
    uint8_t mInputChannels;
    bool mInputIs64Bit;
    bool mOutputIs64Bit;
};

} // namespace engine
