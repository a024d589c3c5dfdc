/*
 * Keeps a running engine device informed of connection changes made in the model. Each method lets
 * the generated base class apply the change, then looks up the running device and calls the
 * matching hook; without a running device the change stays in the model. The removals also keep a
 * reference to the connection across both steps.
 */
#include "src/main/model-cpp/preferences/ConnectableAudioIoDevice.h"

#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"
#include "src/main/model-cpp/preferences/AudioIoDeviceConnection.h"

namespace mvr::preferences {

void ConnectableAudioIoDevice::doAddAudioInputConnection(AudioIoDeviceConnection* connection, uint64_t index) {
    ConnectableAudioIoDeviceBase::doAddAudioInputConnection(connection, index);
    // The lookup follows the base call, so the hook runs after the model has applied the addition.
    if (AudioHostApiIoDevice* device = getRunningDevice())
        device->audioInputConnectionAdded(connection);
}

void ConnectableAudioIoDevice::doRemoveAudioInputConnection(AudioIoDeviceConnection* connection, uint64_t index,
                                                            bool deleted) {
    // The list may hold the last reference: the device is told while the connection still lives.
    base::core::SmartPtr<AudioIoDeviceConnection> const held(connection);
    // The deleted flag goes to the base class alone; the device gets the same notice whether the
    // connection is deleted or just taken out.
    ConnectableAudioIoDeviceBase::doRemoveAudioInputConnection(connection, index, deleted);
    if (AudioHostApiIoDevice* device = getRunningDevice())
        device->audioInputConnectionRemoved(connection);
}

void ConnectableAudioIoDevice::doAddAudioOutputConnection(AudioIoDeviceConnection* connection, uint64_t index) {
    ConnectableAudioIoDeviceBase::doAddAudioOutputConnection(connection, index);
    if (AudioHostApiIoDevice* device = getRunningDevice())
        device->audioOutputConnectionAdded(connection);
}

void ConnectableAudioIoDevice::doRemoveAudioOutputConnection(AudioIoDeviceConnection* connection, uint64_t index,
                                                             bool deleted) {
    // The list may hold the last reference: the device is told while the connection still lives.
    base::core::SmartPtr<AudioIoDeviceConnection> const held(connection);
    // Same order as for inputs: the held reference is released on return, after the hook has
    // finished with the raw pointer.
    ConnectableAudioIoDeviceBase::doRemoveAudioOutputConnection(connection, index, deleted);
    if (AudioHostApiIoDevice* device = getRunningDevice())
        device->audioOutputConnectionRemoved(connection);
}

} // namespace mvr::preferences
