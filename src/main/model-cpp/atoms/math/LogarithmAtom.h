// The natural logarithm of its input; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/LogarithmAtomBase.h"

namespace mvr::common_atoms {

class LogarithmAtom : public LogarithmAtomBase {
public:
    LogarithmAtom() = default;
    ~LogarithmAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
