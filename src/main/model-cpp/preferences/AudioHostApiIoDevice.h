// The engine device of a host API: the engine's device contract plus what the model side tells a running
// device. Every host API's device derives from it (dummy, ALSA, JACK, PulseAudio).
//
// Life, driven by the engine configuration and the engine on the object-manager thread: created closed ->
// open() -> startProcessing() (the device thread runs periods, at first without an engine) ->
// setEngine(engine) by Engine::start -> setEngine(nullptr) by Engine::stop -> stopProcessing() -> close()
// -> released with the last reference. The device thread calls Engine::process only while it holds the
// device's spin lock, and setEngine takes the same lock, so once setEngine returns no period of the old
// engine is in progress or will start.
//
// Threads: the transport hooks run on the audio thread (requestTransportStart on the object-manager
// thread); the bus and connection hooks on the object-manager thread. The bus and connection hooks do
// nothing by default. The transport hooks' default work on the transport itself (its start operation
// towards the application, starting and stopping the transport node and its messages 6 and 7) needs the
// transport classes, which this library does not have yet; until then the defaults do nothing and a
// device overrides them only for its own state.
#pragma once

#include "src/main/cpp/io/IoDevice.h"

namespace mvr::core {
class Transport;
class TransportNode;
} // namespace mvr::core

namespace mvr::preferences {

class AudioBus;
class AudioIoDeviceConnection;
class UserDefinedAudioBus;

class AudioHostApiIoDevice : public engine::IoDevice {
public:
    ~AudioHostApiIoDevice() override = default;

    // Object-manager thread: the model transport asks to start playing.
    virtual void requestTransportStart(mvr::core::Transport*) {}
    // Audio thread: the transport node stops.
    virtual void requestTransportStop(mvr::core::TransportNode*) {}
    // Audio thread: the transport node is ready to play.
    virtual void transportReadyToStart(mvr::core::TransportNode*) {}

    virtual void userDefinedAudioOutputBusAdded(UserDefinedAudioBus*) {}
    virtual void userDefinedAudioOutputBusRemoved(UserDefinedAudioBus*) {}
    virtual void userDefinedAudioInputBusAdded(UserDefinedAudioBus*) {}
    virtual void userDefinedAudioInputBusRemoved(UserDefinedAudioBus*) {}
    virtual void audioOutputConnectionAdded(AudioIoDeviceConnection*) {}
    virtual void audioOutputConnectionRemoved(AudioIoDeviceConnection*) {}
    virtual void audioInputConnectionAdded(AudioIoDeviceConnection*) {}
    virtual void audioInputConnectionRemoved(AudioIoDeviceConnection*) {}
    virtual void audioInputBusRenamed(AudioBus*) {}
    virtual void audioOutputBusRenamed(AudioBus*) {}
};

} // namespace mvr::preferences
