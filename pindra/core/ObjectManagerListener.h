#pragma once

#include "base/core/Object.h"

namespace pindra::core {

class ModelElement;
class ObjectManager;
class User;

// Hears an object manager's composite changes, its end, its users and their locks. Called on the
// manager's thread.
class ObjectManagerListener : public base::core::Object {
public:
    virtual void aboutToBeginCompositeChange(ObjectManager* manager) = 0;
    virtual void finishedCompositeChange(ObjectManager* manager) = 0;
    virtual void aboutToTerminate(ObjectManager* manager) = 0;
    virtual void userAdded(ObjectManager* manager, User* user) = 0;
    virtual void aboutToRemoveUser(ObjectManager* manager, User* user) = 0;
    virtual void lockAdded(ObjectManager* manager, User* user, ModelElement* element) = 0;
    virtual void lockRemoved(ObjectManager* manager, User* user, ModelElement* element) = 0;
};

// Every notification does nothing: derive and override the few you want.
class ObjectManagerAdapter : public ObjectManagerListener {
public:
    void aboutToBeginCompositeChange(ObjectManager*) override {}
    void finishedCompositeChange(ObjectManager*) override {}
    void aboutToTerminate(ObjectManager*) override {}
    void userAdded(ObjectManager*, User*) override {}
    void aboutToRemoveUser(ObjectManager*, User*) override {}
    void lockAdded(ObjectManager*, User*, ModelElement*) override {}
    void lockRemoved(ObjectManager*, User*, ModelElement*) override {}
};

} // namespace pindra::core
