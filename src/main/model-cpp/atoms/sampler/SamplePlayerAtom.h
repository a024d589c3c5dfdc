// The modular atom that plays samples: one SamplePlayerProcessor per voice. "module_oversampling" is
// stored (saves and clones keep it) and sent to every voice as message 0 on every change. Object-manager
// thread.
#pragma once

#include "model-gen/mavro_common_atoms/SamplePlayerAtomBase.h"

namespace mvr::common_atoms {

class SamplePlayerAtom : public SamplePlayerAtomBase {
public:
    static constexpr unsigned int MODULE_OVERSAMPLING_MESSAGE = 0;

    SamplePlayerAtom() = default;
    ~SamplePlayerAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    void doSetModuleOversampling(bool moduleOversampling) override;
};

} // namespace mvr::common_atoms
