// The object manager: the one way the system changes a tree of model objects.
//
// It holds the root, maps every managed object id of the tree to its object, hears each structural
// change of the tree through its own model-change listener on the root, runs every change as an action
// inside a composite change, keeps the users that are logged in and a stack of current users, tells
// its listeners when composite changes begin and end, checks the tree's invariants when asked, and
// stops in order. DefaultObjectManager adds the event thread whose queue carries the actions.
//
// Threads: the manager's thread alone runs actions, hooks, listener calls and changes of the id map and
// of the users; none of that is locked. asyncExec, exec (never on the manager's own thread),
// requestStop, waitForStop and stop from any thread.
//
// Life: construct -> init(root) (registry entry, ids mapped, listener on the root) -> afterCreation()
// -> start the event thread -> actions -> stop() (listeners hear aboutToTerminate) -> last release.
#pragma once

#include "base/core/ConditionVariable.h"
#include "base/core/Mutex.h"
#include "base/core/String.h"
#include "pindra/core/ByAddress.h"
#include "pindra/core/ModelChangeListener.h"
#include "pindra/core/ObjectIdMap.h"
#include "pindra/core/Runnable.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

namespace pindra::core {

class Lock;
class Model;
class ModelElement;
class ModelObject;
class ObjectManager;
class ObjectManagerAction;
class ObjectManagerListener;
class OneToManyRelationship;
class OneToOneRelationship;
class User;

// Forwards the change hooks of the manager's tree (and of its detached subtrees) to the manager.
class ObjectManagerModelChangeListener : public ModelChangeListener {
public:
    explicit ObjectManagerModelChangeListener(ObjectManager* manager) noexcept : mManager(manager) {}
    void aboutToChangeOneToOneRelationship(OneToOneRelationship* relationship, ModelObject* newValue,
                                           bool deleted) override;
    void aboutToInsertItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index) override;
    void aboutToRemoveItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index,
                           bool deleted) override;
    void aboutToRemoveAllItems(OneToManyRelationship* relationship) override;

private:
    // The manager owns the listener.
    ObjectManager* mManager;
};

class ObjectManager : public ObjectIdMap {
public:
    ObjectManager();
    ~ObjectManager() override;
    bool beforeDestruction() override;

