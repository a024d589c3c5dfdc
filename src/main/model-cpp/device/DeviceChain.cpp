/*
 * Mirrors the model's playback list and two plain values into the chain's node: list changes
 * become queued child changes, the values become messages. Additions and new values are stored
 * first and then sent; removals and clears are queued first, while the list still holds the
 * devices they name. In the other direction, onMessage takes the velocity the node reports.
 */
#include "src/main/model-cpp/device/DeviceChain.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/device/ChainListNodes.h"
#include "src/main/model-cpp/device/Device.h"
#include "src/main/model-cpp/device/DeviceChainNode.h"

namespace mvr::core {

EngineObjectNode* DeviceChain::doCreateNode() {
    return new DeviceChainNode(this);
}

void DeviceChain::doAddDevice(Device* device, uint64_t index) {
    DeviceChainBase::doAddDevice(device, index);
    // A chain without a node or node manager builds nothing for the device here.
    if (device != nullptr && hasNode() && nodeManager() != nullptr)
        device->createEngineObjectNodeHierarchy();
}

void DeviceChain::doAddPlaybackDevice(Device* device, uint64_t index) {
    DeviceChainBase::doAddPlaybackDevice(device, index);
    chainlist::queueAdd(this, DEVICES_CHILD_TYPE, device, index);
}

void DeviceChain::doRemovePlaybackDevice(Device* device, uint64_t index, bool deleted) {
    uint64_t const count = getPlaybackDeviceCount();
    uint64_t const at = chainlist::removalIndex<DeviceChainBase, Device>(
        this, device, index, count, &DeviceChainBase::getPlaybackDeviceAt, &DeviceChainBase::getPlaybackDeviceIndex);
    // Takes the count from before the removal; once the base class has run, index and count would
    // no longer describe the list the node still mirrors.
    chainlist::queueRemove(this, DEVICES_CHILD_TYPE, device, at, count);
    DeviceChainBase::doRemovePlaybackDevice(device, index, deleted);
}

void DeviceChain::doClearPlaybackDevices() {
    chainlist::queueClear<DeviceChainBase, Device>(this, DEVICES_CHILD_TYPE, getPlaybackDeviceCount(),
                                                   &DeviceChainBase::getPlaybackDeviceAt);
    DeviceChainBase::doClearPlaybackDevices();
}

void DeviceChain::doSetObserveInputEvents(bool observe) {
    DeviceChainBase::doSetObserveInputEvents(observe);
    sendMessage(SET_OBSERVE_INPUT_EVENTS, engine::Arguments::createWithBool(observe));
}

void DeviceChain::doSetPositionOfFirstInstrument(int32_t position) {
    DeviceChainBase::doSetPositionOfFirstInstrument(position);
    sendMessage(SET_POSITION_OF_FIRST_INSTRUMENT, engine::Arguments::createWithInt(position));
}

void DeviceChain::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A played event whose first slot is not a float is dropped: the second branch excludes its
    // number, so the base class does not see it either.
    if (message == EVENT_PLAYED_ON_ENGINE && arguments != nullptr && arguments->getCount() > 0 &&
        arguments->getSlotType(0) == engine::Arguments::FLOAT)
        eventPlayedOnEngine(arguments->getFloat(0));
    else if (message != EVENT_PLAYED_ON_ENGINE)
        DeviceChainBase::onMessage(message, arguments);
}

} // namespace mvr::core
