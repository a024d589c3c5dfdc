// One object of a model tree.
//
// The object carries its identity (the managed object id, the value of the core attribute
// "managed_object_ID"), the relationship value that holds it (its parent relationship, not counted),
// the write index of a write in progress, and whatever storage its generated XBase class adds;
// everything generic goes through its ClassDefinition. Objects are created by ClassDefinition::allocate
// (reading, cloning) or newInstance, and belong to the smart pointers that hold them.
//
// Structural changes are announced before they happen: the generated storage operations call the
// change hooks on the holder of the relationship, and each hook climbs to the root, telling the
// model-change listeners of every object on the way (the object manager listens at the root).
// Not synchronised: a tree under an object manager is touched on the manager's thread only.
#pragma once

#include "base/core/String.h"
#include "base/core/ThreadBlockCache.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/ModelElement.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace base::core {
class FilePath;
class FileSystem;
} // namespace base::core

namespace pindra::io {
class ObjectOutput;
class SerializationFormat;
} // namespace pindra::io

namespace pindra::core {

class Attribute;
class Member;
class MessageId;
class ModelChangeListener;
class OneToManyRelationship;
class OneToOneRelationship;
class Property;
class ReadOptions;
class Relationship;
class WriteOptions;

class ModelObject : public ModelElement {
public:
    ModelObject() noexcept = default;

    // Objects of every model class are made and destroyed in large numbers (a document read, a request
    // decoded): their blocks go through the thread's block cache.
    static void* operator new(size_t size) { return base::core::ThreadBlockCache::take(size); }
    static void operator delete(void* block) noexcept { base::core::ThreadBlockCache::give(block); }
    // An over-aligned class keeps the global forms (the cache's blocks have malloc's alignment).
    static void* operator new(size_t size, std::align_val_t alignment) { return ::operator new(size, alignment); }
    static void operator delete(void* block, std::align_val_t alignment) noexcept {
        ::operator delete(block, alignment);
    }

    // Every generated storage class returns the single instance of its class definition.
    ClassDefinition* getDefinition() const override = 0;
    // The owner of the parent relationship; null without one.
    ModelObject* getParent() const override;
    // The object's place in its tree; reports "Not implemented" and gives null until the path kinds exist.
    base::core::SmartPtr<ModelPath> getPath() const override;
    base::core::SmartPtr<ModelPath> getPath(ModelObject const* ancestor) const override;
    // The class definition's check: the properties, then the class's invariants.
    void checkInvariant() const override;
    // The object text, then "path = " and the path's text.
    base::core::String asString() const override;

