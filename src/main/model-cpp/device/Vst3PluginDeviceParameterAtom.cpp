/*
 * Supplies the engine node for a VST 3 plug-in parameter, using the node class shared with VST 2.
 */
#include "src/main/model-cpp/device/Vst3PluginDeviceParameterAtom.h"

#include "src/main/model-cpp/device/PluginDeviceParameterAtomNode.h"

namespace mvr::core {

Vst3PluginDeviceParameterAtom::~Vst3PluginDeviceParameterAtom() = default;

EngineObjectNode* Vst3PluginDeviceParameterAtom::doCreateNode() {
    return new PluginDeviceParameterAtomNode(this);
}

} // namespace mvr::core
