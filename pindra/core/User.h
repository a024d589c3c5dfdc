#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "pindra/core/ByAddress.h"

#include <cstdint>
#include <set>

namespace pindra::core {

class Lock;
class ModelElement;
class ModelObject;
class ObjectManager;

// A party working on an object manager's tree, with a name, an id and counted locks on elements.
// The base operations keep the locks locally; the protocol's user overrides the request and release.
// Object-manager thread only.
class User : public base::core::Object {
public:
    using LockSet = std::set<base::core::SmartPtr<Lock>, ByAddress>;

    User(base::core::String const& name, int32_t id);
    // Drops the locks still held without telling the object manager.
    ~User() override;

    base::core::String asString() const override { return mName; }
    virtual base::core::String getName() const { return mName; }
    virtual int32_t getId() const { return mId; }
    virtual ObjectManager* getObjectManager() const { return mObjectManager; }
    virtual ModelObject* getRootObject() const;
    virtual LockSet const& getLocks() const { return mLocks; }
    // A new lock with count 1, announced to the object manager.
    virtual Lock* addLock(ModelElement const* element);
    // Announces the removal to the object manager; nothing for a lock this user does not hold.
    virtual void removeLock(Lock* lock);
    virtual Lock* getLock(ModelElement const* element) const;
    virtual bool hasLockOn(ModelElement const* element) const;
    // The held lock with its count raised, a new lock, or null when another user holds one.
    virtual Lock* requestLock(ModelElement const* element);
    // Called by the lock when its count reaches 0.
    virtual void releaseLock(Lock* lock);
    virtual base::core::String getDisplayName() const { return mName; }

    void setObjectManager(ObjectManager* manager) noexcept { mObjectManager = manager; }

private:
    ObjectManager* mObjectManager = nullptr;
    base::core::String const mName;
    int32_t const mId;
    LockSet mLocks;
};

// A user's counted lock on one element of the tree. It holds its user.
class Lock : public base::core::Object {
public:
    Lock(User* user, ModelElement const* element);

    virtual User* getUser() const { return mUser.get(); }
    virtual ModelElement* getLockedObject() const { return mLockedObject; }
    virtual void increaseLockCount() { ++mLockCount; }
    // Count minus one; at 0 the user gives the lock up.
    virtual void releaseLock();
    virtual bool isUnlocked() const { return mLockCount == 0; }

    int32_t getLockCount() const noexcept { return mLockCount; }

private:
    base::core::SmartPtr<User> mUser;
    ModelElement* mLockedObject;
    int32_t mLockCount = 1;
};

} // namespace pindra::core
