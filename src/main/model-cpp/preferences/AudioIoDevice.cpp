/*
 * Reduces the rates and block sizes reported for a device to those the engine can run, then hands
 * them to the generated base class. Bus additions, removals and renames go through the base class
 * or the bus first and are then passed to the running engine device, if one is set. That pointer
 * is the shared state here: while it is null, changes affect the model alone.
 */
#include "src/main/model-cpp/preferences/AudioIoDevice.h"

#include "pindra/core/RelationshipDefinition.h"
#include "src/main/model-cpp/preferences/AudioBus.h"
#include "src/main/model-cpp/preferences/AudioHostApiIoDevice.h"
#include "src/main/model-cpp/preferences/UserDefinedAudioBus.h"

#include <cmath>
#include <limits>

namespace mvr::preferences {

namespace {

// Must equal the id of the model relationship that holds the input buses; otherwise
// audioBusRenamed would report input buses as output buses.
constexpr int32_t USER_DEFINED_AUDIO_INPUT_BUSES_ID = 4628;
constexpr int32_t MIN_BLOCK_SIZE = 32;
constexpr int32_t MAX_INTERNAL_BLOCK_SIZE = 1024;
constexpr int32_t MAX_BLOCK_SIZE = 2048;
constexpr int32_t PREFERRED_FALLBACK = 256;

} // namespace

bool AudioIoDevice::isSupportedSampleRate(double rate) {
    // Checked before truncating: a NaN, an infinity or a rate beyond int32 has no defined truncation, and
    // 0, a rate below 1 or a negative rate would pass the multiple rule.
    if (!std::isfinite(rate) || rate <= 0.0 || rate > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return false;
    auto whole = static_cast<int32_t>(rate);
    // The fraction is already dropped, so 44100.5 passes as 44100. 96000 passes as twice 48000,
    // while 22050 fails because it is a multiple of neither.
    return whole > 0 && (whole % 44100 == 0 || whole % 48000 == 0);
}

bool AudioIoDevice::isSupportedBlockSize(int32_t size) {
    if (size < MIN_BLOCK_SIZE || size > MAX_BLOCK_SIZE)
        return false;
    if (size <= MAX_INTERNAL_BLOCK_SIZE)
        return true;
    // Since sizes end at 2048, any whole division by 2 or more gives at most 1024. 1536 passes
    // with k = 2; 1037 = 17 * 61 has no factor in the range and is refused.
    for (int32_t k = 2; k <= 15; ++k) {
        if (size % k == 0)
            return true;
    }
    return false;
}

std::vector<double> AudioIoDevice::filterSampleRates(std::vector<double> const& sampleRates) {
    std::vector<double> kept;
    for (double rate : sampleRates) {
        if (isSupportedSampleRate(rate))
            kept.push_back(rate);
    }
    return kept;
}

std::vector<int32_t> AudioIoDevice::filterBlockSizes(std::vector<int32_t> const& blockSizes) {
    std::vector<int32_t> kept;
    for (int32_t size : blockSizes) {
        if (isSupportedBlockSize(size))
            kept.push_back(size);
    }
    return kept;
}

int32_t AudioIoDevice::choosePreferredBlockSize(int32_t preferredSize, std::vector<int32_t> const& keptSizes) {
    // A supported preferred size wins even when keptSizes does not contain it.
    if (isSupportedBlockSize(preferredSize))
        return preferredSize;
    if (keptSizes.empty())
        return PREFERRED_FALLBACK;
    // From the end toward the front while the sizes stay at 256 or above: on an ascending list the
    // smallest size of at least 256, or the largest when all are smaller.
    size_t i = keptSizes.size() - 1;
    // {64, 128, 256, 512} stops at 256, and {64, 128} gives 128. Order matters: in {512, 64, 1024}
    // the 64 ends the walk at once and 1024 is returned.
    while (i > 0 && keptSizes[i - 1] >= PREFERRED_FALLBACK)
        --i;
    return keptSizes[i];
}

void AudioIoDevice::setSupportedBlockSizes(int32_t preferredSize, std::vector<int32_t> const& blockSizes) {
    // Filtering comes first so that the fallback is chosen among usable sizes: preferred 16 with
    // {16, 128, 512} keeps {128, 512} and reports 512.
    std::vector<int32_t> kept = filterBlockSizes(blockSizes);
    AudioIoDeviceBase::setSupportedBlockSizes(choosePreferredBlockSize(preferredSize, kept), kept);
}

void AudioIoDevice::setSupportedSampleRates(std::vector<double> const& sampleRates) {
    AudioIoDeviceBase::setSupportedSampleRates(filterSampleRates(sampleRates));
}

void AudioIoDevice::doAddUserDefinedAudioInputBus(UserDefinedAudioBus* bus, uint64_t index) {
    // The base class applies the change before the device hears of it, here and in the three
    // methods below.
    AudioIoDeviceBase::doAddUserDefinedAudioInputBus(bus, index);
    if (mRunningDevice)
        mRunningDevice->userDefinedAudioInputBusAdded(bus);
}

void AudioIoDevice::doRemoveUserDefinedAudioInputBus(UserDefinedAudioBus* bus, uint64_t index, bool deleted) {
    AudioIoDeviceBase::doRemoveUserDefinedAudioInputBus(bus, index, deleted);
    if (mRunningDevice)
        mRunningDevice->userDefinedAudioInputBusRemoved(bus);
}

void AudioIoDevice::doAddUserDefinedAudioOutputBus(UserDefinedAudioBus* bus, uint64_t index) {
    AudioIoDeviceBase::doAddUserDefinedAudioOutputBus(bus, index);
    if (mRunningDevice)
        mRunningDevice->userDefinedAudioOutputBusAdded(bus);
}

void AudioIoDevice::doRemoveUserDefinedAudioOutputBus(UserDefinedAudioBus* bus, uint64_t index, bool deleted) {
    AudioIoDeviceBase::doRemoveUserDefinedAudioOutputBus(bus, index, deleted);
    if (mRunningDevice)
        mRunningDevice->userDefinedAudioOutputBusRemoved(bus);
}

void AudioIoDevice::audioBusRenamed(AudioBus* bus) {
    if (!mRunningDevice || !bus)
        return;
    // A bus without a parent relationship is reported as an output bus.
    pindra::core::Relationship* holder = bus->getParentRelationship();
    if (holder && holder->getDefinition()->getId() == USER_DEFINED_AUDIO_INPUT_BUSES_ID)
        mRunningDevice->audioInputBusRenamed(bus);
    else
        mRunningDevice->audioOutputBusRenamed(bus);
}

} // namespace mvr::preferences
