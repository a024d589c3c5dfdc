// The JACK device: the engine as one client of a JACK server. Each user-defined bus of the model device
// gets one JACK port per channel (a mono bus one port named like the bus, a stereo bus "<name>-L" and
// "<name>-R"), the model device's connections are made between those ports and other clients' ports, and
// JACK's process callback runs the engine's block loop. As JACK's timebase master it tells the server the
// position of the engine's transport, and it follows JACK's transport start and stop.
//
// Threads: the contract's operations and the bus and connection hooks run on the object-manager thread;
// the process, sync and timebase callbacks, updateContext, pullInput, pushOutput and the transport hooks
// on JACK's process thread. The device lock serialises a period, the sync and timebase callbacks and
// setEngine; each port table has a spin lock of its own, taken inside the device lock during a period
// (lock order: device, then port table) and around table edits on the object-manager thread. A period
// allocates nothing.
//
// Life: created by the host API's createDeviceInstance -> open (ports registered, process callback set) ->
// startProcessing (activated, sync and timebase set, connections made) -> setEngine(engine) -> periods ->
// setEngine(nullptr) -> stopProcessing (deactivated) -> close (ports unregistered; the client stays open,
// the host API owns it) -> released with the last reference.
#pragma once

#include "base/core/Mutex.h"
#include "src/main/cpp/core/TimeSignature.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"
#include "src/main/model-cpp/preferences/jack/JackDynamicLibrary.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mvr::core {
class EngineObject;
class TransportNode;
} // namespace mvr::core

namespace mvr::preferences {

class JackAudioIoDevice;
class JackRuntime;

class JackIoDevice : public AudioHostApiIoDevice {
public:
    static constexpr int CHANNEL_COUNT = 256;
    // The transport model object's message: the transport is starting.
    static constexpr unsigned int TRANSPORT_STARTING_MESSAGE = 5;
    static constexpr double TICKS_PER_BEAT = 960;

    // The position JACK receives for the engine's first beat time, signature and tempo of a chunk.
    struct BarBeatTick {
        int32_t bar;
        int32_t beat;
        int32_t tick;
        double barStartTick;
        float beatsPerBar;
        float beatType;
    };
    // Bars and beats count from 1; beats are of the signature's note value. A signature without a
    // numerator counts as the engine's default one.
    static BarBeatTick barBeatTickOf(engine::BeatTime beatTime, engine::TimeSignature signature);

    JackIoDevice(JackRuntime* runtime, JackAudioIoDevice* modelDevice, bool transportMaster);
    // Stops and closes a device still open; the model device stops sending edits here and the runtime
    // forgets the device.
    ~JackIoDevice() override;

    // ---- the device contract ----
    void updateContext(engine::Context const* context) override;
    // Opens the host API's client, reads rate and block size, registers the buses' ports.
    void open() override;
    void startProcessing() override;
    void setEngine(engine::Engine* engine) override;
    void stopProcessing() override;
    void close() override;
    bool isOpen() const override { return mClient != nullptr; }
    bool isRealTime() const override { return true; }
    IoDeviceType getIoDeviceType() const override { return JACK; }
    base::core::String getIoDeviceId() const override { return base::core::String("jack"); }
    base::core::String getIoDeviceFriendlyName() const override { return base::core::String("jack"); }
    double getUsedSampleRate() const override { return mSampleRate; }
    int getUsedBlockSize() const override { return int(mBlockSize); }
    bool isInputPhysical(int) const override { return true; }
    int getInputLatencyInSamples(int) const override { return mInputLatency; }
    int getOutputLatencyInSamples() const override { return mOutputLatency; }
    // Process thread. Every channel of the buffer is served: a listed channel without a port reads
    // silence or is discarded, and so is a buffer channel beyond the listed ones.
    void pullInput(engine::AudioBuffer* destination, int const* channels, int channelCount, unsigned int frames,
                   unsigned int offset) override;
    void pushOutput(engine::AudioBuffer const* source, int const* channels, int channelCount, unsigned int frames,
                    unsigned int offset) override;
    int getInputChannelCount() const override { return CHANNEL_COUNT; }
    int getOutputChannelCount() const override { return CHANNEL_COUNT; }
    // JACK keeps calling or has shut down (which is reported on its own): the watchdog keeps watching.
    // A client that could not be activated again after a bus's ports were removed never calls again:
    // no recovery, so the application learns that the device stopped responding.
    bool recoverDueToDeviceNotResponding() override { return !mActivationLost.load(); }

    // ---- transport and model hooks ----
    void requestTransportStart(mvr::core::Transport* transport) override;
    void requestTransportStop(mvr::core::TransportNode* transportNode) override;
    void transportReadyToStart(mvr::core::TransportNode* transportNode) override;
    void userDefinedAudioOutputBusAdded(UserDefinedAudioBus* bus) override;
    void userDefinedAudioOutputBusRemoved(UserDefinedAudioBus* bus) override;
    void userDefinedAudioInputBusAdded(UserDefinedAudioBus* bus) override;
    void userDefinedAudioInputBusRemoved(UserDefinedAudioBus* bus) override;
    void audioOutputConnectionAdded(AudioIoDeviceConnection* connection) override;
    void audioOutputConnectionRemoved(AudioIoDeviceConnection* connection) override;
    void audioInputConnectionAdded(AudioIoDeviceConnection* connection) override;
    void audioInputConnectionRemoved(AudioIoDeviceConnection* connection) override;
    void audioInputBusRenamed(AudioBus* bus) override;
    void audioOutputBusRenamed(AudioBus* bus) override;

