#include "pindra/core/User.h"

#include "pindra/core/ModelElement.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ObjectManager.h"

namespace pindra::core {

User::User(base::core::String const& name, int32_t id) : mName(name), mId(id) {}

User::~User() = default;

ModelObject* User::getRootObject() const {
    return mObjectManager ? mObjectManager->getRootObject() : nullptr;
}

Lock* User::addLock(ModelElement const* element) {
    base::core::SmartPtr<Lock> lock(new Lock(this, element));
    mLocks.insert(lock);
    if (mObjectManager)
        mObjectManager->fireLockAdded(this, const_cast<ModelElement*>(element));
    return lock.get();
}

void User::removeLock(Lock* lock) {
    auto found = mLocks.find(lock);
    if (found == mLocks.end())
        return;
    // Kept until the end: the set's reference may be the last one to the lock, and the lock's the last
    // one to this user.
    base::core::SmartPtr<Lock> keep(lock);
    mLocks.erase(found);
    if (mObjectManager)
        mObjectManager->fireLockRemoved(this, lock->getLockedObject());
}

Lock* User::getLock(ModelElement const* element) const {
    for (auto const& lock : mLocks) {
        if (lock->getLockedObject() == element)
            return lock.get();
    }
    return nullptr;
}

bool User::hasLockOn(ModelElement const* element) const {
    return getLock(element) != nullptr;
}

Lock* User::requestLock(ModelElement const* element) {
    if (Lock* held = getLock(element)) {
        held->increaseLockCount();
        return held;
    }
    if (mObjectManager && mObjectManager->getUserWithLockOnObject(element))
        return nullptr;
    return addLock(element);
}

void User::releaseLock(Lock* lock) {
    removeLock(lock);
}

Lock::Lock(User* user, ModelElement const* element) : mUser(user), mLockedObject(const_cast<ModelElement*>(element)) {}

void Lock::releaseLock() {
    --mLockCount;
    if (mLockCount == 0)
        mUser->releaseLock(this);
}

} // namespace pindra::core
