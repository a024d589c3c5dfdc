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
// nothing by default. The transport hooks by default act on the transport at once: the start request is
// announced to the application, ready-to-start starts the node (which reports the start), a stop stops it
// (which reports the stop); a device that follows an outside transport overrides them.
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

    // Object-manager thread: the model transport asks to start playing; the default invokes its
    // "transport_starting" operation towards the application.
    virtual void requestTransportStart(mvr::core::Transport* transport);
    // Audio thread: the transport node asks to stop; the default stops it at once and, unless it is a
    // preview transport, reports the stop to its model object.
    virtual void requestTransportStop(mvr::core::TransportNode* transportNode);
    // Audio thread: the transport node is ready to play; the default starts it and, unless it is a
    // preview transport, reports the start to its model object.
    virtual void transportReadyToStart(mvr::core::TransportNode* transportNode);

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
