// The base of the low-cut and high-cut processors: ports made from the port lists it is made with, and the
// pole count, copied from the atom when made (object-manager thread) and set by message 0 (audio thread).
#pragma once

#include "src/main/cpp/core/Processor.h"

#include <cstdint>

namespace mvr::common_atoms {

class LowOrHighCutAtomProcessor : public engine::DynamicPortsProcessor {
public:
    static constexpr unsigned int MESSAGE_SET_POLE_COUNT = 0;

    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    int32_t getPoleCount() const { return mPoleCount; }

protected:
    LowOrHighCutAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

private:
    int32_t mPoleCount = 1;
};

} // namespace mvr::common_atoms
