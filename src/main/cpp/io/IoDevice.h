// The contract between the engine and whatever supplies and consumes audio: the audio host APIs (ALSA,
// JACK, PulseAudio, dummy) implement it, and the offline rendering device does too.
//
// The device owns the real-time thread that calls Engine::process once per device block, with the
// block's CLOCK_REALTIME time stamp in nanoseconds; setEngine(nullptr) must guarantee that no call reaches
// the engine after it returns (the devices guard the call with their own lock). The engine reads the
// rates, sizes and latencies on the model thread, and pushes silence to the outputs itself while it
// renders offline. Reference counted; the engine holds one reference.
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"

#include <cstdint>

namespace engine {

class AudioBuffer;
class Context;
class Engine;

class IoDevice : public base::core::Object {
public:
    // Handed to plug-in host processes with the device's id and name.
    enum IoDeviceType : int32_t {
        RENDERING_OR_DUMMY = 1,
        ALSA = 5,
        PULSE_AUDIO = 6,
        JACK = 8,
    };

    virtual void updateContext(Context const*) {}
    virtual void open() = 0;
    virtual void startProcessing() = 0;
    // The device starts or stops calling the engine (null = stop).
    virtual void setEngine(Engine* engine) = 0;
    virtual void stopProcessing() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isRealTime() const = 0;
    virtual IoDeviceType getIoDeviceType() const = 0;
    virtual base::core::String getIoDeviceId() const = 0;
    virtual base::core::String getIoDeviceFriendlyName() const = 0;
    virtual double getUsedSampleRate() const = 0;
    virtual int getUsedBlockSize() const = 0;
    virtual bool isInputPhysical(int channel) const = 0;
    virtual int getInputLatencyInSamples(int channel) const = 0;
    virtual int getOutputLatencyInSamples() const = 0;
    // Reads the frames of the given device inputs into the listed buffer channels at offset of the block.
    virtual void pullInput(AudioBuffer* dst, int const* channels, int channelCount, unsigned int frames,
                           unsigned int offset) = 0;
    // Writes the listed buffer channels, in the order of the device outputs starting at the pair the
    // caller addresses, at offset of the current device block.
    virtual void pushOutput(AudioBuffer const* src, int const* channels, int channelCount, unsigned int frames,
                            unsigned int offset) = 0;
    virtual int getInputChannelCount() const = 0;
    virtual int getOutputChannelCount() const = 0;
    // The watchdog's last resort; false means the device did not recover. The base cannot recover.
    virtual bool recoverDueToDeviceNotResponding();
};

} // namespace engine
