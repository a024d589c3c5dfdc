#include "stretch/ElastiqueInstanceCache.h"

#include "src/main/cpp/core/Engine.h"
#include "stretch/ElastiqueKit.h"

#include <algorithm>

namespace mvr::core {

std::atomic<ElastiqueInstanceCache*> ElastiqueInstanceCache::sInstance{nullptr};

ElastiqueInstance::ElastiqueInstance(int channels_, int kitMode_) : channels(channels_), kitMode(kitMode_) {
    engine::Engine const* e = engine::Engine::getInstance();
    int const block = e != nullptr ? int(e->getInternalBlockSize()) : 0;
    int const rate = e != nullptr ? e->getSampleRate() : 0;
    if (CElastiqueProV3If::CreateInstance(kitInstance, block, channels, float(rate), kitMode, 0.115f) != 0)
        kitInstance = nullptr;
    if (kitInstance != nullptr)
        kitInstance->SetStereoInputMode(0);
}

ElastiqueInstance::~ElastiqueInstance() {
    if (kitInstance != nullptr)
        CElastiqueProV3If::DestroyInstance(kitInstance);
}

ElastiqueInstanceCache::InstancePool::InstancePool(int32_t kitMode) : mKitMode(kitMode) {}

ElastiqueInstanceCache::InstancePool::~InstancePool() {
    setReservedInstances(0);
    // Whatever came back after the reservation was given up.
    for (Queue queue : {mono(), stereo()})
        while (ElastiqueInstance* instance = queue.pop())
            delete instance;
}

bool ElastiqueInstanceCache::InstancePool::Queue::push(ElastiqueInstance* instance) {
    if (!queue.push(instance))
        return false;
    queued.fetch_add(1);
    return true;
}

ElastiqueInstance* ElastiqueInstanceCache::InstancePool::Queue::pop() {
    void* entry = nullptr;
    if (!queue.tryPop(entry))
        return nullptr;
    queued.fetch_sub(1);
    return static_cast<ElastiqueInstance*>(entry);
}

void ElastiqueInstanceCache::InstancePool::resize(Queue queue, int32_t target, int channels, int32_t kitMode) {
    while (queue.reserved < target) {
        auto* instance = new ElastiqueInstance(channels, kitMode);
        // A kit that cannot make instances now is asked again at the next reservation.
        if (instance->kitInstance == nullptr || !queue.push(instance)) {
            delete instance;
            return;
        }
        ++queue.reserved;
    }
    if (queue.reserved <= target)
        return;
    queue.reserved = target;
    // The queue may hold the top-ups of instances on loan and instances that came back beyond the old
    // reservation: all of it goes beyond the new one, and every instance on loan is one too many once back.
    while (queue.queued.load() > target) {
        ElastiqueInstance* instance = queue.pop();
        if (instance == nullptr)
            break;
        delete instance;
    }
    queue.deficit = std::max<int32_t>(0, queue.lent.load());
}

void ElastiqueInstanceCache::InstancePool::setReservedInstances(int tracks) {
    int32_t const target = INSTANCES_PER_TRACK * (tracks > 0 ? tracks : 0);
    resize(mono(), target, 1, mKitMode);
    resize(stereo(), target, 2, mKitMode);
}

void ElastiqueInstanceCache::InstancePool::payDeficit(Queue queue) {
    // Only what lies beyond the reservation: a queue short of it keeps what comes back.
    while (queue.deficit > 0 && queue.queued.load() > queue.reserved) {
        ElastiqueInstance* instance = queue.pop();
        if (instance == nullptr)
            break;
        delete instance;
        --queue.deficit;
    }
}

int ElastiqueInstanceCache::InstancePool::fill(Queue queue, int channels, int32_t kitMode) {
    int made = 0;
    while (queue.queued.load() < queue.reserved) {
        auto* instance = new ElastiqueInstance(channels, kitMode);
        if (instance->kitInstance == nullptr || !queue.push(instance)) {
            delete instance; // asked again at the next top-up
            break;
        }
        ++made;
    }
    return made;
}

int ElastiqueInstanceCache::InstancePool::topUp() {
    payDeficit(mono());
    payDeficit(stereo());
    return fill(mono(), 1, mKitMode) + fill(stereo(), 2, mKitMode);
}

ElastiqueInstance* ElastiqueInstanceCache::InstancePool::allocate(int channels) {
    Queue queue = channels == 2 ? stereo() : mono();
    // Counted as lent before it leaves the queue, so that a lowering in between counts it one way or the
    // other.
    queue.lent.fetch_add(1);
    ElastiqueInstance* instance = queue.pop();
    if (instance == nullptr) {
        mMisses.fetch_add(1);
        instance = new ElastiqueInstance(channels == 2 ? 2 : 1, mKitMode);
        if (instance->kitInstance == nullptr) {
            delete instance;
            queue.lent.fetch_sub(1);
            return nullptr;
        }
    }
    return instance;
}

void ElastiqueInstanceCache::InstancePool::giveBack(Queue queue, ElastiqueInstance* instance) {
    // Queued before it stops counting as lent, so that a lowering in between counts it one way or the other.
    // A full queue keeps what it holds: the instance goes rather than a slot being overwritten.
    if (!queue.push(instance))
        delete instance;
    queue.lent.fetch_sub(1);
}

void ElastiqueInstanceCache::InstancePool::free(ElastiqueInstance* instance) {
    if (instance->channels == 2)
        giveBack(stereo(), instance);
    else if (instance->channels == 1)
        giveBack(mono(), instance);
    else
        delete instance; // only mono and stereo instances are pooled
}

ElastiqueInstanceCache::ElastiqueInstanceCache() {
    sInstance.store(this, std::memory_order_release);
}

ElastiqueInstanceCache::~ElastiqueInstanceCache() {
    ElastiqueInstanceCache* self = this;
    sInstance.compare_exchange_strong(self, nullptr);
    // The pools' destructors bring their reservations to zero and free the queues.
}

ElastiqueInstanceCache::InstancePool* ElastiqueInstanceCache::pool(int kitMode) {
    switch (kitMode) {
    case 0:
        return &mPro;
    case 1:
        return &mDefault;
    case 2:
        return &mEco;
    case 3:
        return &mSolo;
    default:
        return nullptr;
    }
}

int64_t ElastiqueInstanceCache::misses() const {
    return mDefault.misses() + mPro.misses() + mEco.misses() + mSolo.misses();
}

void ElastiqueInstanceCache::reportMisses(std::ostream& out) {
    int64_t const count = misses();
    if (count == 0 || mMissesReported)
        return;
    mMissesReported = true;
    out << MISSES_LINE << count << ": kit instances were made on a stretch task, none being made ahead\n";
    out.flush();
}

int ElastiqueInstanceCache::topUp() {
    return mDefault.topUp() + mPro.topUp() + mEco.topUp() + mSolo.topUp();
}

ElastiqueInstance* ElastiqueInstanceCache::allocate(int channels, int kitMode) {
    InstancePool* p = pool(kitMode);
    return p != nullptr ? p->allocate(channels) : nullptr;
}

void ElastiqueInstanceCache::free(ElastiqueInstance* instance) {
    if (instance == nullptr)
        return;
    if (InstancePool* p = pool(instance->kitMode))
        p->free(instance);
    else
        delete instance;
}

} // namespace mvr::core
