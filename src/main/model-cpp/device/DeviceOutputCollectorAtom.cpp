/*
 * Builds the collector's node and hands it this atom, from which the node's init reads the sum
 * atom.
 */
#include "src/main/model-cpp/device/DeviceOutputCollectorAtom.h"

#include "src/main/model-cpp/device/DeviceOutputCollectorAtomNode.h"

namespace mvr::core {

DeviceOutputCollectorAtom::~DeviceOutputCollectorAtom() = default;

EngineObjectNode* DeviceOutputCollectorAtom::doCreateNode() {
    return new DeviceOutputCollectorAtomNode(this);
}

} // namespace mvr::core
