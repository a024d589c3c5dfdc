/*
 * Gives the contents a GroupModuleNode built on themselves, which serves as their node in the
 * engine.
 */
#include "src/main/model-cpp/device/AuxiliaryDeviceContents.h"

#include "src/main/model-cpp/component/GenericModuleNode.h"

namespace mvr::core {

AuxiliaryDeviceContents::~AuxiliaryDeviceContents() = default;

EngineObjectNode* AuxiliaryDeviceContents::doCreateNode() {
    return new GroupModuleNode(this);
}

} // namespace mvr::core
