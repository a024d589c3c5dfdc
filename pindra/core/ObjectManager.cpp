/*
 * Keeps the objects of one tree findable by id while the tree changes, and runs actions for users
 * and listeners around those changes. A listener on the root reports changes before they happen:
 * strong references map or unmap whole subtrees, shared references are counted, and a subtree
 * being moved stays mapped while detached. Objects that drop out are held in mDeletedObjects until
 * endCompositeChange. init comes first and beforeDestruction undoes it. The registry's lock guards
 * the lookup from object to manager, mLock the stop flags.
 */
#include "pindra/core/ObjectManager.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "base/core/Semaphore.h"
#include "base/core/StringBuilder.h"
#include "base/core/Time.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ObjectManagerAction.h"
#include "pindra/core/ObjectManagerListener.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/Relationship.h"
#include "pindra/core/User.h"

#include <algorithm>
#include <map>
#include <memory>

namespace pindra::core {

namespace {

// Root object -> its manager. Managers of different trees are made, initialised and destroyed on
// different threads (each client logs in on its own, and the engine has two model connections), and
// any thread may look a tree's manager up: every access holds the lock.
struct ManagerRegistry {
    base::core::Mutex lock;
    std::map<ModelObject const*, ObjectManager*> managers;
};

// Local to the function, so it is constructed on first use even if another static initialiser asks
// for it early.
ManagerRegistry& managerRegistry() {
    static ManagerRegistry registry;
    return registry;
}

// Made at its start-up step (after the string type), so that it outlives every model that a later
// static holds.
struct ManagerRegistryAtStart {
    ManagerRegistryAtStart() { managerRegistry(); }
};
ManagerRegistryAtStart const managerRegistryAtStart QUENDA_AT_PROCESS_START_AFTER(6, 10);

bool isStrong(Relationship const* relationship) {
    return relationship->getDefinition()->getOwnership() == Ownership::STRONG;
}

bool isShared(Relationship const* relationship) {
    return relationship->getDefinition()->getOwnership() == Ownership::SHARED;
}

// Removes one entry at most: a listener added twice stays registered once. An item that is not in
// the list changes nothing.
template <typename T>
void removeFirst(std::vector<base::core::SmartPtr<T>>& list, T* item) {
    auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end())
        list.erase(found);
}

} // namespace

void ObjectManagerModelChangeListener::aboutToChangeOneToOneRelationship(OneToOneRelationship* relationship,
                                                                         ModelObject* newValue, bool deleted) {
    mManager->aboutToChangeOneToOneRelationship(relationship, newValue, deleted);
}

void ObjectManagerModelChangeListener::aboutToInsertItem(OneToManyRelationship* relationship, ModelObject* item,
                                                         unsigned long index) {
    mManager->aboutToInsertItem(relationship, item, index);
}

void ObjectManagerModelChangeListener::aboutToRemoveItem(OneToManyRelationship* relationship, ModelObject* item,
                                                         unsigned long index, bool deleted) {
    mManager->aboutToRemoveItem(relationship, item, index, deleted);
}

void ObjectManagerModelChangeListener::aboutToRemoveAllItems(OneToManyRelationship* relationship) {
    mManager->aboutToRemoveAllItems(relationship);
}

ObjectManager::ObjectManager() = default;

// After beforeDestruction the list is normally empty. Anything left was never run and is deleted
// here, since the vector holds plain pointers.
ObjectManager::~ObjectManager() {
    for (Runnable* runnable : mEndOfActionRunnables)
        delete runnable;
}

