/*
 * Turns calls on the host API into calls on a runtime object and reports the results through the
 * base class. Loading opens the client first and then publishes the ports, since the port list is
 * read only while a client is open. A failed open travels up as an exception through openClient()
 * and loadApi(), whereas connectToJack() catches it and keeps its text as the error message. The
 * methods that use the runtime check it for null first, so without one they skip the JACK work.
 */
#include "src/main/model-cpp/preferences/jack/JackAudioHostApi.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "src/main/cpp/io/IoDevice.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"
#include "src/main/model-cpp/preferences/jack/JackAudioIoDevice.h"
#include "src/main/model-cpp/preferences/jack/JackHostApiRuntime.h"
#include "src/main/model-cpp/preferences/jack/JackRuntime.h"

namespace mvr::preferences {

JackAudioHostApi::JackAudioHostApi() : mOwnRuntime(std::make_unique<JackRuntime>(this)) {
    mRuntime = mOwnRuntime.get();
}

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// JackRuntime type, which the header only declares.
JackAudioHostApi::~JackAudioHostApi() = default;

void JackAudioHostApi::loadApi() {
    openClient();
    updateClientsAndPorts();
    // Asks the runtime again instead of assuming success: with a null runtime openClient() does
    // nothing, and the API must then end up unloaded.
    if (mRuntime && mRuntime->hasOpenClient())
        JackAudioHostApiBase::loadApi();
    else
        JackAudioHostApiBase::unloadApi();
}

void JackAudioHostApi::unloadApi() {
    closeClient();
    JackAudioHostApiBase::unloadApi();
}

void JackAudioHostApi::openClient() {
    if (mRuntime)
        mRuntime->openClient();
}

void JackAudioHostApi::closeClient() {
    if (mRuntime)
        mRuntime->closeClient();
}

void JackAudioHostApi::jackClientShutdown() {
    base::core::String const reason("Jack client was shutdown");
    setIsConnectedToJack(false);
    setErrorMessage(reason);
    audioBackendDied(reason);
    // The device and the runtime forget the client; the node manager applies changes itself from now on.
    if (mRuntime)
        mRuntime->forgetClientAfterShutdown();
    mvr::engine_configuration::EngineConfiguration::audioCallbackThreadDied();
}

void JackAudioHostApi::updateDeviceMetadata(AudioIoDevice*) {}

void JackAudioHostApi::getSelectableDevices() {}

AudioIoDevice* JackAudioHostApi::getMasterAudioIoDevice() const {
    return getAudioDevice();
}

void JackAudioHostApi::updateClientsAndPorts() {
    // Returns before the definition begins, so without a client the ports published earlier are
    // left as they are.
    if (!mRuntime || !mRuntime->hasOpenClient())
        return;
    base::core::String const own = mRuntime->getClientName();
    beginDefineClientsAndPorts();
    for (int pass = 0; pass < 2; ++pass) {
        bool const outputs = pass == 0;
        for (base::core::String const& full : outputs ? mRuntime->getOutputPortNames() : mRuntime->getInputPortNames()) {
            // Splits at the first colon only: "system:playback_1" gives client "system" and port
            // "playback_1", while "a:b:c" gives "a" and "b:c". A name without a colon is skipped.
            uint64_t colon = full.indexOf(base::core::Char(':'));
            if (colon == base::core::String::NoIndex)
                continue;
            base::core::String client = full.substring(0, colon);
            if (client == own)
                continue;
            base::core::String port = full.substring(colon + 1);
            if (outputs)
                addAudioOutputPort(client, port);
            else
                addAudioInputPort(client, port);
        }
    }
    endDefineClientsAndPorts();
    if (mRuntime->hasJackDevice() && mRuntime->isJackDeviceRunning())
        mRuntime->reapplyJackDeviceConnections();
}

void JackAudioHostApi::connectToJack() {
    if (!mRuntime)
        return;
    try {
        mRuntime->openClient();
        setErrorMessage(base::core::String(""));
    } catch (base::core::IOException const& e) {
        setErrorMessage(e.getMessage());
    }
}

void JackAudioHostApi::doSetShouldBeTransportSyncMaster(bool shouldBeTransportSyncMaster) {
    JackAudioHostApiBase::doSetShouldBeTransportSyncMaster(shouldBeTransportSyncMaster);
    if (!mRuntime || !mRuntime->hasJackDevice())
        return;
    // Compares with the role the device still holds, so asking for the same role twice registers
    // nothing again; the device's flag may therefore be updated only after this block.
    if (mRuntime->isJackDeviceRunning() && mRuntime->isJackDeviceTransportMaster() != shouldBeTransportSyncMaster) {
        if (shouldBeTransportSyncMaster) {
            if (mRuntime->registerTimebaseMaster() != 0) {
                base::core::OutputStream* err = base::core::getError();
                err->writeLine("Could not register as JACK transport master");
                err->flush();
            }
        } else {
            mRuntime->releaseTimebaseMaster();
        }
    }
    // Also after a failed registration: the device keeps what was asked for, and a device created later
    // starts from the attribute.
    mRuntime->setJackDeviceTransportMaster(shouldBeTransportSyncMaster);
}

base::core::SmartPtr<engine::IoDevice> JackAudioHostApi::createDeviceInstance(long) {
    if (!mRuntime)
        return nullptr;
    // Null when no device is selected or it is of another type; the runtime is still asked for a
    // device, but no model device is linked to it.
    auto* modelDevice = dynamic_cast<JackAudioIoDevice*>(getAudioDevice());
    base::core::SmartPtr<AudioHostApiIoDevice> device =
        mRuntime->createDevice(modelDevice, getShouldBeTransportSyncMaster());
    if (device && modelDevice)
        modelDevice->setRunningDevice(device.get());
    // Builds a second smart pointer from the raw one, which relies on the reference count living
    // in the object itself.
    return base::core::SmartPtr<engine::IoDevice>(device.get());
}

} // namespace mvr::preferences
