#pragma once

#include "base/core/Object.h"
#include "base/core/Semaphore.h"
#include "pindra/core/ObjectManager.h"
#include "pindra/core/Runnable.h"

#include <exception>
#include <functional>
#include <utility>

namespace pindra::core {

// A change to run on an object manager's thread: run() hands the action to the manager's runAction,
// which opens a composite change around execute().
class ObjectManagerAction : public Runnable {
public:
    ObjectManagerAction() noexcept = default;
    void run() override;
    ~ObjectManagerAction() override;
    // The body of the action.
    virtual void execute(ObjectManager* manager) = 0;

    void setObjectManager(ObjectManager* manager);
    ObjectManager* getObjectManager() const noexcept { return mManager.get(); }

private:
    base::core::SmartPtr<ObjectManager> mManager;
};

class FunctionObjectManagerAction : public ObjectManagerAction {
public:
    explicit FunctionObjectManagerAction(std::function<void()>&& function) : mFunction(std::move(function)) {}
    void execute(ObjectManager*) override { mFunction(); }

private:
    std::function<void()> mFunction;
};

// What exec queues: runs the caller's action (not owned) as a nested action and then wakes the caller.
// An exception from the action is handed to the caller, which throws it again, so that a failing
// action neither leaves the caller waiting for ever nor ends the event loop.
class ExecAndNotifyAction : public ObjectManagerAction {
public:
    ExecAndNotifyAction(ObjectManagerAction* action, base::core::Semaphore* semaphore,
                        std::exception_ptr* failure) noexcept
        : mAction(action), mSemaphore(semaphore), mFailure(failure) {}
    void execute(ObjectManager* manager) override;

private:
    ObjectManagerAction* mAction;
    base::core::Semaphore* mSemaphore;
    std::exception_ptr* mFailure;
};

// Queued by requestStop: the manager's shutdown() on its own thread.
class ShutdownAction : public ObjectManagerAction {
public:
    explicit ShutdownAction(ObjectManager* manager);
    ~ShutdownAction() override;
    void execute(ObjectManager* manager) override;

private:
    base::core::SmartPtr<ObjectManager> mTarget;
};

} // namespace pindra::core