// Takes the listener off the root, the detached objects and the shared roots, because these may
// outlive the manager and would go on reporting their changes to it.
bool ObjectManager::beforeDestruction() {
    if (mRoot) {
        mRoot->removeModelChangeListener(mModelChangeListener.get());
        ManagerRegistry& registry = managerRegistry();
        base::core::LockGuard guard(registry.lock);
        auto entry = registry.managers.find(mRoot.get());
        // A later manager of the same root replaced the entry: it is not ours to remove.
        if (entry != registry.managers.end() && entry->second == this)
            registry.managers.erase(entry);
    }
    // The root is let go only after its registry entry has been dealt with: the registry knows
    // objects by plain pointer and does not keep them alive.
    mRoot = nullptr;
    mListeners.clear();
    mUsers.clear();
    mUserStack.clear();
    for (auto const& detached : mDetachedObjects)
        detached->removeModelChangeListener(mModelChangeListener.get());
    mDetachedObjects.clear();
    {
        ManagerRegistry& registry = managerRegistry();
        base::core::LockGuard guard(registry.lock);
        for (auto const& shared : mSharedRoots) {
            shared->removeModelChangeListener(mModelChangeListener.get());
            auto entry = registry.managers.find(shared.get());
            if (entry != registry.managers.end() && entry->second == this)
                registry.managers.erase(entry);
        }
    }
    // Released after the registry's lock is given up, because dropping a last reference runs
    // destructors, and code run from there may look up a manager.
    mSharedRoots.clear();
    mSharedReferenceCounts.clear();
    mDeletedObjects.clear();
    for (Runnable* runnable : mEndOfActionRunnables)
        delete runnable;
    mEndOfActionRunnables.clear();
    return true;
}

ModelObject* ObjectManager::getObjectWithId(int32_t id) const {
    auto found = mIdMap.find(id);
    return found == mIdMap.end() ? nullptr : found->second;
}

void ObjectManager::init(ModelObject* root) {
    mRoot = root;
    // A null user at the bottom of the stack: getCurrentUser gives null until the first pushUser,
    // and again when the pushes have been undone.
    mUserStack.push_back(nullptr);
    {
        ManagerRegistry& registry = managerRegistry();
        base::core::LockGuard guard(registry.lock);
        // Replaces the entry of an earlier manager of the same root; that manager's
        // beforeDestruction sees the difference and leaves this entry in place.
        registry.managers[root] = this;
    }
    addIDMappings(root);
    mModelChangeListener = new ObjectManagerModelChangeListener(this);
    root->addModelChangeListener(mModelChangeListener.get());
    // Comes last because it starts from the ids mapped above and puts the listener made above on
    // the shared roots it finds.
    addSharedIDMappings();
}

User* ObjectManager::handleLoginRequest(base::core::String const& name) {
    base::core::String unique = name;
    int32_t suffix = 2;
    // The scan starts over after each rename, as the new name may be taken too. With "guest" and
    // "guest2" present, another "guest" first becomes "guest2", then "guest3", which passes the
    // whole list.
    for (size_t i = 0; i < mUsers.size();) {
        if (mUsers[i]->getName() == unique) {
            unique = base::core::StringBuilder(name) + suffix;
            ++suffix;
            i = 0;
        } else {
            ++i;
        }
    }
    base::core::SmartPtr<User> user(new User(unique, mNextUserId));
    ++mNextUserId;
    addUser(user.get());
    // The pointer carries no reference; the user lives on through the entry in mUsers.
    return user.get();
}

void ObjectManager::addUser(User* user) {
    mUsers.push_back(user);
    user->setObjectManager(this);
    // Walked by index, with a counted copy of the current listener, since a callback may change
    // the list: an iterator could become invalid, and a listener that removes itself could be
    // destroyed during its own call. A listener appended meanwhile is called as well.
    for (size_t i = 0; i < mListeners.size(); ++i) {
        base::core::SmartPtr<ObjectManagerListener> listener = mListeners[i];
        listener->userAdded(this, user);
    }
}

void ObjectManager::removeUser(User* user) {
    // The list may hold the last reference, so this one keeps the user alive until the method
    // ends. Listeners are told while the user is still in the list.
    base::core::SmartPtr<User> keep(user);
    for (size_t i = 0; i < mListeners.size(); ++i) {
        base::core::SmartPtr<ObjectManagerListener> listener = mListeners[i];
        listener->aboutToRemoveUser(this, user);
    }
    removeFirst(mUsers, user);
}

