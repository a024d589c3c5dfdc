// The running engine device as the model device sees it: the notifications that bus and connection
// changes of the model pass on. The runtime's device implements them; every one defaults to nothing.
#pragma once

namespace mvr::preferences {

class AudioIoDeviceConnection;
class UserDefinedAudioBus;

class AudioHostApiIoDevice {
public:
    virtual ~AudioHostApiIoDevice() = default;

    virtual void userDefinedAudioOutputBusAdded(UserDefinedAudioBus*) {}
    virtual void userDefinedAudioOutputBusRemoved(UserDefinedAudioBus*) {}
    virtual void userDefinedAudioInputBusAdded(UserDefinedAudioBus*) {}
    virtual void userDefinedAudioInputBusRemoved(UserDefinedAudioBus*) {}
    virtual void audioOutputConnectionAdded(AudioIoDeviceConnection*) {}
    virtual void audioOutputConnectionRemoved(AudioIoDeviceConnection*) {}
    virtual void audioInputConnectionAdded(AudioIoDeviceConnection*) {}
    virtual void audioInputConnectionRemoved(AudioIoDeviceConnection*) {}
    virtual void userDefinedAudioInputBusNameChanged(UserDefinedAudioBus*) {}
    virtual void userDefinedAudioOutputBusNameChanged(UserDefinedAudioBus*) {}
};

} // namespace mvr::preferences
