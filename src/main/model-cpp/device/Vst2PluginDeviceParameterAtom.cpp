/*
 * Supplies the engine node for a VST 2 plug-in parameter, using the node class shared with VST 3.
 */
#include "src/main/model-cpp/device/Vst2PluginDeviceParameterAtom.h"

#include "src/main/model-cpp/device/PluginDeviceParameterAtomNode.h"

namespace mvr::core {

Vst2PluginDeviceParameterAtom::~Vst2PluginDeviceParameterAtom() = default;

EngineObjectNode* Vst2PluginDeviceParameterAtom::doCreateNode() {
    return new PluginDeviceParameterAtomNode(this);
}

} // namespace mvr::core
