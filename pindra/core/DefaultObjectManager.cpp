#include "pindra/core/DefaultObjectManager.h"

#include "base/core/Assert.h"
#include "pindra/core/EventDrivenThread.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ObjectManagerAction.h"

namespace pindra::core {

base::core::SmartPtr<DefaultObjectManager> DefaultObjectManager::create(ModelObject* root) {
    base::core::SmartPtr<DefaultObjectManager> manager(new DefaultObjectManager);
    manager->init(root);
    return manager;
}

base::core::SmartPtr<DefaultObjectManager> DefaultObjectManager::create(ModelObject* root, EventDrivenThread* thread) {
    base::core::SmartPtr<DefaultObjectManager> manager(new DefaultObjectManager);
    manager->init(root, thread);
    return manager;
}

DefaultObjectManager::~DefaultObjectManager() {
    if (!mThread)
        return;
    mThread->removeIdleListener(this);
    if (mOwnsThread) {
        mThread->quit();
        // The last reference may go inside an event of the thread itself (the actions hold the manager).
        mThread->destroy();
    }
    mThread = nullptr;
}

void DefaultObjectManager::init(ModelObject* root) {
    mThread = EventDrivenThread::createWithThread("DefaultObjectManager", 4);
    mOwnsThread = true;
    ObjectManager::init(root);
    mThread->addIdleListener(this);
}

void DefaultObjectManager::init(ModelObject* root, EventDrivenThread* thread) {
    mThread = thread;
    mOwnsThread = false;
    ObjectManager::init(root);
    base::core::LockGuard guard(thread->getLock());
    thread->doAddIdleListener(this);
}

void DefaultObjectManager::asyncExec(ObjectManagerAction* action) {
    action->setObjectManager(this);
    mThread->postEvent(action);
}

void DefaultObjectManager::runAction(ObjectManagerAction* action) {
    QUENDA_ASSERT(isObjectManagerThread(), "An action runs on the thread of its object manager");
    ObjectManagerAction* outer = mCurrentAction;
    mCurrentAction = action;
    try {
        ObjectManager::runAction(action);
    } catch (...) {
        mCurrentAction = outer;
        throw;
    }
    mCurrentAction = outer;
}

bool DefaultObjectManager::isObjectManagerThread() const {
    return mCreating.load(std::memory_order_acquire) || mThread->isThisThreadActive();
}

void DefaultObjectManager::afterCreation() {
    mCreating.store(false, std::memory_order_release);
}

void DefaultObjectManager::processNextActionOrNonInputEvents() {
    mThread->processNextEvent();
}

void DefaultObjectManager::stop() {
    ObjectManager::stop();
    if (mOwnsThread && !mThread->isThisThreadActive())
        mThread->waitForQuit();
}

void DefaultObjectManager::shutdown() {
    ObjectManager::shutdown();
    if (mOwnsThread)
        mThread->quit();
}

} // namespace pindra::core