// The semaphore and the failure slot live on this stack and are lent to the queued action by
// pointer, so the wait must last until the action has finished with both. A stored failure is
// thrown again here, on the caller's thread.
void ObjectManager::exec(ObjectManagerAction* action) {
    base::core::Semaphore done(0);
    std::exception_ptr failure;
    asyncExec(new ExecAndNotifyAction(action, &done, &failure));
    done.wait();
    if (failure)
        std::rethrow_exception(failure);
}

void ObjectManager::runAction(ObjectManagerAction* action) {
    beginCompositeChange();
    try {
        // The queue is drained twice: first what was queued before this action, so that the action
        // finds its effects in place, then what the action queued itself. Both rounds lie inside
        // the composite change.
        runRunnablesAtEndOfCurrentEvent();
        action->execute(this);
        runRunnablesAtEndOfCurrentEvent();
    } catch (...) {
        // The failure goes on to the loop (or, through exec, to the waiting caller), but the composite
        // change it interrupted still ends: a level that never comes down again would report every later
        // change as nested and keep the deleted objects alive.
        endCompositeChange();
        wakeStopWaiters();
        throw;
    }
    endCompositeChange();
    wakeStopWaiters();
}

// shutdown only sets mShutDown. The waiters are woken from here, after the action that set it has
// ended its composite change.
void ObjectManager::wakeStopWaiters() {
    base::core::LockGuard guard(mLock);
    if (mShutDown)
        mStopCondition.notifyAll();
}

// Listeners are told before the level rises here and after it has fallen in endCompositeChange, so
// the level is the same in both calls: 0 for an outermost change, 1 for one nested directly in it.
void ObjectManager::beginCompositeChange() {
    for (size_t i = 0; i < mListeners.size(); ++i) {
        base::core::SmartPtr<ObjectManagerListener> listener = mListeners[i];
        listener->aboutToBeginCompositeChange(this);
    }
    ++mCompositeChangeLevel;
}

void ObjectManager::endCompositeChange() {
    --mCompositeChangeLevel;
    // Listeners are called before the deleted objects are released, so they can still use an
    // object that the change removed.
    for (size_t i = 0; i < mListeners.size(); ++i) {
        base::core::SmartPtr<ObjectManagerListener> listener = mListeners[i];
        listener->finishedCompositeChange(this);
    }
    // Swapped out first: destroying an object may run code that deletes further objects.
    ObjectSet deleted;
    deleted.swap(mDeletedObjects);
    deleted.clear();
}

// The flag is tested and set under one lock, so however many threads ask, at most one
// ShutdownAction is queued.
void ObjectManager::requestStop() {
    {
        base::core::LockGuard guard(mLock);
        if (mStopRequested)
            return;
        mStopRequested = true;
    }
    asyncExec(new ShutdownAction(this));
}

// Returns at once when the shutdown is already over. The loop tests the flag again after each
// wake-up, because a condition can wake without its cause.
void ObjectManager::waitForStop() {
    base::core::LockGuard guard(mLock);
    while (!mShutDown)
        mStopCondition.wait(guard);
}

// On the manager's own thread the shutdown runs in place, with nothing queued or waited for. The
// flag is set first, so that a later requestStop queues no second shutdown and
// runAtEndOfCurrentAction accepts no more work.
void ObjectManager::stop() {
    if (isObjectManagerThread()) {
        {
            base::core::LockGuard guard(mLock);
            mStopRequested = true;
        }
        shutdown();
        return;
    }
    requestStop();
    waitForStop();
}

void ObjectManager::shutdown() {
    // Called without the lock, so a listener can ask hasRequestedStop, which takes it. mShutDown
    // follows only when all listeners have returned.
    fireAboutToTerminate();
    base::core::LockGuard guard(mLock);
    mShutDown = true;
}

