#include "src/main/cpp/plugin/PluginIOState.h"

#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginInstance.h"

namespace {

using Buses = std::vector<base::core::SmartPtr<PluginAudioBus>>;

void readBuses(base::core::InputStream* in, Buses& buses) {
    int32_t const count = in->readInt32();
    for (int32_t i = 0; i < count; ++i)
        buses.emplace_back(new PluginAudioBus(in));
}

void writeBuses(base::core::OutputStream* out, Buses const& buses) {
    out->writeInt32(static_cast<int32_t>(buses.size()));
    for (auto const& bus : buses)
        bus->write(out);
}

bool sameChannels(Buses const& a, Buses const& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i]->getChannelIndices() != b[i]->getChannelIndices())
            return false;
    }
    return true;
}

} // namespace

PluginAudioBus::PluginAudioBus(base::core::String name, int32_t firstIndex, int32_t channelCount)
    : mName(std::move(name)) {
    if (channelCount <= 0)
        return;
    mChannels.reserve(static_cast<size_t>(channelCount));
    for (int32_t i = 0; i < channelCount; ++i)
        mChannels.push_back(firstIndex + i);
}

PluginAudioBus::PluginAudioBus(base::core::String name, int32_t index) : PluginAudioBus(std::move(name), index, 1) {}

PluginAudioBus* PluginAudioBus::createStereo(base::core::String name, int32_t firstIndex) {
    return new PluginAudioBus(std::move(name), firstIndex, 2);
}

PluginAudioBus::PluginAudioBus(base::core::InputStream* in) {
    mName = in->readBinaryString();
    int32_t const count = in->readInt32();
    for (int32_t i = 0; i < count; ++i)
        mChannels.push_back(in->readInt32());
}

void PluginAudioBus::write(base::core::OutputStream* out) const {
    out->writeBinaryString(mName);
    out->writeInt32(static_cast<int32_t>(mChannels.size()));
    for (int32_t channel : mChannels)
        out->writeInt32(channel);
}

PluginIOState::PluginIOState() = default;

PluginIOState::~PluginIOState() = default;

PluginIOState::PluginIOState(PluginInstance* instance) {
    instance->listAudioInputBuses(mInputs);
    instance->listAudioOutputBuses(mOutputs);
    mHasNoteInput = instance->hasNoteInput();
    mHasNoteOutput = instance->hasNoteOutput();
    mLatency = instance->getPluginLatency();
    if (PluginHostProxyHandler* handler = instance->getPluginHostProxyHandler()) {
        mAudioContext = handler->createAudioContext(instance, this);
        if (mAudioContext)
            instance->createNativeAudioContext(*this);
    }
}

PluginIOState::PluginIOState(base::core::InputStream* in) {
    readBuses(in, mInputs);
    readBuses(in, mOutputs);
    mHasNoteInput = in->readBool();
    mHasNoteOutput = in->readBool();
    mLatency = in->readInt32();
}

void PluginIOState::write(base::core::OutputStream* out) const {
    writeBuses(out, mInputs);
    writeBuses(out, mOutputs);
    out->writeBool(mHasNoteInput);
    out->writeBool(mHasNoteOutput);
    out->writeInt32(mLatency);
}

bool PluginIOState::hasSameBusesAs(PluginIOState const* other) const {
    return other != nullptr && mHasNoteInput == other->mHasNoteInput && mHasNoteOutput == other->mHasNoteOutput &&
           sameChannels(mInputs, other->mInputs) && sameChannels(mOutputs, other->mOutputs);
}
