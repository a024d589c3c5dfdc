#pragma once

#include "pindra/core/ClassDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"

namespace pindra::core {

// The class definition of the root class "object" and the base of every generated class definition.
//
// The three virtual phases below are what a module runs over all its classes at start-up, each over
// every class before the next: initParentClass links the parent, addMembers fills the member list
// (parent's addMembers first, called non-virtually, so "managed_object_ID" always comes first and
// every generation's members follow in declaration order), addInvariants is left empty.
class ObjectClassDefinition : public ClassDefinition {
public:
    class IDAttributeDefinition;

    // "object", 10.
    ObjectClassDefinition();
    ObjectClassDefinition(base::core::String const& name, int32_t id);
    ~ObjectClassDefinition() override;

    bool isAbstract() const override { return true; }
    virtual void initParentClass() {}
    // Adds this class's own "managed_object_ID".
    virtual void addMembers();
    virtual void addInvariants() {}
    // Null until addMembers has run.
    virtual IDAttributeDefinition* getIDAttributeDefinition() const;

    // Passes over one object value of the input. An object of a class that the model knows is read in
    // full and dropped (so skipping costs as much as reading, and the objects read can be named by no
    // later reference); only a model that reports a missing class with null lets it be skipped
    // property by property.
    void skipObject(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo) const;
    void skipObjectList(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo) const;

private:
    base::core::SmartPtr<IDAttributeDefinition> mIDAttributeDefinition;
};

// "managed_object_ID" (14, transient): the object's managed object id.
class ObjectClassDefinition::IDAttributeDefinition : public Int32AttributeDefinition {
public:
    IDAttributeDefinition();

    int32_t getInt32Value(ModelObject const* object) const override;
    void initValue(ModelObject* object, int32_t value) const override;
    void initWithDefaultInitialValue(ModelObject* object) const override;
    base::core::SmartPtr<Member> getMember(ModelObject const* object) const override;
    // The core module's "object" class, whichever class holds this definition.
    ClassDefinition* getDeclaringClass() const override;
};

} // namespace pindra::core
