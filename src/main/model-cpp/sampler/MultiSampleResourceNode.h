// The node of a multisample resource: the nodes of its zones as child type 0, in the order of "zones".
// The zone nodes it holds go with it; one that leaves the list is retired by its zone. Built on
// the object-manager thread (constructor, init); child changes on the audio thread, where the list never
// grows (the node manager plans its room).
#pragma once

#include "src/main/model-cpp/component/EngineObjectNode.h"
#include "src/main/model-cpp/component/NodeChildContainer.h"

#include "base/core/Object.h"
#include "src/main/model-cpp/sampler/SamplerResourceData.h"
#include "src/main/model-cpp/sampler/SamplerResourceNode.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mvr::core {

class MultisampleResource;
class MultisampleZoneNode;

class alignas(64) MultiSampleResourceNode : public SamplerResourceNode {
public:
    explicit MultiSampleResourceNode(MultisampleResource const* resource);
    ~MultiSampleResourceNode() override;

    // Child type 0 from the model's list: every zone's node, made where it has none.
    void init() override;
    void addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    void removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) override;
    // Takes every zone node out and destroys none.
    void clearChildNodes(unsigned int childType) override;
    NodeChildContainerBase* getChildContainerForChanges(unsigned int childType) const override;

    size_t getZoneNodeCount() const { return mZones.getChildCount(); }
    MultisampleZoneNode* getZoneNodeAt(size_t index) const;
    MultisampleResourceData* getData() const { return mData.get(); }
    SamplerResourceData* getResourceData() const override { return mData.get(); }

    // Audio thread. Every in-range "always_play" zone, then per round-robin group the least recently
    // chosen in-range "round_robin" zone (ties to the first); zones without a resource are skipped. The
    // ages of chosen zones are committed at the start of the next visit with repeat 0, so that visits
    // with repeat set choose the same zones again. Voices on several audio workers may visit at once:
    // the visits are serialised by a spin flag held for the length of one visit.
    void visitZones(int key, int velocity, int select, int repeat, ZoneVisitor const& visitor);

    static constexpr int PENDING_SLOTS = 64;
    static constexpr int ALWAYS_PLAY = 0;
    static constexpr int ROUND_ROBIN = 1;
    int32_t getVisitCounter() const { return mVisitCounter; }
    int64_t getPendingCount() const { return mPendingCount; }

private:
    MultisampleResource const* mModel;
    // Mutable: the node manager plans the list's room through getChildContainerForChanges.
    mutable NodeChildContainer<EngineObjectNode> mZones;
    base::core::SmartPtr<MultisampleResourceData> mData;
    struct Pending {
        int64_t zone;
        int32_t counter;
    };
    int32_t mVisitCounter = 0;
    Pending mPending[PENDING_SLOTS] = {};
    int64_t mPendingCount = 0;
    std::atomic_flag mVisiting = ATOMIC_FLAG_INIT;
};

} // namespace mvr::core