bool ObjectManager::hasRequestedStop() {
    base::core::LockGuard guard(mLock);
    return mStopRequested;
}

void ObjectManager::addObjectManagerListener(ObjectManagerListener* listener) {
    mListeners.push_back(listener);
}

void ObjectManager::removeObjectManagerListener(ObjectManagerListener* listener) {
    removeFirst(mListeners, listener);
}

void ObjectManager::aboutToChangeOneToOneRelationship(OneToOneRelationship* relationship, ModelObject* newValue,
                                                      bool deleted) {
    if (isShared(relationship)) {
        ModelObject* current = relationship->getValue();
        // Setting the same value again must leave its count alone, as the number of references
        // does not change.
        if (current == newValue)
            return;
        if (newValue)
            sharedReferenceAdded(newValue);
        if (current)
            sharedReferenceReleased(current);
        return;
    }
    // A reference that is neither shared nor strong brings nothing into the tree and takes nothing
    // out, so the ids stay as they are.
    if (!isStrong(relationship))
        return;
    // The hook runs before the change, so the relationship still holds the old value. It is
    // detached first because unmapping goes by id alone: in the other order, an id found in both
    // subtrees would lose the new object's mapping.
    if (ModelObject* current = relationship->getValue())
        aboutToDetachSubHierarchy(current, deleted);
    if (newValue)
        aboutToAttachSubHierachy(newValue);
}

void ObjectManager::aboutToInsertItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long) {
    if (isStrong(relationship) && item)
        aboutToAttachSubHierachy(item);
    else if (isShared(relationship) && item)
        sharedReferenceAdded(item);
}

void ObjectManager::aboutToRemoveItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long,
                                      bool deleted) {
    if (isStrong(relationship) && item)
        aboutToDetachSubHierarchy(item, deleted);
    else if (isShared(relationship) && item)
        sharedReferenceReleased(item);
}

void ObjectManager::aboutToRemoveAllItems(OneToManyRelationship* relationship) {
    if (isShared(relationship)) {
        uint64_t const count = relationship->getCount();
        for (uint64_t i = 0; i < count; ++i) {
            if (ModelObject* item = relationship->getItemAt(i))
                sharedReferenceReleased(item);
        }
        return;
    }
    if (!isStrong(relationship))
        return;
    // This hook has no deleted flag: clearing a strong list deletes its items, so it cannot serve
    // as the first half of a move.
    uint64_t const count = relationship->getCount();
    for (uint64_t i = 0; i < count; ++i) {
        if (ModelObject* item = relationship->getItemAt(i))
            aboutToDetachSubHierarchy(item, true);
    }
}

// A subtree that comes back from a move is still mapped and only loses its extra listener, as the
// one on the root covers it again. Other objects are mapped together with their descendants.
void ObjectManager::aboutToAttachSubHierachy(ModelObject* object) {
    // An object without an id cannot be told apart from other objects without one, so it is mapped
    // again and stays detached.
    if (object->getManagedObjectId() != 0) {
        auto found = mDetachedObjects.find(object);
        if (found != mDetachedObjects.end()) {
            object->removeModelChangeListener(mModelChangeListener.get());
            // The hook comes before the insertion takes its reference, and the detached set may hold the
            // only one (an object found by its id): kept alive until the composite change ends.
            mDeletedObjects.insert(*found);
            mDetachedObjects.erase(found);
            return;
        }
    }
    addIDMappings(object);
}

void ObjectManager::aboutToDetachSubHierarchy(ModelObject* object, bool deleted) {
    // A deleted object stops being found by its id at once, while the object itself lives on in
    // mDeletedObjects. For a move the ids stay mapped, so the subtree can be addressed between its
    // two owners.
    if (deleted) {
        mDeletedObjects.insert(object);
        removeIDMappings(object);
        return;
    }
    // Changes inside the subtree while it hangs nowhere must still reach the manager.
    object->addModelChangeListener(mModelChangeListener.get());
    mDetachedObjects.insert(object);
}

