#pragma once

#include "src/main/cpp/core/Processor.h"

#include <cstdint>

namespace engine {

// Carries events across oversampling levels: the output holds a copy of the input's events with every
// time multiplied by 2^ratio (a negative ratio divides). Audio thread only once built.
class EventResamplerProcessor : public DynamicPortsProcessor {
public:
    EventResamplerProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    void setRatio(int ratio) { mRatio = ratio; }
    int getRatio() const { return mRatio; }

    void processf(Context const* context);

private:
    int32_t mRatio;
};

} // namespace engine
