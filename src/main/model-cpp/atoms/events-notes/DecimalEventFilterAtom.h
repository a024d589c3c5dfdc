// Passes the decimal events that compare true against a value; both members reach the processors as member messages;
// one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/DecimalEventFilterAtomBase.h"

namespace mvr::common_atoms {

class DecimalEventFilterAtom : public DecimalEventFilterAtomBase {
public:
    DecimalEventFilterAtom() = default;
    ~DecimalEventFilterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
