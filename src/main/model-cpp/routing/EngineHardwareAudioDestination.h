// A document output bus that goes to channels of the audio device, and its node: the summed buses'
// buffer, the device channels of its routing (at most eight) and whether the document's cue and preview
// mixes are added to it. The document's root node pushes the buffer to the device.
//
// Threads: the model object on the "Object Manager" thread; the node's messages and processing on the
// audio thread.
#pragma once

#include "model-gen/mavro_core/EngineHardwareAudioDestinationBase.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"

#include <cstdint>

namespace mvr::core {

class EngineHardwareAudioDestination : public EngineHardwareAudioDestinationBase {
public:
    EngineHardwareAudioDestination() = default;
    ~EngineHardwareAudioDestination() override = default;

    // The node takes the channel count, the routing and the cue-and-preview flag as they are now.
    EngineObjectNode* doCreateNode() override;
    // Stores the flag and tells the node (message 3), also when it did not change.
    void doSetShouldBeUsedForCueAndPreview(bool used) override;
};

class alignas(64) EngineHardwareAudioDestinationNode : public AudioDestinationNode {
public:
    // Model to node: the cue-and-preview flag (bool).
    static constexpr unsigned int SET_USED_FOR_CUE_AND_PREVIEW = 3;
    static constexpr int MAX_ROUTED_CHANNELS = 8;

    EngineHardwareAudioDestinationNode(EngineObject const* object, uint32_t channelCount);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // What init copies of the bus's channel routing: byte k is the device channel of bus channel k. The
    // first eight entries are kept; an empty routing leaves the bus without a valid mapping.
    // Object-manager thread, before the node is reachable from the audio thread.
    void setChannelRouting(uint8_t const* routing, size_t count);
    void setShouldBeUsedForCueAndPreview(bool used) { mUsedForCueAndPreview = used; }

    int const* getChannelRouting() const { return mRouting; }
    int channelCount() const { return mRoutedCount; }
    bool isValidChannelMapping() const { return mValidMapping; }
    bool isUsedForCueAndPreview() const { return mUsedForCueAndPreview; }

private:
    int mRouting[MAX_ROUTED_CHANNELS] = {};
    int mRoutedCount = 0;
    bool mValidMapping = false;
    bool mUsedForCueAndPreview = false;
};

} // namespace mvr::core
