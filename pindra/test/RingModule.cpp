/*
 * Defines a module with a single class whose objects can refer to one another, and gives the model
 * access to the fields of those objects. registerModule creates the module, and the module's
 * constructor creates the class. The parent and the member definitions are added only once the
 * model knows the module. Each new Ring binds its two relationship members to those definitions,
 * so registration has to be finished before the first Ring is built.
 */
#include "pindra/test/RingModule.h"

#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/Ownership.h"

namespace testrings {

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::Member;
using pindra::core::ModelObject;
using pindra::core::Ownership;

namespace {

// The cast is unchecked: the object passed in must really be a Ring, or the field accesses below
// are undefined behaviour.
Ring const* ring(ModelObject const* object) {
    return static_cast<Ring const*>(object);
}

} // namespace

// Generated-style storage access: the rings' fields, without change hooks (the tests only read rings).
class RingClass::PeersDefinition : public pindra::core::OneToManyRelationshipDefinition {
public:
    PeersDefinition() : OneToManyRelationshipDefinition("peers", 13001, Ownership::SHARED, "peer", false, 0, false, 0) {}
    ClassDefinition* getDeclaringClass() const override { return RingClass::getInstance(); }
    ClassDefinition* getToClass() const override {
        return getDeclaringClass()->getModel()->getCoreModuleDefinition()->getObjectClassDefinition();
    }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        // Points at a member embedded in the ring, not at an allocation of its own, so the ring
        // has to outlive its use.
        return SmartPtr<Member>(&const_cast<Ring*>(ring(object))->mPeersRelationship);
    }
    uint64_t getCount(ModelObject const* object) const override { return ring(object)->mPeers.size(); }
    ModelObject* getValueAt(ModelObject const* object, uint64_t index) const override {
        auto const& peers = ring(object)->mPeers;
        return index < peers.size() ? peers[index].get() : nullptr;
    }
    void* getFieldPointer(ModelObject const* object) const override { return &const_cast<Ring*>(ring(object))->mPeers; }
    // Compares addresses and returns the first match: with peers {a, b, a}, a gives 0 and an
    // unlisted object gives -1.
    int64_t indexOf(ModelObject const* object, ModelObject const* item) const override {
        auto const& peers = ring(object)->mPeers;
        for (size_t i = 0; i < peers.size(); ++i)
            if (peers[i].get() == item)
                return static_cast<int64_t>(i);
        return -1;
    }
};

class RingClass::InnerDefinition : public pindra::core::OneToOneRelationshipDefinition {
public:
    InnerDefinition() : OneToOneRelationshipDefinition("inner", 13002, Ownership::STRONG, "inner", false, true) {}
    ClassDefinition* getDeclaringClass() const override { return RingClass::getInstance(); }
    ClassDefinition* getToClass() const override { return RingClass::getInstance(); }
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(&const_cast<Ring*>(ring(object))->mInnerRelationship);
    }
    base::core::Object* getValue(ModelObject const* object) const override { return ring(object)->mInner.get(); }
    void* getFieldPointer(ModelObject const* object) const override { return &const_cast<Ring*>(ring(object))->mInner; }
};

int Ring::sLiveCount = 0;

Ring::Ring() {
    // Balanced by the decrement in the destructor, so a cycle that nobody breaks shows as a count
    // that stays above zero.
    ++sLiveCount;
    // The definitions come from the registered module; before addMembers has run, both getters
    // return null.
    mPeersRelationship.init(this, RingClass::getInstance()->getPeersDefinition());
    mInnerRelationship.init(this, RingClass::getInstance()->getInnerDefinition());
}

ClassDefinition* Ring::getDefinition() const {
    return RingClass::getInstance();
}

RingClass::RingClass() : ObjectClassDefinition("ring", 1300) {}

RingClass::~RingClass() {
    mInner = nullptr;
    mPeers = nullptr;
}

RingClass* RingClass::getInstance() {
    return RingModule::getInstance()->getRingClass();
}

ModelObject* RingClass::allocate() const {
    return new Ring;
}

void RingClass::initParentClass() {
    setParentClass(getModel()->getCoreModuleDefinition()->getObjectClassDefinition());
}

void RingClass::addMembers() {
    // The inherited members go first, then "peers" and "inner" in this order.
    ObjectClassDefinition::addMembers();
    mPeers = new PeersDefinition;
    addMember(mPeers.get());
    mInner = new InnerDefinition;
    addMember(mInner.get());
}

pindra::core::OneToManyRelationshipDefinition* RingClass::getPeersDefinition() const {
    return mPeers.get();
}

pindra::core::OneToOneRelationshipDefinition* RingClass::getInnerDefinition() const {
    return mInner.get();
}

RingModule* RingModule::sInstance = nullptr;

void RingModule::registerModule(pindra::core::Model* model) {
    if (sInstance)
        return;
    SmartPtr<RingModule> module(new RingModule);
    model->registerModule(module.get());
    // Must follow the registration with the model, because initParentClass finds the core module
    // through getModel().
    module->mRingClass->initParentClass();
    module->mRingClass->addMembers();
}

RingModule::RingModule() : ModuleDefinition("test_rings") {
    sInstance = this;
    mRingClass = new RingClass;
    registerClass(mRingClass.get());
}

RingModule::~RingModule() {
    // Clearing the instance lets a later registerModule build a new module; otherwise it would
    // return early and leave a dangling pointer.
    sInstance = nullptr;
    mRingClass = nullptr;
}

} // namespace testrings
