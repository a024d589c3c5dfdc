#include "src/main/model-cpp/atoms/VuMeterAtom.h"

#include "src/main/model-cpp/atoms/VuMeterNode.h"

namespace mvr::core {

VuMeterAtom::~VuMeterAtom() = default;

EngineObjectNode* VuMeterAtom::doCreateNode() {
    return new VuMeterNode(this);
}

} // namespace mvr::core
