// The inverse FFT atom's node: the generic atom node with the order its processors use; every inport
// takes spectrum events. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/AbstractAtomNode.h"

namespace mvr::common_atoms {

class IfftAtomNode final : public mvr::core::AbstractAtomNode {
public:
    IfftAtomNode(mvr::core::Atom const* atom, int order) : AbstractAtomNode(atom), mOrder(order) {}

    engine::PortType getInPortType(unsigned int index) const override;
    int getOrder() const { return mOrder; }

private:
    int32_t const mOrder;
};

} // namespace mvr::common_atoms
