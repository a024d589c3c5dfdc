// The audio and note buses of a plug-in instance with its latency, as they travel to the engine. A bus is
// a name and the plug-in's flat channel indices that form it. Counts are taken as they come and the lists
// grow while they are read. Built on the thread that runs the plug-in's requests, read on the engine's
// reply thread; not shared.
#pragma once

#include "base/core/InputStream.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"

#include <cstdint>
#include <vector>

class PluginAudioBus : public base::core::Object {
public:
    // Channels firstIndex to firstIndex + channelCount - 1.
    PluginAudioBus(base::core::String name, int32_t firstIndex, int32_t channelCount);
    // A one-channel bus.
    PluginAudioBus(base::core::String name, int32_t index);
    // A two-channel bus: firstIndex and firstIndex + 1.
    static PluginAudioBus* createStereo(base::core::String name, int32_t firstIndex);
    explicit PluginAudioBus(base::core::InputStream* in);
    void write(base::core::OutputStream* out) const;

    base::core::String const& getName() const noexcept { return mName; }
    void setName(base::core::String const& name) { mName = name; }
    std::vector<int32_t> const& getChannelIndices() const noexcept { return mChannels; }

private:
    base::core::String mName;
    std::vector<int32_t> mChannels;
};

class PluginAudioContext;
class PluginInstance;

class PluginIOState : public base::core::Object {
public:
    PluginIOState();
    // Captures a live instance: its buses, note flags and latency, then its audio context (made by the
    // instance's proxy handler) and the adapter's native context on top of it. Main thread.
    explicit PluginIOState(PluginInstance* instance);
    ~PluginIOState() override;
    explicit PluginIOState(base::core::InputStream* in);
    void write(base::core::OutputStream* out) const;
    // Same bus counts, note flags and channel lists; names and latency do not count.
    bool hasSameBusesAs(PluginIOState const* other) const;

    void addInputBus(PluginAudioBus* bus) { mInputs.emplace_back(bus); }
    void addOutputBus(PluginAudioBus* bus) { mOutputs.emplace_back(bus); }
    std::vector<base::core::SmartPtr<PluginAudioBus>> const& getInputBuses() const noexcept { return mInputs; }
    std::vector<base::core::SmartPtr<PluginAudioBus>> const& getOutputBuses() const noexcept { return mOutputs; }
    void setHasNoteInput(bool has) noexcept { mHasNoteInput = has; }
    bool hasNoteInput() const noexcept { return mHasNoteInput; }
    void setHasNoteOutput(bool has) noexcept { mHasNoteOutput = has; }
    bool hasNoteOutput() const noexcept { return mHasNoteOutput; }
    void setLatency(int32_t samples) noexcept { mLatency = samples; }
    int32_t getLatency() const noexcept { return mLatency; }
    // Null for a state read from a stream.
    PluginAudioContext* getAudioContext() const noexcept { return mAudioContext.get(); }

private:
    std::vector<base::core::SmartPtr<PluginAudioBus>> mInputs;
    std::vector<base::core::SmartPtr<PluginAudioBus>> mOutputs;
    bool mHasNoteInput = false;
    bool mHasNoteOutput = false;
    int32_t mLatency = 0;
    base::core::SmartPtr<PluginAudioContext> mAudioContext;
};
