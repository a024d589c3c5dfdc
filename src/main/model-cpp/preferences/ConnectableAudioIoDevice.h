/*
 * Extends the audio device with input and output connections whose changes reach the running
 * engine device. The overrides hook into the base class's add and remove steps, so code that
 * changes the lists through those steps needs no separate notification.
 */
#pragma once

#include "model-gen/mavro_preferences/ConnectableAudioIoDeviceBase.h"

namespace mvr::preferences {

class ConnectableAudioIoDevice : public ConnectableAudioIoDeviceBase {
public:
    ConnectableAudioIoDevice() = default;
    ~ConnectableAudioIoDevice() override = default;

    void doAddAudioInputConnection(AudioIoDeviceConnection* connection, uint64_t index) override;
    void doRemoveAudioInputConnection(AudioIoDeviceConnection* connection, uint64_t index, bool deleted) override;
    void doAddAudioOutputConnection(AudioIoDeviceConnection* connection, uint64_t index) override;
    void doRemoveAudioOutputConnection(AudioIoDeviceConnection* connection, uint64_t index, bool deleted) override;
};

} // namespace mvr::preferences
