/*
 * Settles the transform order that the node reads once, in its constructor: the component's own if
 * set, otherwise the enclosing module's.
 */
#include "src/main/model-cpp/analysis/SpectrumReadoutComponent.h"

#include "src/main/model-cpp/analysis/SpectrumReadoutComponentNode.h"
#include "src/main/model-cpp/component/GenericModule.h"

namespace mvr::core {

SpectrumReadoutComponent::~SpectrumReadoutComponent() = default;

int SpectrumReadoutComponent::getEffectiveFftOrder() const {
    FftOrder const* order = getFftOrder();
    // Order 0 means "parent" and is handled like a missing order.
    if (order != nullptr && order->get() != 0)
        return order->get();
    return GenericModule::getEnclosingFFTOrder(this);
}

EngineObjectNode* SpectrumReadoutComponent::doCreateNode() {
    return new SpectrumReadoutComponentNode(this);
}

} // namespace mvr::core
