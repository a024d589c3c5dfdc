// The node of a drum device's pads: the pads' chains as its container's chain list, and the choke list
// the model computed. A replaced list goes back to the object-manager thread on the node manager's
// deletion ring, never freed on the audio thread. The routing of notes to the pads is not built yet.
#pragma once

#include "src/main/model-cpp/device/MultiNestedDeviceChainContainerNode.h"

namespace mvr::core {

class DrumPads;
struct ChokeTargets;

class alignas(64) DrumPadsNode : public MultiNestedDeviceChainContainerNode {
public:
    static constexpr unsigned int CHOKE_TARGETS = 2;

    // Takes over the list (never null).
    DrumPadsNode(DrumPads const* pads, ChokeTargets* chokes);
    ~DrumPadsNode() override;

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    ChokeTargets const* getChokeTargets() const { return mChokes; }

private:
    ChokeTargets* mChokes;
};

} // namespace mvr::core