    // ---- for the host API (object-manager thread) ----
    bool isRunning() const { return mRunning.load(std::memory_order_relaxed); }
    bool isTransportMaster() const { return mTransportMaster; }
    void setTransportMaster(bool master) { mTransportMaster = master; }
    // jack_set_timebase_callback's result; -1 without a client.
    int registerTimebase();
    void releaseTimebase();
    // Every input connection, then every output connection.
    void connectAll();
    // The server is gone: no more JACK calls, the ports are forgotten with the client.
    void clientShutDown();
    // The runtime goes away before the device.
    void forgetRuntime();

    // ---- JACK's process thread ----
    int processPeriod(JackFrames frames);
    int syncTransport(JackTransportState state);
    void writePosition(JackPosition* position);

private:
    // What the device knows of the engine it drives; replaced whole by setEngine.
    struct EngineBinding {
        engine::Engine* engine = nullptr;
        // Set by updateContext on the process thread; read by the timebase callback after the period.
        engine::Context const* context = nullptr;
        mvr::core::EngineObject* transport = nullptr;
        // The document's transport node, which follows JACK's transport start and stop.
        mvr::core::TransportNode* transportNode = nullptr;
        int32_t lastTransportState = JACK_TRANSPORT_STOPPED;
        bool startPending = false;
        std::atomic<bool> readyToStart{false};
    };

    // Which bus registered the port of a channel, and as which of its channels.
    struct PortOwner {
        AudioBus const* bus = nullptr;
        int32_t busChannel = 0;
        bool stereo = false;
    };

    void registerBusPorts(AudioBus* bus, bool input);
    // Takes a bus's ports out of the tables (and the list in use) and appends them to `taken`.
    void takeOutBusPorts(AudioBus const* bus, bool input, std::vector<JackPortHandle*>& taken);
    // jack_port_unregister for each; a running device does it with its client deactivated.
    void unregisterPorts(std::vector<JackPortHandle*> const& ports);
    // A connection between two ports by their full names, as jack_connect takes them.
    struct PortConnection {
        std::string source;
        std::string destination;
    };
    // Every connection of the device's ports (both directions, whoever made it).
    std::vector<PortConnection> connectionsOfOwnPorts() const;
    // Makes the connections again; those made already count as made.
    void reconnect(std::vector<PortConnection> const& connections);
    void unregisterBusPorts(AudioBus const* bus, bool input);
    void unregisterAllPorts();
    // jack_deactivate once no period is under way.
    void deactivateBetweenPeriods();
    void renameBusPorts(AudioBus* bus, bool input);
    void connect(AudioIoDeviceConnection* connection, bool input);
    void disconnect(AudioIoDeviceConnection* connection, bool input);
    JackPortHandle* portOf(int32_t channel, bool input) const;
    void sendTransportStarting(EngineBinding const& binding);
    JackDynamicLibrary& jack() const { return *mLibrary; }

    JackRuntime* mRuntime;
    JackDynamicLibrary* mLibrary;
    base::core::SmartPtr<JackAudioIoDevice> mModelDevice;
    double mSampleRate = 0;
    JackFrames mBlockSize = 0;
    int32_t mInputLatency = 0;
    int32_t mOutputLatency = 0;
    JackClientHandle* mClient = nullptr;

    // Written on the object-manager thread under the table's lock; read there freely and in a period
    // under the lock.
    JackPortHandle* mInputPorts[CHANNEL_COUNT] = {};
    JackPortHandle* mOutputPorts[CHANNEL_COUNT] = {};
    base::core::SpinMutex mInputPortLock{16};
    base::core::SpinMutex mOutputPortLock{16};
    // Object-manager thread only.
    PortOwner mInputOwners[CHANNEL_COUNT];
    PortOwner mOutputOwners[CHANNEL_COUNT];
    // Channels with an output port, cleared at the start of every period; guarded by the output lock.
    std::vector<int32_t> mOutputChannelsInUse;
    std::vector<float> mSilence;

    std::unique_ptr<EngineBinding> mBinding; // guarded by mDeviceLock
    base::core::SpinMutex mDeviceLock{16};
    int64_t mPredictedPeriodTime = 0;
    bool mResetTiming = true;
    std::atomic<bool> mRunning{false};
    // The client stayed inactive after a removal of ports (jack_activate failed); read by the watchdog on
    // the document's object-manager thread.
    std::atomic<bool> mActivationLost{false};
    // Set while the client is being deactivated: a period then only clears the outputs.
    std::atomic<bool> mQuiet{false};
    // Periods between their entry into processPeriod and their return.
    std::atomic<int> mPeriodsUnderWay{0};
    bool mTransportMaster;
};

} // namespace mvr::preferences