    // A deep copy by the object's own class; the copy's id is 0 and it has no parent.
    virtual base::core::SmartPtr<ModelObject> clone() const;
    // Hooks of the object's life: newInstance runs afterAllocation and afterConstruction; reading runs
    // afterAllocation, fills the properties, then afterRead; cloning runs afterAllocation, copies the
    // properties and, once the whole copy exists, afterClone, children before parents.
    virtual void afterAllocation() {}
    virtual void afterConstruction() {}
    virtual void afterClone(ModelObject const* /*source*/) {}
    virtual void afterRead(ReadOptions* /*options*/) {}
    // Not called by the framework.
    virtual void beforeRead(ReadOptions* /*options*/) {}
    virtual void afterDocumentRead(ReadOptions* /*options*/) {}
    virtual void beforeWrite(pindra::io::ObjectOutput* /*output*/) {}
    // The object, or an object above it, was added below an ancestor that notifies its descendants.
    virtual void addedToAncestor(ModelObject* /*ancestor*/) {}
    // `deleted` is false when the object is only taken out to be inserted elsewhere.
    virtual void aboutToRemoveFromAncestor(ModelObject* /*ancestor*/, bool /*deleted*/) {}
    // Whether the objects added below this one hear addedToAncestor and aboutToRemoveFromAncestor.
    virtual bool shouldNotifyDescendantsWhenAddedOrRemoved() const { return false; }
    virtual bool wantsAboutToRemoveDescendant() const { return false; }
    virtual void aboutToRemoveDescendant(ModelObject* /*descendant*/, bool /*deleted*/) {}
    // Called by the relationship that takes or gives up the object.
    virtual void setParentRelationship(Relationship* relationship) { mParentRelationship = relationship; }
    // Appends the objects of the owning (strong) relationships, in definition order, then index order.
    virtual void getChildren(std::vector<ModelObject*>& children, bool flag) const;
    // Appends every object below this one, depth first, each before its own descendants.
    virtual void getDescendants(std::vector<ModelObject*>& descendants, bool flag) const;
    // Member values, made for the call; null for an id or name the class does not have, or of another kind.
    virtual base::core::SmartPtr<Property> getProperty(base::core::String const& name) const;
    virtual base::core::SmartPtr<Property> getProperty(int32_t id) const;
    virtual void getProperties(std::vector<base::core::SmartPtr<Property>>& properties) const;
    virtual base::core::SmartPtr<Attribute> getAttribute(base::core::String const& name) const;
    virtual base::core::SmartPtr<Attribute> getAttribute(int32_t id) const;
    virtual void getAttributes(std::vector<base::core::SmartPtr<Attribute>>& attributes) const;
    virtual base::core::SmartPtr<Member> getMember(base::core::String const& name) const;
    virtual base::core::SmartPtr<Member> getMember(int32_t id) const;
    virtual void getMembers(std::vector<base::core::SmartPtr<Member>>& members) const;
    virtual base::core::SmartPtr<Relationship> getRelationship(base::core::String const& name) const;
    virtual base::core::SmartPtr<Relationship> getRelationship(int32_t id) const;
    virtual void getRelationships(std::vector<base::core::SmartPtr<Relationship>>& relationships) const;
    // The class definition's ClassType.
    virtual Type* getType() const { return getDefinition()->getType(); }
    // Listeners are kept in one process-wide registry, not counted; whoever adds one removes it before
    // the object goes. The same listener may be added twice and then hears everything twice.
    virtual void addModelChangeListener(ModelChangeListener* listener);
    virtual void removeModelChangeListener(ModelChangeListener* listener);
    // The change hooks: called on the holder of the relationship before the relationship changes. Each
    // does its own work (for strong relationships: the removal notifications), then tells this
    // object's listeners, then calls the same hook on the parent.
    virtual void aboutToChangeOneToOneRelationship(OneToOneRelationship* relationship, ModelObject* newValue,
                                                   bool deleted);
    virtual void aboutToInsertItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index);
    virtual void aboutToRemoveItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index,
                                   bool deleted);
    virtual void aboutToRemoveAllItems(OneToManyRelationship* relationship);
    // After an object was inserted somewhere below this one; climbs to the root.
    virtual void descendantAdded(ModelObject* added);
    virtual void checkInvariantInObjectManager() const { checkInvariant(); }
    // False when checkInvariant throws InvariantFailedException; other exceptions propagate.
    virtual bool isInvariantValid() const;
    virtual void onMessageFromAncestor(MessageId* /*id*/, void* /*data*/) {}

    void initId(int32_t id) noexcept { mManagedObjectId = id; }
    // 0 when the object was made and no id was given.
    int32_t getManagedObjectId() const noexcept { return mManagedObjectId; }
    // -1 while the object is not part of a write in progress.
    int getWriteInfoId() const noexcept { return mWriteInfoId; }
    void setWriteInfoId(int id) const noexcept { mWriteInfoId = id; }
    Relationship* getParentRelationship() const noexcept { return mParentRelationship; }
    // The object's class is the given class or one of its descendants.
    bool isInstanceOf(ClassDefinition const* classDefinition) const {
        return getDefinition()->inherits(classDefinition);
    }

    // Every descendant receives the message before its ancestors, and this object last.
    void sendMessageToDescendants(MessageId* id, void* data);
    // This object and everything below it, deepest first, hear addedToAncestor(ancestor).
    void callAddedToAncestor(ModelObject* ancestor);
    // When this object notifies its descendants: each of them hears addedToAncestor(this).
    void callAddedToAncestor();
    // callAddedToAncestor() on every object of the subtree, deepest first: after a whole tree was read,
    // each pair of a descendant and a notifying ancestor has had one addedToAncestor.
    void callAddedToAncestors();
    void callAboutToRemoveFromAncestor(ModelObject* ancestor, bool deleted);
    void callAboutToRemoveFromAncestor(bool deleted);

    // Writes the tree below this object; WriteOptions::DEFAULT where no options are given. The write
    // indices are reset afterwards, also when the output fails.
    void write(pindra::io::ObjectOutput* output, WriteOptions* options) const;
    void write(pindra::io::ObjectOutput* output) const;
    // Into a file of the file system; exceptions propagate.
    void write(base::core::FileSystem* fileSystem, base::core::FilePath const& path,
               pindra::io::SerializationFormat* format, WriteOptions* options) const;
    void write(base::core::FileSystem* fileSystem, base::core::FilePath const& path,
               pindra::io::SerializationFormat* format) const;
    base::core::String asText(pindra::io::SerializationFormat* format, WriteOptions* options) const;
    base::core::String asText(pindra::io::SerializationFormat* format) const;
    // Appends the encoding to `bytes`; compact binary where no format is given. An IOException on the
    // way is a fatal state.
    void asByteArray(std::vector<unsigned char>& bytes, pindra::io::SerializationFormat* format,
                     WriteOptions* options) const;
    void asByteArray(std::vector<unsigned char>& bytes, pindra::io::SerializationFormat* format) const;
    void asByteArray(std::vector<unsigned char>& bytes, WriteOptions* options) const;
    void asByteArray(std::vector<unsigned char>& bytes) const;

private:
    std::vector<ModelObject*> children() const;

    int32_t mManagedObjectId = 0;
    Relationship* mParentRelationship = nullptr;
    // 32 bits like the references on the wire: a large document has more than 32,767 objects.
    mutable int32_t mWriteInfoId = -1;
};

} // namespace pindra::core
