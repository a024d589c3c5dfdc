// The node every device has: whether it is active and whether it produces audio and notes. Built on the
// object-manager thread from the device's "has_audio_output" and "has_note_output"; afterwards changed by
// the device's messages on the audio thread (0 the contents' node, 1 the contents' delay, 2 effective
// activity, 3 audio output, 4 note output). The contents' node belongs to the contents; this node only
// refers to it. The rest of a device's node (metering, note tracking, output routing) comes with the
// device chains.
#pragma once

#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>

namespace mvr::core {

class Device;

class DeviceNode : public ComponentNode {
public:
    static constexpr unsigned int DEVICE_CONTENTS_MESSAGE = 0;
    static constexpr unsigned int DEVICE_CONTENTS_DELAY_MESSAGE = 1;
    static constexpr unsigned int EFFECTIVE_ACTIVE_MESSAGE = 2;
    static constexpr unsigned int HAS_AUDIO_OUTPUT_MESSAGE = 3;
    static constexpr unsigned int HAS_NOTE_OUTPUT_MESSAGE = 4;

    DeviceNode(Device const* device, bool producesAudio, bool producesNotes);
    ~DeviceNode() override;

    // Takes the node of the device's contents (made when they have none).
    void init() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // The device's effective activity changed: the node starts or stops.
    virtual void activeChanged();

    bool isActive() const { return mActive; }
    bool producesAudio() const { return mProducesAudio; }
    bool producesNotes() const { return mProducesNotes; }
    EngineObjectNode* getContentsNode() const { return mContentsNode; }
    int32_t getContentsDelay() const { return mContentsDelay; }

private:
    EngineObjectNode* mContentsNode = nullptr;
    int32_t mContentsDelay = 0;
    bool mActive = false;
    bool mProducesAudio;
    bool mProducesNotes;
};

// The node of a native device.
class NativeDeviceNode final : public DeviceNode {
public:
    using DeviceNode::DeviceNode;
};

} // namespace mvr::core