// A later object takes over an id that is already mapped; addSharedRoot tests for that case
// beforehand.
void ObjectManager::addIDMapping(ModelObject* object) {
    mIdMap[object->getManagedObjectId()] = object;
}

void ObjectManager::addIDMappings(ModelObject* object) {
    addIDMapping(object);
    std::vector<ModelObject*> descendants;
    object->getDescendants(descendants, true);
    for (ModelObject* descendant : descendants)
        addIDMapping(descendant);
}

void ObjectManager::addSharedIDMappings() {
    // An object that the tree holds only through shared references arrives in full where it is first
    // referenced (a document's transport): the peer addresses it by its id like any child, and its
    // changes and calls reach the manager as a child's do.
    std::vector<ModelObject*> pending;
    // Copied out first, because holding shared objects adds entries to mIdMap during the walk.
    for (auto const& entry : mIdMap)
        pending.push_back(entry.second);
    holdSharedReferencesOf(std::move(pending));
}

// Works through a list instead of recursing. A value that is newly held joins the list with its
// descendants, so shared references inside it are followed in turn. holdShared answers true only
// when it starts holding a value, which ends the walk when shared references form a cycle.
void ObjectManager::holdSharedReferencesOf(std::vector<ModelObject*> pending) {
    std::vector<ModelObject*> held;
    while (!pending.empty()) {
        ModelObject* object = pending.back();
        pending.pop_back();
        for (RelationshipDefinition* relationship : object->getDefinition()->getRelationshipDefinitions()) {
            if (relationship->getOwnership() != Ownership::SHARED)
                continue;
            held.clear();
            relationship->listValues(object, held, true);
            for (ModelObject* value : held) {
                if (holdShared(value)) {
                    pending.push_back(value);
                    value->getDescendants(pending, true);
                }
            }
        }
    }
}

bool ObjectManager::addSharedRoot(ModelObject* value) {
    // An id that is mapped already mostly means that the tree reaches the object by another way,
    // and a second listener would report its changes twice.
    if (value == nullptr || value->getManagedObjectId() == 0 || mIdMap.count(value->getManagedObjectId()) != 0)
        return false;
    addIDMapping(value);
    value->addModelChangeListener(mModelChangeListener.get());
    mSharedRoots.push_back(base::core::SmartPtr<ModelObject>(value));
    {
        ManagerRegistry& registry = managerRegistry();
        base::core::LockGuard guard(registry.lock);
        // A shared root does not hang below mRoot, so the climb in get would never arrive there
        // from inside it; it needs an entry of its own.
        registry.managers[value] = this;
    }
    std::vector<ModelObject*> descendants;
    value->getDescendants(descendants, true);
    for (ModelObject* descendant : descendants) {
        // Unlike addIDMappings, this keeps an existing mapping, so a shared subtree cannot
        // displace an object that is already known.
        if (mIdMap.count(descendant->getManagedObjectId()) == 0)
            addIDMapping(descendant);
    }
    return true;
}

void ObjectManager::sharedReferenceAdded(ModelObject* value) {
    // Put into a shared reference after login, from outside the tree (the peer's data): mapped now, with
    // whatever it holds through shared references in turn, so that the peer's next request can name it.
    if (!holdShared(value))
        return;
    std::vector<ModelObject*> pending = {value};
    value->getDescendants(pending, true);
    holdSharedReferencesOf(std::move(pending));
}

// Counts the shared references to a root. Of two references to one object, the first makes it a
// root with count 1 and gives true, the second raises the count to 2 and gives false. A value that
// addSharedRoot refuses is not counted, so releasing it later has no effect.
bool ObjectManager::holdShared(ModelObject* value) {
    auto counted = mSharedReferenceCounts.find(value);
    if (counted != mSharedReferenceCounts.end()) {
        ++counted->second;
        return false;
    }
    if (!addSharedRoot(value))
        return false;
    mSharedReferenceCounts[value] = 1;
    return true;
}

