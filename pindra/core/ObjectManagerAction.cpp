#include "pindra/core/ObjectManagerAction.h"

namespace pindra::core {

ObjectManagerAction::~ObjectManagerAction() = default;

void ObjectManagerAction::run() {
    mManager->runAction(this);
}

void ObjectManagerAction::setObjectManager(ObjectManager* manager) {
    mManager = manager;
}

void ExecAndNotifyAction::execute(ObjectManager* manager) {
    try {
        mAction->setObjectManager(manager);
        mAction->run();
    } catch (...) {
        *mFailure = std::current_exception();
    }
    // The caller may return (and its semaphore go) as soon as this is released.
    mSemaphore->release(1);
}

ShutdownAction::ShutdownAction(ObjectManager* manager) : mTarget(manager) {}

ShutdownAction::~ShutdownAction() = default;

void ShutdownAction::execute(ObjectManager*) {
    mTarget->shutdown();
}

} // namespace pindra::core
