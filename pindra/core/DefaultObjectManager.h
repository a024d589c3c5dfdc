#pragma once

#include "pindra/core/ObjectManager.h"

#include <atomic>

namespace pindra::core {

class EventDrivenThread;

// An object manager whose actions travel through the queue of an event thread: its own one (named
// "DefaultObjectManager", priority 4) or one it is given, shared with other managers. It is an idle
// listener of that thread. Until afterCreation() every thread counts as its thread, so that the tree
// can be built before the thread starts.
class DefaultObjectManager : public ObjectManager {
public:
    // init has run; the caller calls afterCreation() and starts the thread.
    static base::core::SmartPtr<DefaultObjectManager> create(ModelObject* root);
    static base::core::SmartPtr<DefaultObjectManager> create(ModelObject* root, EventDrivenThread* thread);

    DefaultObjectManager() = default;
    ~DefaultObjectManager() override;

    void init(ModelObject* root) override;
    using ObjectManager::asyncExec;
    void asyncExec(ObjectManagerAction* action) override;
    void runAction(ObjectManagerAction* action) override;
    bool isObjectManagerThread() const override;
    void afterCreation() override;
    void processNextActionOrNonInputEvents() override;
    // From another thread also waits for an owned thread to end, so that the last actions, and the
    // references to this manager they hold, are gone when stop() returns.
    void stop() override;
    // Also tells an owned thread to quit.
    void shutdown() override;

    virtual void init(ModelObject* root, EventDrivenThread* thread);
    virtual EventDrivenThread* getThread() const { return mThread; }
    // Called on every idle tick of the thread; nothing here.
    virtual void onIdle() {}
    // The action being run, or null.
    virtual ObjectManagerAction* getCurrentAction() const { return mCurrentAction; }

private:
    EventDrivenThread* mThread = nullptr;
    ObjectManagerAction* mCurrentAction = nullptr;
    bool mOwnsThread = false;
    std::atomic<bool> mCreating{true};
};

} // namespace pindra::core
