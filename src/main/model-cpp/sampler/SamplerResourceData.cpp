/*
 * Answers a player's zone visits and tracks how many voices play a sample. A single sample reports
 * itself once; a multisample passes the visit to its node through an atomic pointer that is null
 * once the node is gone. The count goes to a shared slot whose pointer is cleared the same way.
 */
#include "src/main/model-cpp/sampler/SamplerResourceData.h"

#include "src/main/model-cpp/sampler/MultiSampleResourceNode.h"
#include "src/main/model-cpp/sampler/SamplerSupport.h"

namespace mvr::core {

SingleSampleResourceData::~SingleSampleResourceData() {
    delete mMediaRef;
}

void SingleSampleResourceData::visitZones(int, int, int, int, ZoneVisitor const& visitor) {
    visitor(this, 1.0f, 0.0, 0.0, 0.0, 0);
}

void SingleSampleResourceData::report(int32_t count) {
    if (int32_t* slot = mSlot.load(std::memory_order_acquire))
        std::atomic_ref<int32_t>(*slot).store(count, std::memory_order_release);
}

int32_t SingleSampleResourceData::increasePlaybackReferenceCount() {
    int32_t const count = mPlaybackCount.fetch_add(1, std::memory_order_acq_rel) + 1;
    // Another voice may have changed the count since, so the slot gets the value read now, while
    // the caller gets the one its own step produced.
    report(mPlaybackCount.load(std::memory_order_acquire));
    return count;
}

int32_t SingleSampleResourceData::decreasePlaybackReferenceCount() {
    int32_t const count = mPlaybackCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    report(mPlaybackCount.load(std::memory_order_acquire));
    return count;
}

void SingleSampleResourceData::onDeleteNode() {
    mSlot.store(nullptr, std::memory_order_release);
}

engine::MediaRef* SingleSampleResourceData::getMediaRef() const {
    return mMediaRef ? mMediaRef->ref : nullptr;
}

void SingleSampleResourceData::replaceMediaRef(HeldMediaRef* held) {
    // Without this check the reference still in use would be retired.
    if (held == mMediaRef)
        return;
    if (mMediaRef != nullptr)
        NodeManager::retire(mMediaRef);
    mMediaRef = held;
}

void MultisampleResourceData::visitZones(int key, int velocity, int select, int repeat, ZoneVisitor const& visitor) {
    if (!visitor)
        throw std::bad_function_call();
    if (MultiSampleResourceNode* node = mNode.load(std::memory_order_acquire))
        node->visitZones(key, velocity, select, repeat, visitor);
}

} // namespace mvr::core
