// The run-time description of one model class: name, class id, parent, members in order, and the
// operations that allocate instances.
//
// Every model class has exactly one definition, the singleton of its generated XClass, built by its
// module at start-up in three phases (initParentClass, addMembers, addInvariants, see
// ObjectClassDefinition) and read-only afterwards, so any thread may read it without a lock. Each
// class owns its own definition objects for all its members, inherited ones included: lookups search
// this class's maps only and never ask the parent.
#pragma once

#include "pindra/core/DefinitionWithType.h"
#include "pindra/io/ClassIdentifier.h"
#include "pindra/io/PropertyIdentifier.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace base::core {
class FilePath;
class FileSystem;
} // namespace base::core

namespace pindra::io {
class ObjectInput;
class ObjectOutput;
class SerializationFormat;
class TypeIdentifier;
} // namespace pindra::io

namespace pindra::core {

class Assertion;
class AttributeDefinition;
class ClassType;
class CloneInformation;
class MemberDefinition;
class ModelObject;
class OperationDefinition;
class PropertyDefinition;
class ReadInfo;
class ReadOptions;
class RelationshipDefinition;
class WriteInfo;
class WriteOptions;

using PropertyDefinitionFilter = bool (*)(PropertyDefinition const*);

class ClassDefinition : public DefinitionWithType {
public:
    // id 0: the class has no id and is found by name only.
    ClassDefinition(base::core::String const& name, int32_t id);
    ~ClassDefinition() override;

    ModuleDefinition* getModuleDefinition() const override { return mModuleDefinition; }
    // The ClassType of this class; lives as long as the definition.
    Type* getType() const override;
    virtual bool isAbstract() const { return false; }
    virtual bool hasDefaultConstructor() const { return false; }
    // A fully constructed instance; fatal unless a generated class with a default constructor overrides it.
    virtual base::core::SmartPtr<ModelObject> newInstance() const;
    // A new uninitialised instance with count 0; fatal unless a generated concrete class overrides it.
    virtual ModelObject* allocate() const;
    // Textual invariants are not supported: a "Not implemented" assertion, nothing added.
    virtual void addInvariant(base::core::String const& invariant);

    int32_t getId() const noexcept { return mId; }
    // Module name, ".", class name; empty until the class is registered in a module.
    base::core::String getFullName() const { return mFullName; }
    // The class id and the plain class name.
    pindra::io::ClassIdentifier const& getClassIdentifier() const noexcept { return mClassIdentifier; }
    ClassDefinition* getParentClass() const noexcept { return mParentClass; }
    std::vector<ClassDefinition*> const& getSubClasses() const noexcept { return mSubClasses; }

    std::vector<base::core::SmartPtr<MemberDefinition>> const& getMemberDefinitions() const noexcept {
        return mMemberDefinitions;
    }
    // The wire order of an object's properties.
    std::vector<PropertyDefinition*> const& getPropertyDefinitions() const noexcept { return mPropertyDefinitions; }
    // Per entry of getPropertyDefinitions(), what a positional reader asks of every property, taken once
    // when the member is added (definitions answer these with constants): whether it is transient (what
    // PropertyDefinitionFilters::NON_TRANSIENT_PROPERTIES leaves out), whether it is a one-to-one
    // relationship, and otherwise its value type; and whether the lookup by its own id finds that very
    // entry, so that a reader going down the list in order may take it without the lookup.
    struct PropertyTraits {
        pindra::io::TypeIdentifier* type = nullptr;
        bool transient = false;
        bool oneToOne = false;
        bool foundById = false;
    };
    std::vector<PropertyTraits> const& getPropertyTraits() const noexcept { return mPropertyTraits; }
    std::vector<AttributeDefinition*> const& getAttributeDefinitions() const noexcept { return mAttributeDefinitions; }
    std::vector<RelationshipDefinition*> const& getRelationshipDefinitions() const noexcept {
        return mRelationshipDefinitions;
    }
    std::vector<RelationshipDefinition*> const& getOwnedRelationshipDefinitions() const noexcept {
        return mOwnedRelationshipDefinitions;
    }
    std::vector<OperationDefinition*> const& getOperationDefinitions() const noexcept { return mOperationDefinitions; }
    std::vector<base::core::SmartPtr<Assertion>> const& getInvariants() const noexcept { return mInvariants; }
    // Appends, in order, each property definition that the filter accepts.
    void getPropertyDefinitions(std::vector<PropertyDefinition*>& out, PropertyDefinitionFilter filter) const;

    // Null when absent; the typed lookups also when the member found is of another kind.
    // Id 0 never finds anything.
    MemberDefinition* getMemberDefinition(base::core::String const& name) const;
    MemberDefinition* getMemberDefinition(int32_t id) const;
    PropertyDefinition* getPropertyDefinition(base::core::String const& name) const;
    PropertyDefinition* getPropertyDefinition(int32_t id) const;
    // By the identifier's id when it is not 0 (without falling back to the name), else by its name.
    PropertyDefinition* getPropertyDefinition(pindra::io::PropertyIdentifier const& identifier) const;
    AttributeDefinition* getAttributeDefinition(base::core::String const& name) const;
    AttributeDefinition* getAttributeDefinition(int32_t id) const;
    RelationshipDefinition* getRelationshipDefinition(base::core::String const& name) const;
    RelationshipDefinition* getRelationshipDefinition(int32_t id) const;

