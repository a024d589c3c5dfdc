#include "src/main/model-cpp/device/DeviceContentsNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/DeviceContents.h"

namespace mvr::core {

DeviceContentsNode::DeviceContentsNode(DeviceContents const* contents, bool trueMono)
    : RootGenericModuleNode(contents), mTrueMono(trueMono), mAllocatedVoices(contents->getAllocatedVoices()) {}

void DeviceContentsNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case DeviceContents::SET_TRUE_MONO_MESSAGE:
        mTrueMono = arguments->getBool(0);
        return;
    case DeviceContents::SET_ALLOCATED_VOICES_MESSAGE:
        mAllocatedVoices = arguments->getInt(0);
        return;
    default:
        RootGenericModuleNode::onMessage(message, arguments);
    }
}

} // namespace mvr::core
