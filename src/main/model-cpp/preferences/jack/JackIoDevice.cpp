#include "src/main/model-cpp/preferences/jack/JackIoDevice.h"

#include "base/core/Mutex.h"
#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "src/main/model-cpp/transport/TransportNode.h"
#include "model-gen/mavro_preferences/AudioIoDeviceConnectionState.h"
#include "model-gen/mavro_preferences/PreferencesAudioBusType.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"
#include "src/main/model-cpp/preferences/AudioBus.h"
#include "src/main/model-cpp/preferences/AudioIoDeviceConnection.h"
#include "src/main/model-cpp/preferences/HostTimeSmoothing.h"
#include "src/main/model-cpp/preferences/jack/JackAudioIoDevice.h"
#include "src/main/model-cpp/preferences/jack/JackRuntime.h"
#include "src/main/model-cpp/preferences/UserDefinedAudioBus.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <string>
#include <thread>

namespace mvr::preferences {

namespace {

// The library makes its process thread asynchronously cancellable and cancels it when the client is
// deactivated: a cancel arriving while a callback runs would end the thread anywhere in the engine's block
// (inside the "audio" pool's wait, holding the device's lock). Cancellation is held off for the length of
// each callback; a cancel that came meanwhile takes effect as the callback returns to the library, where
// nothing of the engine's is left to unwind (hence no scope object: its destructor would be noexcept).
// Real-time safe: no system call.
int holdOffCancellation() noexcept {
    int state = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    return state;
}

// JACK's process thread.
int processCallback(JackFrames frames, void* argument) {
    int const state = holdOffCancellation();
    int const result = static_cast<JackIoDevice*>(argument)->processPeriod(frames);
    pthread_setcancelstate(state, nullptr);
    return result;
}

int syncCallback(JackTransportState transportState, JackPosition*, void* argument) {
    int const state = holdOffCancellation();
    int const result = static_cast<JackIoDevice*>(argument)->syncTransport(transportState);
    pthread_setcancelstate(state, nullptr);
    return result;
}

void timebaseCallback(JackTransportState, JackFrames, JackPosition* position, int, void* argument) {
    int const state = holdOffCancellation();
    static_cast<JackIoDevice*>(argument)->writePosition(position);
    pthread_setcancelstate(state, nullptr);
}

void writeError(char const* text) {
    base::core::OutputStream* error = base::core::getError();
    error->writeLine(text);
    error->flush();
}

// Floor division and its remainder, so that positions before the start keep beats inside the bar.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The JACK port name of one bus channel: the bus's name, with "-L" or "-R" on a stereo bus.
std::string portName(AudioBus const* bus, int32_t busChannel, bool stereo) {
    std::string name = bus->getName().getStdString();
    if (stereo)
        name += busChannel == 0 ? "-L" : "-R";
    return name;
}

bool isStereo(AudioBus const* bus) {
    return bus->getBusType() == PreferencesAudioBusType::STEREO;
}

bool hasPorts(AudioBus const* bus) {
    return bus->getBusType() == PreferencesAudioBusType::STEREO || bus->getBusType() == PreferencesAudioBusType::MONO;
}

} // namespace

JackIoDevice::BarBeatTick JackIoDevice::barBeatTickOf(engine::BeatTime beatTime, engine::TimeSignature signature) {
    if (signature.getNumerator() <= 0)
        signature = engine::TimeSignature(engine::TimeSignature::DEFAULT_VALUE);
    int64_t const n = signature.getNumerator();
    int64_t const d = signature.getDenominator();
    // 2^32 per quarter note: 2^34 per whole note, d beats per whole note.
    double const beats = std::ldexp(double(beatTime), -34) * double(d);
    double const whole = std::floor(beats);
    int64_t const wholeBeats = int64_t(whole);
    int64_t const bars = floorDiv(wholeBeats, n);
    BarBeatTick position{};
    position.bar = int32_t(bars + 1);
    position.beat = int32_t(wholeBeats - bars * n + 1);
    position.tick = int32_t((beats - whole) * TICKS_PER_BEAT);
    position.barStartTick = double(bars * n) * TICKS_PER_BEAT;
    position.beatsPerBar = float(n);
    position.beatType = float(d);
    return position;
}

JackIoDevice::JackIoDevice(JackRuntime* runtime, JackAudioIoDevice* modelDevice, bool transportMaster)
    : mRuntime(runtime), mLibrary(&runtime->getLibrary()), mModelDevice(modelDevice),
      mTransportMaster(transportMaster) {
    // Two entries per stereo bus on every channel would be the most; a period never grows the list.
    mOutputChannelsInUse.reserve(2 * CHANNEL_COUNT);
}

JackIoDevice::~JackIoDevice() {
    // The owner should have stopped and closed it: JACK must not call into a device that is gone.
    if (mClient) {
        stopProcessing();
        close();
    }
    if (mModelDevice && mModelDevice->getRunningDevice() == this)
        mModelDevice->setRunningDevice(nullptr);
    if (mRuntime)
        mRuntime->forgetDevice(this);
}

void JackIoDevice::forgetRuntime() {
    clientShutDown();
    mRuntime = nullptr;
}

// ---- the device contract ----

void JackIoDevice::updateContext(engine::Context const* context) {
    // Inside the period, which holds the device lock.
    if (mBinding)
        mBinding->context = context;
}

void JackIoDevice::open() {
    mResetTiming = true;
    if (mRuntime)
        mRuntime->openClient();
    mClient = mRuntime ? mRuntime->getClient() : nullptr;
    if (!mClient)
        throw base::core::IOException(base::core::String("Could not connect to Jack"));
    mRuntime->setDevice(this);

    mSampleRate = double(jack().jack_get_sample_rate(mClient));
    mBlockSize = jack().jack_get_buffer_size(mClient);
    mSilence.assign(mBlockSize, 0.0f);

    if (mModelDevice) {
        for (uint64_t i = 0; i < mModelDevice->getUserDefinedAudioInputBusCount(); ++i)
            registerBusPorts(mModelDevice->getUserDefinedAudioInputBusAt(i), true);
        for (uint64_t i = 0; i < mModelDevice->getUserDefinedAudioOutputBusCount(); ++i)
            registerBusPorts(mModelDevice->getUserDefinedAudioOutputBusAt(i), false);
    }
    jack().jack_set_process_callback(mClient, processCallback, this);
}

void JackIoDevice::startProcessing() {
    mResetTiming = true;
    if (!mClient)
        throw base::core::IOException(base::core::String("Could not connect to Jack"));
    mQuiet.store(false);
    int const result = jack().jack_activate(mClient);
    if (result != 0)
        throw base::core::IOException(
            base::core::String(base::core::StringBuilder("jack_activate returned: ") + base::core::String::fromInt(result)));
    mRunning.store(true, std::memory_order_relaxed);
    mActivationLost.store(false);
    if (mTransportMaster && registerTimebase() != 0)
        writeError("Could not register as JACK transport master");
    if (jack().jack_set_sync_callback(mClient, syncCallback, this) != 0)
        writeError("Could not set JACK sync callback");
    connectAll();
}

void JackIoDevice::setEngine(engine::Engine* engine) {
    // Built and freed outside the lock: a period never waits for the allocator.
    std::unique_ptr<EngineBinding> binding;
    if (engine) {
        binding = std::make_unique<EngineBinding>();
        binding->engine = engine;
        auto const* root = dynamic_cast<mvr::core::EngineObjectNode const*>(engine->getRootNode());
        auto const* document =
            root ? dynamic_cast<mvr::core::MavroDocument const*>(root->getModelObject()) : nullptr;
        binding->transport = document ? document->getTransport() : nullptr;
        auto const* documentNode = dynamic_cast<mvr::core::MavroDocumentNode const*>(root);
        binding->transportNode = documentNode ? documentNode->getTransport() : nullptr;
    }
    {
        base::core::SpinLockGuard guard(mDeviceLock);
        mBinding.swap(binding);
    }
}

void JackIoDevice::stopProcessing() {
    if (mClient) {
        jack().jack_set_sync_callback(mClient, nullptr, nullptr);
        if (mTransportMaster)
            jack().jack_release_timebase(mClient);
        deactivateBetweenPeriods();
    }
    mRunning.store(false, std::memory_order_relaxed);
}

// JACK's deactivation ends the client's process thread by cancelling it as soon as the server has taken
// the client out of the graph, which the server does at the next cycle even when the client's period has
// not finished: a period under way (on a busy machine one can outlast a cycle) would be cut off in the
// middle, inside the engine and holding the device's locks. So the periods turn quiet first (they clear
// the outputs and return), and the deactivation waits until none is under way.
void JackIoDevice::deactivateBetweenPeriods() {
    mQuiet.store(true);
    auto const limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mPeriodsUnderWay.load() != 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    jack().jack_deactivate(mClient);
}

void JackIoDevice::close() {
    if (!mClient)
        return;
    unregisterAllPorts();
    mInputLatency = 0;
    mOutputLatency = 0;
    mClient = nullptr;
    if (mRuntime)
        mRuntime->forgetDevice(this);
}

void JackIoDevice::pullInput(engine::AudioBuffer* destination, int const* channels, int channelCount,
                             unsigned int frames, unsigned int offset) {
    if (!destination || offset >= mBlockSize)
        return;
    frames = std::min({frames, mBlockSize - offset, destination->getFrames()});
    uint32_t const width = destination->getChannels();
    float* samples = destination->data();
    {
        base::core::SpinLockGuard guard(mInputPortLock);
        for (uint32_t c = 0; c < width; ++c) {
            float const* source = mSilence.data();
            if (int(c) < channelCount && channels) {
                int const channel = channels[c];
                JackPortHandle* port = channel >= 0 && channel < CHANNEL_COUNT ? mInputPorts[channel] : nullptr;
                if (port)
                    source = static_cast<float const*>(jack().jack_port_get_buffer(port, mBlockSize)) + offset;
            }
            for (unsigned int f = 0; f < frames; ++f)
                samples[size_t(f) * width + c] = source[f];
        }
    }
    destination->afterWrite(false);
}

void JackIoDevice::pushOutput(engine::AudioBuffer const* source, int const* channels, int channelCount,
                              unsigned int frames, unsigned int offset) {
    if (!source || !channels || offset >= mBlockSize)
        return;
    frames = std::min({frames, mBlockSize - offset, source->getFrames()});
    uint32_t const width = source->getChannels();
    uint32_t const count = std::min(uint32_t(std::max(channelCount, 0)), width);
    float const* samples = source->data();
    base::core::SpinLockGuard guard(mOutputPortLock);
    for (uint32_t c = 0; c < count; ++c) {
        int const channel = channels[c];
        JackPortHandle* port = channel >= 0 && channel < CHANNEL_COUNT ? mOutputPorts[channel] : nullptr;
        // No port: the channel is discarded.
        if (!port)
            continue;
        float* target = static_cast<float*>(jack().jack_port_get_buffer(port, mBlockSize)) + offset;
        if (source->isCompressed()) {
            // One value per channel, in the pattern's slots.
            float const value = samples[c % engine::AudioBuffer::PATTERN_SLOTS];
            std::fill(target, target + frames, value);
        } else {
            for (unsigned int f = 0; f < frames; ++f)
                target[f] = samples[size_t(f) * width + c];
        }
    }
}

// ---- transport ----

void JackIoDevice::requestTransportStart(mvr::core::Transport*) {
    if (mClient)
        jack().jack_transport_start(mClient);
}

void JackIoDevice::requestTransportStop(mvr::core::TransportNode*) {
    if (mClient)
        jack().jack_transport_stop(mClient);
}

void JackIoDevice::transportReadyToStart(mvr::core::TransportNode*) {
    // Called from inside the period, which holds the device lock.
    if (mBinding)
        mBinding->readyToStart.store(true, std::memory_order_relaxed);
}

int JackIoDevice::registerTimebase() {
    if (!mClient)
        return -1;
    return jack().jack_set_timebase_callback(mClient, 0, timebaseCallback, this);
}

void JackIoDevice::releaseTimebase() {
    if (mClient)
        jack().jack_release_timebase(mClient);
}

void JackIoDevice::clientShutDown() {
    mRunning.store(false, std::memory_order_relaxed);
    mClient = nullptr;
    // The ports went with the client.
    {
        base::core::SpinLockGuard guard(mInputPortLock);
        std::fill(std::begin(mInputPorts), std::end(mInputPorts), nullptr);
    }
    {
        base::core::SpinLockGuard guard(mOutputPortLock);
        std::fill(std::begin(mOutputPorts), std::end(mOutputPorts), nullptr);
        mOutputChannelsInUse.clear();
    }
    std::fill(std::begin(mInputOwners), std::end(mInputOwners), PortOwner{});
    std::fill(std::begin(mOutputOwners), std::end(mOutputOwners), PortOwner{});
}

void JackIoDevice::sendTransportStarting(EngineBinding const& binding) {
    if (!binding.transport)
        return;
    if (mvr::core::NodeManager* manager = mvr::core::NodeManager::getInstance())
        manager->sendMessageToComponent(binding.transport, TRANSPORT_STARTING_MESSAGE, nullptr);
}

int JackIoDevice::processPeriod(JackFrames frames) {
    mPeriodsUnderWay.fetch_add(1);
    struct Leave {
        std::atomic<int>& underWay;
        ~Leave() { underWay.fetch_sub(1); }
    } const leave{mPeriodsUnderWay};
    int64_t time = realtimeClockNanos();
    if (mResetTiming)
        mResetTiming = false;
    else
        time = smoothHostTime(mPredictedPeriodTime, time);
    int64_t const rate = int64_t(mSampleRate);
    // The period's output is heard one period later: the engine's host time is the next period's start.
    mPredictedPeriodTime = time + (rate > 0 ? int64_t(frames) * NANOS_PER_SECOND / rate : 0);

    base::core::SpinLockGuard guard(mDeviceLock);
    {
        base::core::SpinLockGuard outputs(mOutputPortLock);
        for (int32_t channel : mOutputChannelsInUse) {
            if (JackPortHandle* port = mOutputPorts[channel])
                std::memset(jack().jack_port_get_buffer(port, frames), 0, size_t(frames) * sizeof(float));
        }
    }
    EngineBinding* binding = mBinding.get();
    // A period of another size than the one the engine was opened with (the server changed it; the
    // restart is on its way) stays silent: the engine would write past JACK's buffers. So do the periods
    // while the client is being deactivated.
    if (!binding || frames != mBlockSize || mQuiet.load())
        return 0;

    JackTransportState const state = jack().jack_transport_query(mClient, nullptr);
    if (state == JACK_TRANSPORT_ROLLING && binding->lastTransportState != JACK_TRANSPORT_ROLLING) {
        // A start through the sync handshake has announced itself already.
        if (binding->lastTransportState != JACK_TRANSPORT_STARTING)
            sendTransportStarting(*binding);
    }
    // The transport node follows JACK's transport: it starts when JACK rolls and stops when JACK stops,
    // whoever started or stopped JACK's transport.
    if (mvr::core::TransportNode* node = binding->transportNode) {
        if (state == JACK_TRANSPORT_ROLLING && binding->lastTransportState != JACK_TRANSPORT_ROLLING)
            node->transportStarted();
        else if (state == JACK_TRANSPORT_STOPPED && binding->lastTransportState != JACK_TRANSPORT_STOPPED)
            node->transportStopped();
    }

    // Nothing may escape into JACK's thread; a failed period is reported and the next one runs.
    try {
        binding->engine->process(mBlockSize, mPredictedPeriodTime);
    } catch (base::core::Exception const& e) {
        base::core::getError()->writeLine(e.getMessage());
    } catch (std::exception const& e) {
        base::core::getError()->writeLine(e.what());
    }
    binding->lastTransportState = state;
    return 0;
}

int JackIoDevice::syncTransport(JackTransportState state) {
    base::core::SpinLockGuard guard(mDeviceLock);
    EngineBinding* binding = mBinding.get();
    if (state != JACK_TRANSPORT_STARTING || !binding)
        return 1;
    if (!binding->startPending) {
        binding->readyToStart.store(false, std::memory_order_relaxed);
        sendTransportStarting(*binding);
        binding->startPending = true;
    }
    bool const ready = binding->readyToStart.load(std::memory_order_relaxed);
    if (ready)
        binding->startPending = false;
    return ready ? 1 : 0;
}

void JackIoDevice::writePosition(JackPosition* position) {
    base::core::SpinLockGuard guard(mDeviceLock);
    EngineBinding const* binding = mBinding.get();
    if (!position || !binding || !binding->context)
        return;
    engine::Context const* context = binding->context;
    BarBeatTick const bbt = barBeatTickOf(context->getBeatTimeAt(0), context->getTimeSignature());
    position->valid = JACK_POSITION_BBT;
    position->bar = bbt.bar;
    position->beat = bbt.beat;
    position->tick = bbt.tick;
    position->ticksPerBeat = TICKS_PER_BEAT;
    position->beatsPerBar = bbt.beatsPerBar;
    position->beatType = bbt.beatType;
    position->barStartTick = bbt.barStartTick;
    position->beatsPerMinute = context->getTempoAt(0);
}

// ---- ports of buses ----

JackPortHandle* JackIoDevice::portOf(int32_t channel, bool input) const {
    if (channel < 0 || channel >= CHANNEL_COUNT)
        return nullptr;
    return input ? mInputPorts[channel] : mOutputPorts[channel];
}

void JackIoDevice::registerBusPorts(AudioBus* bus, bool input) {
    if (!mClient || !bus || !hasPorts(bus))
        return;
    // A mapping shorter than the bus names no channel for its ports.
    if (!bus->hasCompleteChannelMapping())
        return;
    bool const stereo = isStereo(bus);
    PortOwner* owners = input ? mInputOwners : mOutputOwners;
    JackPortHandle** ports = input ? mInputPorts : mOutputPorts;
    base::core::SpinMutex& lock = input ? mInputPortLock : mOutputPortLock;
    for (int32_t busChannel = 0; busChannel < (stereo ? 2 : 1); ++busChannel) {
        int32_t const channel = bus->getDeviceChannel(uint64_t(busChannel));
        // Another bus holds the channel: its port stays, this one gets none.
        if (channel < 0 || channel >= CHANNEL_COUNT || owners[channel].bus)
            continue;
        std::string const name = portName(bus, busChannel, stereo);
        JackPortHandle* port = jack().jack_port_register(mClient, name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                         input ? JACK_PORT_IS_INPUT : JACK_PORT_IS_OUTPUT, 0);
        if (!port)
            continue;
        owners[channel] = PortOwner{bus, busChannel, stereo};
        base::core::SpinLockGuard guard(lock);
        ports[channel] = port;
        if (!input)
            mOutputChannelsInUse.push_back(channel);
    }
}

void JackIoDevice::takeOutBusPorts(AudioBus const* bus, bool input, std::vector<JackPortHandle*>& taken) {
    if (!bus)
        return;
    PortOwner* owners = input ? mInputOwners : mOutputOwners;
    JackPortHandle** ports = input ? mInputPorts : mOutputPorts;
    base::core::SpinMutex& lock = input ? mInputPortLock : mOutputPortLock;
    // By owner, not by the mapping: the mapping may have changed since the ports were made.
    for (int32_t channel = 0; channel < CHANNEL_COUNT; ++channel) {
        if (owners[channel].bus != bus)
            continue;
        owners[channel] = PortOwner{};
        JackPortHandle* port;
        {
            base::core::SpinLockGuard guard(lock);
            port = ports[channel];
            ports[channel] = nullptr;
            if (!input)
                mOutputChannelsInUse.erase(
                    std::remove(mOutputChannelsInUse.begin(), mOutputChannelsInUse.end(), channel),
                    mOutputChannelsInUse.end());
        }
        if (port)
            taken.push_back(port);
    }
}

// JACK's client library keeps a list of the client's ports. While the client is active, its notification
// thread walks that list whenever the server has the latencies recomputed, which it does after every
// change of the graph: after each port this device registers or unregisters, and after any other
// client's connection or activation. jack_port_unregister takes its port out of that list and frees the
// entry with no lock between the two threads, so unregistering a port while the walk runs lets the
// library read freed memory (the second port of a stereo bus, unregistered right after the first, meets
// the walk that the first one's graph change starts). The library walks the list only for an active
// client, and deactivating waits until a walk under way is over; so a running device unregisters with
// the client deactivated, then activates it again and puts the transport callbacks back. Deactivating
// breaks every connection of the client's ports, the ones that other programs or a patchbay made as well
// as the model device's: the connections of the ports that stay are noted first and made again
// afterwards, with the model device's. The buses that stay are silent for those few periods. A client
// that cannot be activated again never calls the engine again: the watchdog's recovery answers no.
void JackIoDevice::unregisterPorts(std::vector<JackPortHandle*> const& ports) {
    if (ports.empty() || !mClient)
        return;
    bool const active = isRunning();
    std::vector<PortConnection> kept;
    if (active) {
        kept = connectionsOfOwnPorts();
        deactivateBetweenPeriods();
    }
    // Out of the tables already: a period never sees a port that is gone.
    for (JackPortHandle* port : ports)
        jack().jack_port_unregister(mClient, port);
    if (!active)
        return;
    mResetTiming = true;
    mQuiet.store(false);
    int const result = jack().jack_activate(mClient);
    if (result != 0) {
        // The device stops running, as if stopped, and no period comes any more: the watchdog finds the
        // engine uncalled and tells the application that the device stopped responding.
        mRunning.store(false, std::memory_order_relaxed);
        mActivationLost.store(true);
        writeError((std::string("jack_activate returned: ") + std::to_string(result)).c_str());
        return;
    }
    if (mTransportMaster && registerTimebase() != 0)
        writeError("Could not register as JACK transport master");
    if (jack().jack_set_sync_callback(mClient, syncCallback, this) != 0)
        writeError("Could not set JACK sync callback");
    connectAll();
    reconnect(kept);
}

std::vector<JackIoDevice::PortConnection> JackIoDevice::connectionsOfOwnPorts() const {
    std::vector<PortConnection> connections;
    for (bool input : {true, false}) {
        JackPortHandle* const* ports = input ? mInputPorts : mOutputPorts;
        for (int32_t channel = 0; channel < CHANNEL_COUNT; ++channel) {
            JackPortHandle* port = ports[channel];
            if (!port)
                continue;
            char const** peers = jack().jack_port_get_all_connections(mClient, port);
            if (!peers)
                continue;
            std::string const own = jack().jack_port_name(port);
            for (char const** peer = peers; *peer; ++peer)
                connections.push_back(input ? PortConnection{*peer, own} : PortConnection{own, *peer});
            jack().jack_free(static_cast<void*>(peers));
        }
    }
    return connections;
}

void JackIoDevice::reconnect(std::vector<PortConnection> const& connections) {
    for (PortConnection const& connection : connections) {
        // Made already: one of the model device's, or between two of the device's own ports.
        int const result = jack().jack_connect(mClient, connection.source.c_str(), connection.destination.c_str());
        if (result != 0 && result != JACK_ALREADY_CONNECTED)
            writeError(("Could not connect " + connection.source + " to " + connection.destination +
                        " again: " + std::to_string(result))
                           .c_str());
    }
}

void JackIoDevice::unregisterBusPorts(AudioBus const* bus, bool input) {
    std::vector<JackPortHandle*> taken;
    takeOutBusPorts(bus, input, taken);
    unregisterPorts(taken);
}

void JackIoDevice::unregisterAllPorts() {
    // All at once: a running device deactivates its client once for them.
    std::vector<JackPortHandle*> taken;
    for (bool input : {true, false}) {
        PortOwner const* owners = input ? mInputOwners : mOutputOwners;
        for (int32_t channel = 0; channel < CHANNEL_COUNT; ++channel) {
            if (owners[channel].bus)
                takeOutBusPorts(owners[channel].bus, input, taken);
        }
    }
    unregisterPorts(taken);
}

void JackIoDevice::renameBusPorts(AudioBus* bus, bool input) {
    if (!mClient || !bus)
        return;
    PortOwner const* owners = input ? mInputOwners : mOutputOwners;
    for (int32_t channel = 0; channel < CHANNEL_COUNT; ++channel) {
        if (owners[channel].bus != bus)
            continue;
        if (JackPortHandle* port = portOf(channel, input)) {
            std::string const name = portName(bus, owners[channel].busChannel, owners[channel].stereo);
            jack().jack_port_set_name(port, name.c_str());
        }
    }
}

void JackIoDevice::userDefinedAudioOutputBusAdded(UserDefinedAudioBus* bus) {
    registerBusPorts(bus, false);
}

void JackIoDevice::userDefinedAudioOutputBusRemoved(UserDefinedAudioBus* bus) {
    unregisterBusPorts(bus, false);
}

void JackIoDevice::userDefinedAudioInputBusAdded(UserDefinedAudioBus* bus) {
    registerBusPorts(bus, true);
}

void JackIoDevice::userDefinedAudioInputBusRemoved(UserDefinedAudioBus* bus) {
    unregisterBusPorts(bus, true);
}

void JackIoDevice::audioInputBusRenamed(AudioBus* bus) {
    renameBusPorts(bus, true);
}

void JackIoDevice::audioOutputBusRenamed(AudioBus* bus) {
    renameBusPorts(bus, false);
}

// ---- connections ----

void JackIoDevice::connectAll() {
    if (!mModelDevice)
        return;
    for (uint64_t i = 0; i < mModelDevice->getAudioInputConnectionCount(); ++i)
        connect(mModelDevice->getAudioInputConnectionAt(i), true);
    for (uint64_t i = 0; i < mModelDevice->getAudioOutputConnectionCount(); ++i)
        connect(mModelDevice->getAudioOutputConnectionAt(i), false);
}

void JackIoDevice::connect(AudioIoDeviceConnection* connection, bool input) {
    if (!connection || !mClient)
        return;
    JackPortHandle* own = portOf(connection->getChannel(), input);
    std::string const peer =
        connection->getClientName().getStdString() + ":" + connection->getPortName().getStdString();
    JackPortHandle* peerPort = own ? jack().jack_port_by_name(mClient, peer.c_str()) : nullptr;
    if (!own || !peerPort) {
        connection->setConnectionState(AudioIoDeviceConnectionState::NOT_CONNECTED);
        return;
    }
    char const* ownName = jack().jack_port_name(own);
    int const result = input ? jack().jack_connect(mClient, peer.c_str(), ownName)
                             : jack().jack_connect(mClient, ownName, peer.c_str());
    if (result != 0 && result != JACK_ALREADY_CONNECTED) {
        connection->setConnectionState(AudioIoDeviceConnectionState::NOT_CONNECTED);
        return;
    }
    bool const physical = (jack().jack_port_flags(peerPort) & JACK_PORT_IS_PHYSICAL) != 0;
    connection->setConnectionState(physical ? AudioIoDeviceConnectionState::CONNECTED_TO_PHYSICAL_PORT
                                            : AudioIoDeviceConnectionState::CONNECTED_TO_VIRTUAL_PORT);
    if (physical) {
        int32_t const latency = int32_t(jack().jack_port_get_total_latency(mClient, own));
        int32_t& held = input ? mInputLatency : mOutputLatency;
        held = std::max(held, latency);
    }
    mModelDevice->setActiveInputLatency(mInputLatency);
    mModelDevice->setActiveOutputLatency(mOutputLatency);
}

void JackIoDevice::disconnect(AudioIoDeviceConnection* connection, bool input) {
    if (!connection || !mClient)
        return;
    JackPortHandle* own = portOf(connection->getChannel(), input);
    if (!own)
        return;
    std::string const peer =
        connection->getClientName().getStdString() + ":" + connection->getPortName().getStdString();
    char const* ownName = jack().jack_port_name(own);
    if (input)
        jack().jack_disconnect(mClient, peer.c_str(), ownName);
    else
        jack().jack_disconnect(mClient, ownName, peer.c_str());
}

void JackIoDevice::audioOutputConnectionAdded(AudioIoDeviceConnection* connection) {
    if (isRunning())
        connect(connection, false);
}

void JackIoDevice::audioOutputConnectionRemoved(AudioIoDeviceConnection* connection) {
    if (isRunning())
        disconnect(connection, false);
}

void JackIoDevice::audioInputConnectionAdded(AudioIoDeviceConnection* connection) {
    if (isRunning())
        connect(connection, true);
}

void JackIoDevice::audioInputConnectionRemoved(AudioIoDeviceConnection* connection) {
    if (isRunning())
        disconnect(connection, true);
}

} // namespace mvr::preferences
