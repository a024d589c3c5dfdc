/*
 * Keeps the zone nodes of a multisample as an ordered child list and picks from it the zones that
 * sound for a note. A visit runs over the list twice: the first pass plays the always-play zones
 * and finds the lowest age per round-robin group, the second plays the round-robin winners.
 * Winners are noted as pending list indexes and get their new age at the next visit with repeat 0.
 * Players come in through the counted data object, which is cut off from the node in the
 * destructor.
 */
#include "src/main/model-cpp/sampler/MultiSampleResourceNode.h"

#include "src/main/model-cpp/device/ChainListNodes.h"
#include "src/main/model-cpp/sampler/MultisampleResource.h"
#include "src/main/model-cpp/sampler/MultisampleZoneNode.h"

#include <immintrin.h>

namespace mvr::core {

MultiSampleResourceNode::MultiSampleResourceNode(MultisampleResource const* resource)
    : SamplerResourceNode(resource), mModel(resource), mData(new MultisampleResourceData(this)) {}

MultiSampleResourceNode::~MultiSampleResourceNode() {
    // The data may outlive the node, so its back pointer is cleared here; a later visit through it
    // then reports no zone.
    mData->onDeleteNode();
}

void MultiSampleResourceNode::init() {
    initChildType(MultisampleResource::ZONES_CHILD_TYPE, mModel->getZonesRelationship());
    chainlist::holdItemNodes(mZones.getChildren());
}

MultisampleZoneNode* MultiSampleResourceNode::getZoneNodeAt(size_t index) const {
    return static_cast<MultisampleZoneNode*>(mZones.getChildAt(index));
}

// Audio thread (or the object-manager thread while the node is built).
void MultiSampleResourceNode::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != MultisampleResource::ZONES_CHILD_TYPE)
        unknownChildType();
    if (child == nullptr)
        return;
    mZones.addChild(child, index);
    // Pending entries name zones by index, and an insertion shifts the indexes: after one at 0, an
    // entry for zone 2 would age the former zone 1. The choices are forgotten instead, so those
    // zones keep their old ages.
    mPendingCount = 0;
    child->afterAddedToParent(this);
}

void MultiSampleResourceNode::removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != MultisampleResource::ZONES_CHILD_TYPE)
        unknownChildType();
    // A removal whose index does not hold the child takes the child out where it is.
    index = mZones.findChild(child, index);
    if (index == mZones.getChildCount())
        return;
    child->beforeRemovedFromParent(this);
    mZones.removeChild(index);
    mPendingCount = 0;
}

void MultiSampleResourceNode::clearChildNodes(unsigned int childType) {
    if (childType != MultisampleResource::ZONES_CHILD_TYPE)
        unknownChildType();
    for (size_t index = mZones.getChildCount(); index-- > 0;)
        mZones.getChildAt(index)->beforeRemovedFromParent(this);
    mZones.clearChildren();
    mPendingCount = 0;
}

NodeChildContainerBase* MultiSampleResourceNode::getChildContainerForChanges(unsigned int childType) const {
    return childType == MultisampleResource::ZONES_CHILD_TYPE ? &mZones : nullptr;
}

void MultiSampleResourceNode::visitZones(int key, int velocity, int select, int repeat, ZoneVisitor const& visitor) {
    if (!visitor)
        throw std::bad_function_call();
    // The visitor runs with the flag held, so it must not visit this node again: the inner visit
    // would spin forever.
    while (mVisiting.test_and_set(std::memory_order_acquire))
        _mm_pause();
    // Clears the flag on the way out, also when the visitor throws.
    struct Release {
        std::atomic_flag& flag;
        ~Release() { flag.clear(std::memory_order_release); }
    } release{mVisiting};

    size_t const count = mZones.getChildCount();
    // Two zones of one group, both aged 0: visit 1 plays the first and notes it with counter 1; a
    // repeat leaves the ages alone and plays it again; the next visit with repeat 0 sets its age
    // to 1, finds minimum 0 and plays the second.
    if (repeat == 0) {
        ++mVisitCounter;
        int64_t const commits = mPendingCount < PENDING_SLOTS ? mPendingCount : PENDING_SLOTS;
        for (int64_t i = 0; i < commits; ++i)
            if (mPending[i].zone >= 0 && size_t(mPending[i].zone) < count)
                getZoneNodeAt(size_t(mPending[i].zone))->setAge(mPending[i].counter);
        mPendingCount = 0;
    }
    int32_t const now = mVisitCounter;
    int32_t minimum[8];
    bool taken[8];
    for (int g = 0; g < 8; ++g) {
        minimum[g] = now;
        taken[g] = false;
    }
    for (size_t i = 0; i < count; ++i) {
        MultisampleZoneNode* zone = getZoneNodeAt(i);
        SingleSampleResourceData* data = zone->getResource();
        if (data == nullptr || !zone->isWithinRange(key, velocity, select))
            continue;
        if (zone->getZoneLogic() == ALWAYS_PLAY) {
            visitor(data, zone->getCrossfadedLevel(key, velocity, select), zone->getZoneParameter(0),
                    zone->getZoneParameter(1), zone->getZoneParameter(2), int(i));
            zone->setAge(now);
        } else if (zone->getZoneLogic() == ROUND_ROBIN) {
            uint8_t const mask = zone->getRoundRobinMap(key, velocity, select);
            for (int g = 0; g < 8; ++g)
                if ((mask >> g) & 1 && zone->getAge() < minimum[g])
                    minimum[g] = zone->getAge();
        }
    }
    for (size_t i = 0; i < count; ++i) {
        MultisampleZoneNode* zone = getZoneNodeAt(i);
        SingleSampleResourceData* data = zone->getResource();
        if (data == nullptr || zone->getZoneLogic() != ROUND_ROBIN || !zone->isWithinRange(key, velocity, select))
            continue;
        uint8_t const mask = zone->getRoundRobinMap(key, velocity, select);
        bool chosen = mask != 0;
        // A zone in several groups must have the minimum age in each of them and find none taken.
        // Taking all its groups at once then lets ties go to the lowest index.
        for (int g = 0; g < 8 && chosen; ++g)
            if ((mask >> g) & 1)
                chosen = !taken[g] && zone->getAge() == minimum[g];
        if (!chosen)
            continue;
        for (int g = 0; g < 8; ++g)
            if ((mask >> g) & 1)
                taken[g] = true;
        visitor(data, zone->getCrossfadedLevel(key, velocity, select), zone->getZoneParameter(0),
                zone->getZoneParameter(1), zone->getZoneParameter(2), int(i));
        if (mPendingCount < PENDING_SLOTS)
            mPending[mPendingCount++] = Pending{int64_t(i), now};
    }
}

} // namespace mvr::core
