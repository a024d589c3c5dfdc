// A module of its own for reference cycles, which the other test modules cannot make: a "ring" holds
// shared references to objects of any class ("peers") and owns at most one ring ("inner"), so that an
// object can refer to itself or to an enclosing object. It stays out of the fuzz targets' models: a
// ring read with a reference to itself is a cycle that its reader has to break, not a fault.
//
// On the wire a ring is its header (1300), the peers list and the inner marker.
#pragma once

#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ModuleDefinition.h"
#include "pindra/core/ObjectClassDefinition.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/OneToOneRelationship.h"

#include <cstdint>
#include <vector>

namespace testrings {

class Ring : public pindra::core::ModelObject {
public:
    // Rings alive now.
    static int sLiveCount;

    Ring();
    ~Ring() override { --sLiveCount; }

    pindra::core::ClassDefinition* getDefinition() const override;
    uint64_t getPeerCount() const { return mPeers.size(); }
    pindra::core::ModelObject* getPeerAt(uint64_t index) const { return mPeers[index].get(); }
    Ring* getInner() const { return static_cast<Ring*>(mInner.get()); }

private:
    friend class RingClass;

    std::vector<base::core::SmartPtr<pindra::core::ModelObject>> mPeers;
    base::core::SmartPtr<pindra::core::ModelObject> mInner;
    pindra::core::OneToManyRelationship mPeersRelationship;
    pindra::core::OneToOneRelationship mInnerRelationship;
};

class RingClass : public pindra::core::ObjectClassDefinition {
public:
    class PeersDefinition;
    class InnerDefinition;

    RingClass();
    ~RingClass() override;
    static RingClass* getInstance();

    bool isAbstract() const override { return false; }
    pindra::core::ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

    pindra::core::OneToManyRelationshipDefinition* getPeersDefinition() const;
    pindra::core::OneToOneRelationshipDefinition* getInnerDefinition() const;

private:
    base::core::SmartPtr<PeersDefinition> mPeers;
    base::core::SmartPtr<InnerDefinition> mInner;
};

// "test_rings".
class RingModule : public pindra::core::ModuleDefinition {
public:
    // Does nothing when the module exists already.
    static void registerModule(pindra::core::Model* model);
    static RingModule* getInstance() { return sInstance; }

    RingModule();
    ~RingModule() override;

    RingClass* getRingClass() const { return mRingClass.get(); }

private:
    static RingModule* sInstance;

    base::core::SmartPtr<RingClass> mRingClass;
};

} // namespace testrings