    // Reading. The header names the class of the object that follows, which must be this class or one
    // of its subclasses and concrete; the contents are read by that class, property by property in any
    // order, skipping what the class does not know or the options exclude. A failed read leaves no
    // object with the caller. Readers given no options use ReadOptions::NON_TRANSIENT_PROPERTIES.
    ClassDefinition* readObjectHeader(pindra::io::ObjectInput* input) const;
    base::core::SmartPtr<ModelObject> readObjectContents(pindra::io::ObjectInput* input, ReadOptions* options,
                                                         ReadInfo* readInfo) const;
    // Inside a read in progress: shares its numbering of objects.
    base::core::SmartPtr<ModelObject> readObject(pindra::io::ObjectInput* input, ReadOptions* options,
                                                 ReadInfo* readInfo) const;
    // A whole tree with a fresh ReadInfo; afterwards its objects hear their added-to-ancestor calls.
    base::core::SmartPtr<ModelObject> readObject(pindra::io::ObjectInput* input, ReadOptions* options) const;
    base::core::SmartPtr<ModelObject> readObject(pindra::io::ObjectInput* input) const;
    // From bytes, in compact binary where no format is given. Whatever goes wrong, truncated or
    // malformed bytes included, is a pindra::io::SerializationException.
    base::core::SmartPtr<ModelObject> readObject(std::vector<unsigned char> const& bytes) const;
    base::core::SmartPtr<ModelObject> readObject(std::vector<unsigned char> const& bytes, ReadOptions* options) const;
    base::core::SmartPtr<ModelObject> readObject(std::vector<unsigned char> const& bytes,
                                                 pindra::io::SerializationFormat* format) const;
    base::core::SmartPtr<ModelObject> readObject(std::vector<unsigned char> const& bytes,
                                                 pindra::io::SerializationFormat* format, ReadOptions* options) const;
    // From a file; the stream is closed after reading and exceptions propagate.
    base::core::SmartPtr<ModelObject> readObject(base::core::FileSystem* fileSystem, base::core::FilePath const& path,
                                                 pindra::io::SerializationFormat* format) const;
    base::core::SmartPtr<ModelObject> readObject(base::core::FileSystem* fileSystem, base::core::FilePath const& path,
                                                 pindra::io::SerializationFormat* format, ReadOptions* options) const;

    // Writing: the object gets the next write index, then its header and every property that the
    // options admit, in definition order.
    void writeObject(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                     WriteInfo* writeInfo) const;
    void writeProperties(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                         WriteInfo* writeInfo) const;

    // Cloning: a deep copy of the tree below the source by this class, transient properties at their
    // defaults; afterClone runs once the whole copy exists, deepest copies first.
    base::core::SmartPtr<ModelObject> cloneObject(ModelObject const* source) const;
    // One object of a clone in progress; the pending references of the clone information and
    // afterClone are left to the caller.
    base::core::SmartPtr<ModelObject> cloneObject(ModelObject const* source, CloneInformation* cloneInformation,
                                                  ModelObject const* cloneRoot) const;
    static void callAfterClone(ModelObject* copy, CloneInformation* cloneInformation);

    // The class of an object header: the model's lookup, except that a name the model does not have is
    // a serialisation failure like an unknown id (UnknownClassException with the model's message), so
    // that a reader's caller meets only pindra::io::SerializationException for bad input.
    static ClassDefinition* findClassOfHeader(Model const* model, pindra::io::ClassIdentifier const& identifier);

    // The property checks, then the class's invariants; throws InvariantFailedException.
    void checkInvariant(ModelObject const* object) const;
    // Every object of the tree, children before their parent.
    static void checkInvariants(ModelObject const* root);

    // This class or one of its ancestors.
    bool inherits(ClassDefinition const* other) const;
    // A proper ancestor only.
    bool strictlyInherits(ClassDefinition const* other) const;

    // Set-up, while the module is built.
    void setModuleDefinition(ModuleDefinition* module);
    // Also enters this class in the parent's subclasses; copies no members.
    void setParentClass(ClassDefinition* parent);
    // Takes a reference; a second member with the same name or id takes over the map entry.
    void addMember(MemberDefinition* member);
    static void setStopReducingOperationDefinition(OperationDefinition* operation,
                                                   OperationDefinition* stopReducingOperation);

private:
    Model* modelForReading() const;
    void indexPropertiesById();
    // A member that takes an id over: the earlier properties of that id are no longer what it finds.
    void forgetPropertiesFoundById(int32_t id);
    void skipValue(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                   pindra::io::TypeIdentifier* type) const;

    int32_t const mId;
    base::core::String mFullName;
    ClassDefinition* mParentClass = nullptr;
    std::vector<ClassDefinition*> mSubClasses;
    std::vector<base::core::SmartPtr<MemberDefinition>> mMemberDefinitions;
    std::map<base::core::String, MemberDefinition*> mMembersByName;
    std::map<int32_t, MemberDefinition*> mMembersById;
    // The property definitions among mMembersById, sorted by id: readers look every property up by id,
    // and a small sorted table needs no test of the member's kind.
    std::vector<std::pair<int32_t, PropertyDefinition*>> mPropertiesById;
    // The same as an open-addressed hash table (a power of two of slots, at most half used; id 0 marks a
    // free slot), which the lookup by id probes.
    struct PropertySlot {
        int32_t id = 0;
        PropertyDefinition* property = nullptr;
    };
    std::vector<PropertySlot> mPropertySlots;
    std::vector<PropertyDefinition*> mPropertyDefinitions;
    std::vector<PropertyTraits> mPropertyTraits;
    std::vector<AttributeDefinition*> mAttributeDefinitions;
    std::vector<RelationshipDefinition*> mRelationshipDefinitions;
    std::vector<RelationshipDefinition*> mOwnedRelationshipDefinitions;
    std::vector<OperationDefinition*> mOperationDefinitions;
    std::vector<base::core::SmartPtr<Assertion>> mInvariants;
    ModuleDefinition* mModuleDefinition = nullptr;
    base::core::SmartPtr<ClassType> mType;
    pindra::io::ClassIdentifier const mClassIdentifier;
};

} // namespace pindra::core
