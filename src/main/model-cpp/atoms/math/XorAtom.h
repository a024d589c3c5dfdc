// The bitwise exclusive or of two boolean signals; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/XorAtomBase.h"

namespace mvr::common_atoms {

class XorAtom : public XorAtomBase {
public:
    XorAtom() = default;
    ~XorAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
