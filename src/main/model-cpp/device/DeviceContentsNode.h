// The node of a native device's contents: a root-module node that sleeps by its output level and keeps
// the device's mono mode (message 4) and voice allocation (message 5). Built on the object-manager
// thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/component/RootGenericModuleNode.h"

namespace mvr::core {

class DeviceContents;

class alignas(64) DeviceContentsNode : public RootGenericModuleNode {
public:
    DeviceContentsNode(DeviceContents const* contents, bool trueMono);

    bool isTrueMono() const override { return mTrueMono; }
    bool shouldAutoSleepBasedOnThreshold() override { return true; }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    int getAllocatedVoices() const { return mAllocatedVoices; }

private:
    bool mTrueMono;
    int mAllocatedVoices = 1;
};

} // namespace mvr::core