void ObjectManager::sharedReferenceReleased(ModelObject* value) {
    // Only the tops that shared references brought in are let go, once no such reference holds them.
    auto counted = mSharedReferenceCounts.find(value);
    // The test itself counts down, and only for a counted value: 2 becomes 1 and the root stays, 1
    // becomes 0 and it is let go.
    if (counted == mSharedReferenceCounts.end() || --counted->second > 0)
        return;
    mSharedReferenceCounts.erase(counted);
    auto found = std::find(mSharedRoots.begin(), mSharedRoots.end(), value);
    if (found == mSharedRoots.end())
        return;
    value->removeModelChangeListener(mModelChangeListener.get());
    removeIDMappings(value);
    {
        ManagerRegistry& registry = managerRegistry();
        base::core::LockGuard guard(registry.lock);
        auto entry = registry.managers.find(value);
        if (entry != registry.managers.end() && entry->second == this)
            registry.managers.erase(entry);
    }
    // Kept alive until the composite change ends, like a deleted object.
    mDeletedObjects.insert(value);
    // The list drops its reference only now that mDeletedObjects holds one, so value stays valid
    // throughout the method.
    mSharedRoots.erase(found);
}

void ObjectManager::removeIDMapping(ModelObject* object) {
    mIdMap.erase(object->getManagedObjectId());
}

void ObjectManager::removeIDMappings(ModelObject* object) {
    removeIDMapping(object);
    std::vector<ModelObject*> descendants;
    object->getDescendants(descendants, true);
    for (ModelObject* descendant : descendants)
        removeIDMapping(descendant);
}

// The result is always true; a broken invariant has to make itself known inside
// checkInvariantInObjectManager. With an interval of 1000 and the last check at 5000, a call at
// 5999 skips the walk and one at 6000 runs it.
bool ObjectManager::isInvariantValid() {
    if (!isInvariantCheckEnabled())
        return true;
    int64_t const now = base::core::currentTimeMillis();
    if (now - mLastInvariantCheckTime < getInvariantCheckInterval())
        return true;
    checkInvariant();
    mLastInvariantCheckTime = now;
    return true;
}

void ObjectManager::checkInvariant() {
    std::set<ModelObject*> visited;
    checkObjectInvariants(mRoot.get(), visited);
}

// Follows relationships of every ownership, so an object may be reached by several paths or in a
// cycle; the visited set lets each be checked once. Objects reached from here are checked before
// the object itself.
void ObjectManager::checkObjectInvariants(ModelObject* object, std::set<ModelObject*>& visited) {
    visited.insert(object);
    std::vector<base::core::SmartPtr<Relationship>> relationships;
    object->getRelationships(relationships);
    for (auto const& relationship : relationships) {
        uint64_t const count = relationship->getCount();
        for (uint64_t i = 0; i < count; ++i) {
            ModelObject* item = relationship->getItemAt(i);
            if (item && visited.find(item) == visited.end())
                checkObjectInvariants(item, visited);
        }
    }
    object->checkInvariantInObjectManager();
}

void ObjectManager::fireAboutToTerminate() {
    // Walks a copy, so this round calls exactly the listeners registered at its start, including
    // one that is removed on the way. The lock notifications below do the same.
    std::vector<base::core::SmartPtr<ObjectManagerListener>> listeners = mListeners;
    for (auto const& listener : listeners)
        listener->aboutToTerminate(this);
}

void ObjectManager::fireLockAdded(User* user, ModelElement* element) {
    std::vector<base::core::SmartPtr<ObjectManagerListener>> listeners = mListeners;
    for (auto const& listener : listeners)
        listener->lockAdded(this, user, element);
}

void ObjectManager::fireLockRemoved(User* user, ModelElement* element) {
    std::vector<base::core::SmartPtr<ObjectManagerListener>> listeners = mListeners;
    for (auto const& listener : listeners)
        listener->lockRemoved(this, user, element);
}