    // The objects that the tree holds only through shared references: each is the top of a tree of its
    // own, mapped, listened to and found through this manager like the root.
    std::vector<base::core::SmartPtr<ModelObject>> const& getSharedRoots() const { return mSharedRoots; }
    ModelObject* getObjectWithId(int32_t id) const override;
    virtual void init(ModelObject* root);
    // A new user named after the request, made unique with a number ("n", "n2", "n3", ...), with the
    // next user id.
    virtual User* handleLoginRequest(base::core::String const& name);
    virtual void addUser(User* user);
    virtual void removeUser(User* user);
    // Any thread: the manager owns the action and runs it once on its thread.
    virtual void asyncExec(ObjectManagerAction* action) = 0;
    // Any thread but the manager's own: runs the action there and waits until it has run, rethrowing
    // what the action threw. The caller keeps the action.
    virtual void exec(ObjectManagerAction* action);
    // On the manager's thread: the action inside a composite change, with the end-of-action runnables
    // before and after its body.
    virtual void runAction(ObjectManagerAction* action);
    virtual bool isObjectManagerThread() const = 0;
    virtual void afterCreation() {}
    virtual void beginCompositeChange();
    // Deleted objects are released here, at every end, nested ones included.
    virtual void endCompositeChange();
    virtual void processNextActionOrNonInputEvents() = 0;
    virtual void requestStop();
    virtual void waitForStop();
    virtual void stop();
    virtual void shutdown();
    virtual void addObjectManagerListener(ObjectManagerListener* listener);
    virtual void removeObjectManagerListener(ObjectManagerListener* listener);
    // Change tracking; only strong relationships change the tree.
    virtual void aboutToChangeOneToOneRelationship(OneToOneRelationship* relationship, ModelObject* newValue,
                                                   bool deleted);
    virtual void aboutToInsertItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index);
    virtual void aboutToRemoveItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index,
                                   bool deleted);
    virtual void aboutToRemoveAllItems(OneToManyRelationship* relationship);
    // Checks the tree at most every getInvariantCheckInterval() milliseconds; a failure propagates.
    virtual bool isInvariantValid();
    virtual bool isInvariantCheckEnabled() { return true; }
    virtual int getInvariantCheckInterval() { return 200; }
    virtual void checkInvariant();
    // On a copy of the listener list, so that listeners may come and go meanwhile.
    virtual void fireAboutToTerminate();
    virtual void fireLockAdded(User* user, ModelElement* element);
    virtual void fireLockRemoved(User* user, ModelElement* element);

    // The manager of the tree that holds the element, or null.
    static ObjectManager* get(ModelElement const* element);
    static User* getCurrentUser(ModelElement const* element);
    // The current user's lock request; null without a manager or a current user.
    static Lock* requestLock(ModelElement const* element);
    static User* getUserWithLock(ModelElement const* element);

    Model* getModel() const;
    ModelObject* getRootObject() const noexcept { return mRoot.get(); }
    std::vector<base::core::SmartPtr<User>> const& getUsers() const noexcept { return mUsers; }
    size_t getUserCount() const noexcept { return mUsers.size(); }
    User* getUserWithId(int32_t id) const;
    User* getUserWithName(base::core::String const& name) const;
    User* getUserWithLockOnObject(ModelElement const* element) const;
    User* getCurrentUser() const;
    void pushUser(User* user);
    void popUser();
    bool hasRequestedStop();
    bool isPerformingCompositeChange() const noexcept { return mCompositeChangeLevel > 0; }
    int32_t getCompositeChangeLevel() const noexcept { return mCompositeChangeLevel; }
    // The manager owns the runnable; after a stop was requested it is deleted without being run.
    void runAtEndOfCurrentAction(Runnable* runnable);
    void runAtEndOfCurrentAction(std::function<void()>&& function);
    void runRunnablesAtEndOfCurrentEvent();
    void asyncExec(std::function<void()>&& function);
    void addIDMapping(ModelObject* object);
    void addIDMappings(ModelObject* object);
    void addSharedIDMappings();
    // Maps an object held through a shared reference, which is not mapped yet (and has an id), with its
    // descendants as a top of its own; true when it was mapped now.
    bool addSharedRoot(ModelObject* value);
    // A shared reference took or gave up the object.
    // Counts the shared references of the objects, and of the objects that they map in turn.
    void holdSharedReferencesOf(std::vector<ModelObject*> pending);
    // Counts one more shared reference to the object; true when that mapped it.
    bool holdShared(ModelObject* value);
    void sharedReferenceAdded(ModelObject* value);
    void sharedReferenceReleased(ModelObject* value);
    void removeIDMapping(ModelObject* object);
    void removeIDMappings(ModelObject* object);
    void aboutToAttachSubHierachy(ModelObject* object);
    void aboutToDetachSubHierarchy(ModelObject* object, bool deleted);
    // Every object reachable through relationships once, after the objects it refers to.
    static void checkObjectInvariants(ModelObject* object, std::set<ModelObject*>& visited);
    bool areIDMappingsCorrect() const { return true; }

protected:
    void wakeStopWaiters();

private:
    using ObjectSet = std::set<base::core::SmartPtr<ModelObject>, ByAddress>;

    base::core::SmartPtr<ModelObject> mRoot;
    std::unordered_map<int32_t, ModelObject*> mIdMap;
    std::vector<base::core::SmartPtr<ObjectManagerListener>> mListeners;
    std::vector<base::core::SmartPtr<User>> mUsers;
    std::deque<base::core::SmartPtr<User>> mUserStack;
    base::core::SmartPtr<ObjectManagerModelChangeListener> mModelChangeListener;
    int32_t mNextUserId = 0;
    // Guard the two stop flags only.
    base::core::Mutex mLock;
    base::core::ConditionVariable mStopCondition;
    bool mStopRequested = false;
    bool mShutDown = false;
    int32_t mCompositeChangeLevel = 0;
    // Taken out of the tree to be inserted elsewhere: ids kept, the manager listening on them.
    ObjectSet mDetachedObjects;
    // Objects held only through shared references, listened to like the root (addSharedIDMappings).
    std::vector<base::core::SmartPtr<ModelObject>> mSharedRoots;
    // How many shared references of the tree hold each of them.
    std::unordered_map<ModelObject const*, int> mSharedReferenceCounts;
    // Deleted in the current composite change, kept alive until it ends.
    ObjectSet mDeletedObjects;
    int64_t mLastInvariantCheckTime = 0;
    std::vector<Runnable*> mEndOfActionRunnables;
};

} // namespace pindra::core
