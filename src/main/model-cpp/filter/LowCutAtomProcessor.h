// The low-cut processor: in-port 0 the signal, out-port 0 the output. It does not filter yet: the signal
// passes unchanged whatever the pole count, so the output is never stale. Audio thread once made.
#pragma once

#include "src/main/model-cpp/filter/LowOrHighCutAtomProcessor.h"

namespace mvr::common_atoms {

class LowCutAtomProcessor final : public LowOrHighCutAtomProcessor {
public:
    LowCutAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env)
        : LowOrHighCutAtomProcessor(spec, env) {}

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &LowCutAtomProcessor::processf);
    }
    void processf(engine::Context const* context);
};

} // namespace mvr::common_atoms