ObjectManager* ObjectManager::get(ModelElement const* element) {
    if (!element)
        return nullptr;
    ModelObject const* object = dynamic_cast<ModelObject const*>(element);
    if (!object)
        object = element->getParent();
    ManagerRegistry& registry = managerRegistry();
    base::core::LockGuard guard(registry.lock);
    // The nearest registered ancestor decides, and this need not be the root of the tree. The
    // registry stays locked during the climb, but the returned manager is a plain pointer that the
    // caller must know to be alive.
    for (; object; object = object->getParent()) {
        auto found = registry.managers.find(object);
        if (found != registry.managers.end())
            return found->second;
    }
    return nullptr;
}

User* ObjectManager::getCurrentUser(ModelElement const* element) {
    ObjectManager* manager = get(element);
    return manager ? manager->getCurrentUser() : nullptr;
}

// Gives null when the element belongs to no managed tree and when its manager has no current user.
Lock* ObjectManager::requestLock(ModelElement const* element) {
    User* user = getCurrentUser(element);
    return user ? user->requestLock(element) : nullptr;
}

User* ObjectManager::getUserWithLock(ModelElement const* element) {
    ObjectManager* manager = get(element);
    return manager ? manager->getUserWithLockOnObject(element) : nullptr;
}

// Null before init and again after beforeDestruction, when there is no root to ask.
Model* ObjectManager::getModel() const {
    return mRoot ? mRoot->getDefinition()->getModel() : nullptr;
}

User* ObjectManager::getUserWithId(int32_t id) const {
    for (auto const& user : mUsers) {
        if (user->getId() == id)
            return user.get();
    }
    return nullptr;
}

User* ObjectManager::getUserWithName(base::core::String const& name) const {
    for (auto const& user : mUsers) {
        if (user->getName() == name)
            return user.get();
    }
    return nullptr;
}

User* ObjectManager::getUserWithLockOnObject(ModelElement const* element) const {
    for (auto const& user : mUsers) {
        if (user->hasLockOn(element))
            return user.get();
    }
    return nullptr;
}

User* ObjectManager::getCurrentUser() const {
    return mUserStack.empty() ? nullptr : mUserStack.back().get();
}

void ObjectManager::pushUser(User* user) {
    mUserStack.push_back(user);
}

// One pop more than there were pushes removes the null entry from init too; getCurrentUser gives
// null for the empty stack as well.
void ObjectManager::popUser() {
    if (!mUserStack.empty())
        mUserStack.pop_back();
}

// Takes ownership in either case. Once a stop has been requested the runnable is deleted without
// having run, so the caller must not use it afterwards.
void ObjectManager::runAtEndOfCurrentAction(Runnable* runnable) {
    if (hasRequestedStop()) {
        delete runnable;
        return;
    }
    mEndOfActionRunnables.push_back(runnable);
}

void ObjectManager::runAtEndOfCurrentAction(std::function<void()>&& function) {
    runAtEndOfCurrentAction(new FunctionRunnable(std::move(function)));
}

void ObjectManager::runRunnablesAtEndOfCurrentEvent() {
    // A runnable may queue further runnables: they wait in the emptied list and run in the next round,
    // so the list being run is never changed under it.
    while (!mEndOfActionRunnables.empty()) {
        // The batch owns its runnables: if one throws, the rest are destroyed without running. The
        // space is reserved up front so that no allocation can fail while some pointers are in
        // both the batch and the queue.
        std::vector<std::unique_ptr<Runnable>> batch;
        batch.reserve(mEndOfActionRunnables.size());
        for (Runnable* runnable : mEndOfActionRunnables)
            batch.emplace_back(runnable);
        mEndOfActionRunnables.clear();
        for (auto& runnable : batch)
            runnable->run();
    }
}

void ObjectManager::asyncExec(std::function<void()>&& function) {
    asyncExec(new FunctionObjectManagerAction(std::move(function)));
}

} // namespace pindra::core
