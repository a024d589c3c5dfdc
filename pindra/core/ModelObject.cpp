#include "pindra/core/ModelObject.h"

#include "base/core/Assert.h"
#include "base/core/FileSystem.h"
#include "base/core/Mutex.h"
#include "base/core/OutputStream.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/Attribute.h"
#include "pindra/core/CompactBinarySerializationFormat.h"
#include "pindra/core/InvariantFailedException.h"
#include "pindra/core/ModelChangeListener.h"
#include "pindra/core/ModelPath.h"
#include "pindra/core/OneToManyRelationship.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/core/Relationship.h"
#include "pindra/core/WriteInfo.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/SerializationFormat.h"

#include <algorithm>
#include <map>

namespace pindra::core {

using base::core::SmartPtr;
using base::core::String;

namespace {

// The model-change listeners of all objects, by object. The Parts keep this map unlocked on the ground
// that only object-manager threads change it; each tree has its own manager thread, though, so two
// trees can change it at once. A lock keeps it whole; listeners are called outside it, because a
// listener may add listeners (the object manager does, for a detached subtree).
class ListenerRegistry {
public:
    void add(ModelObject const* object, ModelChangeListener* listener) {
        base::core::LockGuard guard(mMutex);
        mListeners[object].push_back(listener);
    }

    void remove(ModelObject const* object, ModelChangeListener* listener) {
        base::core::LockGuard guard(mMutex);
        auto entry = mListeners.find(object);
        if (entry == mListeners.end())
            return;
        std::vector<ModelChangeListener*>& listeners = entry->second;
        auto found = std::find(listeners.begin(), listeners.end(), listener);
        if (found != listeners.end())
            listeners.erase(found);
        if (listeners.empty())
            mListeners.erase(entry);
    }

    std::vector<ModelChangeListener*> of(ModelObject const* object) {
        base::core::LockGuard guard(mMutex);
        auto entry = mListeners.find(object);
        return entry == mListeners.end() ? std::vector<ModelChangeListener*>() : entry->second;
    }

private:
    base::core::Mutex mMutex;
    std::map<ModelObject const*, std::vector<ModelChangeListener*>> mListeners;
};

ListenerRegistry& listenerRegistry() {
    static ListenerRegistry registry;
    return registry;
}

// Made at its start-up step (after the write-only format), so that it outlives every model that a later
// static holds.
struct ListenerRegistryAtStart {
    ListenerRegistryAtStart() { listenerRegistry(); }
};
ListenerRegistryAtStart const listenerRegistryAtStart QUENDA_AT_PROCESS_START_AFTER(6, 21);

bool isStrong(Relationship const* relationship) {
    return relationship->getDefinition()->isStrong();
}

// Restores every write index of a write, also when the output throws: an index left behind would make
// the next write of the tree emit references to objects it never wrote.
class WriteScope {
public:
    explicit WriteScope(ModelObject const* root) : mWriteInfo(new WriteInfo(root)) {}
    ~WriteScope() { mWriteInfo->finishedWritingObjects(); }
    WriteInfo* get() const { return mWriteInfo.get(); }

private:
    SmartPtr<WriteInfo> mWriteInfo;
};

template <typename Holder>
SmartPtr<Holder> holderOf(MemberDefinition* definition, ModelObject const* object) {
    if (!definition)
        return nullptr;
    SmartPtr<Member> member = definition->getMember(object);
    return SmartPtr<Holder>(static_cast<Holder*>(member.get()));
}

} // namespace

ModelObject* ModelObject::getParent() const {
    return mParentRelationship ? mParentRelationship->getParent() : nullptr;
}

SmartPtr<ModelPath> ModelObject::getPath() const {
    return getPath(nullptr);
}

// The ancestor is handed up unchanged: the chain always runs to the top of the tree.
SmartPtr<ModelPath> ModelObject::getPath(ModelObject const* ancestor) const {
    ModelObject* parent = getParent();
    if (!parent)
        return SmartPtr<ModelPath>(RootPath::getInstance());
    Relationship* holder = getParentRelationship();
    if (!holder) {
        QUENDA_ASSERT_FAILED("An object with a parent but no parent relationship");
        return nullptr;
    }
    SmartPtr<ModelPath> parentPath = parent->getPath(ancestor);
    RelationshipDefinition* definition = holder->getDefinition();
    if (dynamic_cast<OneToManyRelationshipDefinition*>(definition)) {
        uint64_t count = holder->getCount();
        for (uint64_t index = 0; index < count; ++index)
            if (holder->getItemAt(index) == this)
                return SmartPtr<ModelPath>(new IndexedMemberPath(parentPath.get(), definition, index));
        QUENDA_ASSERT_FAILED("An object not found in its parent relationship");
        return nullptr;
    }
    return SmartPtr<ModelPath>(new MemberPath(parentPath.get(), definition));
}

void ModelObject::checkInvariant() const {
    getDefinition()->checkInvariant(this);
}

String ModelObject::asString() const {
    SmartPtr<ModelPath> path = getPath();
    base::core::StringBuilder text(Object::asString());
    text + "path = " + (path ? path->asString() : String("null"));
    return String(text);
}

SmartPtr<ModelObject> ModelObject::clone() const {
    return getDefinition()->cloneObject(this);
}

std::vector<ModelObject*> ModelObject::children() const {
    std::vector<ModelObject*> result;
    getChildren(result, false);
    return result;
}

void ModelObject::getChildren(std::vector<ModelObject*>& children, bool flag) const {
    for (RelationshipDefinition* relationship : getDefinition()->getOwnedRelationshipDefinitions())
        relationship->listValues(this, children, flag);
}

void ModelObject::getDescendants(std::vector<ModelObject*>& descendants, bool flag) const {
    std::vector<ModelObject*> own;
    getChildren(own, flag);
    for (ModelObject* child : own) {
        descendants.push_back(child);
        child->getDescendants(descendants, flag);
    }
}

SmartPtr<Property> ModelObject::getProperty(String const& name) const {
    return holderOf<Property>(getDefinition()->getPropertyDefinition(name), this);
}

SmartPtr<Property> ModelObject::getProperty(int32_t id) const {
    return holderOf<Property>(getDefinition()->getPropertyDefinition(id), this);
}

void ModelObject::getProperties(std::vector<SmartPtr<Property>>& properties) const {
    for (PropertyDefinition* definition : getDefinition()->getPropertyDefinitions())
        properties.push_back(holderOf<Property>(definition, this));
}

SmartPtr<Attribute> ModelObject::getAttribute(String const& name) const {
    return holderOf<Attribute>(getDefinition()->getAttributeDefinition(name), this);
}

SmartPtr<Attribute> ModelObject::getAttribute(int32_t id) const {
    return holderOf<Attribute>(getDefinition()->getAttributeDefinition(id), this);
}

void ModelObject::getAttributes(std::vector<SmartPtr<Attribute>>& attributes) const {
    for (AttributeDefinition* definition : getDefinition()->getAttributeDefinitions())
        attributes.push_back(holderOf<Attribute>(definition, this));
}

SmartPtr<Member> ModelObject::getMember(String const& name) const {
    return holderOf<Member>(getDefinition()->getMemberDefinition(name), this);
}

SmartPtr<Member> ModelObject::getMember(int32_t id) const {
    return holderOf<Member>(getDefinition()->getMemberDefinition(id), this);
}

void ModelObject::getMembers(std::vector<SmartPtr<Member>>& members) const {
    for (SmartPtr<MemberDefinition> const& definition : getDefinition()->getMemberDefinitions())
        members.push_back(holderOf<Member>(definition.get(), this));
}

SmartPtr<Relationship> ModelObject::getRelationship(String const& name) const {
    return holderOf<Relationship>(getDefinition()->getRelationshipDefinition(name), this);
}

SmartPtr<Relationship> ModelObject::getRelationship(int32_t id) const {
    return holderOf<Relationship>(getDefinition()->getRelationshipDefinition(id), this);
}

void ModelObject::getRelationships(std::vector<SmartPtr<Relationship>>& relationships) const {
    for (RelationshipDefinition* definition : getDefinition()->getRelationshipDefinitions())
        relationships.push_back(holderOf<Relationship>(definition, this));
}

void ModelObject::addModelChangeListener(ModelChangeListener* listener) {
    listenerRegistry().add(this, listener);
}

void ModelObject::removeModelChangeListener(ModelChangeListener* listener) {
    listenerRegistry().remove(this, listener);
}

void ModelObject::aboutToChangeOneToOneRelationship(OneToOneRelationship* relationship, ModelObject* newValue,
                                                    bool deleted) {
    if (isStrong(relationship)) {
        ModelObject* oldValue = relationship->getValue();
        bool wantsRemoval = wantsAboutToRemoveDescendant();
        bool notifies = shouldNotifyDescendantsWhenAddedOrRemoved();
        if (oldValue && (wantsRemoval || notifies)) {
            if (wantsRemoval)
                aboutToRemoveDescendant(oldValue, deleted);
            if (notifies)
                oldValue->callAboutToRemoveFromAncestor(this, deleted);
        }
    }
    for (ModelChangeListener* listener : listenerRegistry().of(this))
        listener->aboutToChangeOneToOneRelationship(relationship, newValue, deleted);
    if (ModelObject* parent = getParent())
        parent->aboutToChangeOneToOneRelationship(relationship, newValue, deleted);
}

void ModelObject::aboutToInsertItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index) {
    for (ModelChangeListener* listener : listenerRegistry().of(this))
        listener->aboutToInsertItem(relationship, item, index);
    if (ModelObject* parent = getParent())
        parent->aboutToInsertItem(relationship, item, index);
}

void ModelObject::aboutToRemoveItem(OneToManyRelationship* relationship, ModelObject* item, unsigned long index,
                                    bool deleted) {
    if (item && isStrong(relationship)) {
        bool notifies = shouldNotifyDescendantsWhenAddedOrRemoved();
        // The item first tells its own descendants that it goes (always as a deletion), then the item
        // and its descendants hear that they leave this object.
        if (notifies)
            item->callAboutToRemoveFromAncestor(true);
        if (wantsAboutToRemoveDescendant())
            aboutToRemoveDescendant(item, deleted);
        if (notifies)
            item->callAboutToRemoveFromAncestor(this, deleted);
    }
    for (ModelChangeListener* listener : listenerRegistry().of(this))
        listener->aboutToRemoveItem(relationship, item, index, deleted);
    if (ModelObject* parent = getParent())
        parent->aboutToRemoveItem(relationship, item, index, deleted);
}

void ModelObject::aboutToRemoveAllItems(OneToManyRelationship* relationship) {
    if (isStrong(relationship)) {
        bool wantsRemoval = wantsAboutToRemoveDescendant();
        bool notifies = shouldNotifyDescendantsWhenAddedOrRemoved();
        if (wantsRemoval || notifies) {
            uint64_t count = relationship->getCount();
            for (uint64_t i = 0; i < count; ++i) {
                ModelObject* item = relationship->getItemAt(i);
                if (!item)
                    continue;
                if (wantsRemoval)
                    aboutToRemoveDescendant(item, true);
                if (notifies)
                    item->callAboutToRemoveFromAncestor(this, true);
            }
        }
    }
    for (ModelChangeListener* listener : listenerRegistry().of(this))
        listener->aboutToRemoveAllItems(relationship);
    if (ModelObject* parent = getParent())
        parent->aboutToRemoveAllItems(relationship);
}

void ModelObject::descendantAdded(ModelObject* added) {
    if (shouldNotifyDescendantsWhenAddedOrRemoved())
        added->callAddedToAncestor(this);
    if (ModelObject* parent = getParent())
        parent->descendantAdded(added);
}

bool ModelObject::isInvariantValid() const {
    try {
        checkInvariant();
    } catch (InvariantFailedException const&) {
        return false;
    }
    return true;
}

void ModelObject::sendMessageToDescendants(MessageId* id, void* data) {
    for (ModelObject* child : children())
        child->sendMessageToDescendants(id, data);
    onMessageFromAncestor(id, data);
}

void ModelObject::callAddedToAncestor(ModelObject* ancestor) {
    for (ModelObject* child : children())
        child->callAddedToAncestor(ancestor);
    addedToAncestor(ancestor);
}

void ModelObject::callAddedToAncestor() {
    if (!shouldNotifyDescendantsWhenAddedOrRemoved())
        return;
    for (ModelObject* child : children())
        child->callAddedToAncestor(this);
}

namespace {

// callAddedToAncestors with one list for the whole walk: each level appends its children and drops them
// again when done.
void callAddedToAncestorsUsing(ModelObject* object, std::vector<ModelObject*>& pending) {
    size_t const first = pending.size();
    object->getChildren(pending, false);
    size_t const end = pending.size();
    for (size_t i = first; i < end; ++i)
        callAddedToAncestorsUsing(pending[i], pending);
    pending.resize(first);
    object->callAddedToAncestor();
}

} // namespace

void ModelObject::callAddedToAncestors() {
    std::vector<ModelObject*> pending;
    callAddedToAncestorsUsing(this, pending);
}

void ModelObject::callAboutToRemoveFromAncestor(ModelObject* ancestor, bool deleted) {
    for (ModelObject* child : children())
        child->callAboutToRemoveFromAncestor(ancestor, deleted);
    aboutToRemoveFromAncestor(ancestor, deleted);
}

void ModelObject::callAboutToRemoveFromAncestor(bool deleted) {
    if (!shouldNotifyDescendantsWhenAddedOrRemoved())
        return;
    for (ModelObject* child : children())
        child->callAboutToRemoveFromAncestor(this, deleted);
}

void ModelObject::write(pindra::io::ObjectOutput* output, WriteOptions* options) const {
    WriteScope scope(this);
    getDefinition()->writeObject(this, options, output, scope.get());
}

void ModelObject::write(pindra::io::ObjectOutput* output) const {
    write(output, WriteOptions::DEFAULT);
}

void ModelObject::write(base::core::FileSystem* fileSystem, base::core::FilePath const& path,
                        pindra::io::SerializationFormat* format, WriteOptions* options) const {
    SmartPtr<base::core::OutputStream> stream = fileSystem->createOutputStream(path, format->getTextEncoding());
    SmartPtr<pindra::io::ObjectOutput> output(format->createObjectOutput(stream.get()));
    write(output.get(), options);
    output->close();
}

void ModelObject::write(base::core::FileSystem* fileSystem, base::core::FilePath const& path,
                        pindra::io::SerializationFormat* format) const {
    write(fileSystem, path, format, WriteOptions::DEFAULT);
}

String ModelObject::asText(pindra::io::SerializationFormat* format, WriteOptions* options) const {
    SmartPtr<base::core::StringOutputStream> stream(new base::core::StringOutputStream);
    SmartPtr<pindra::io::ObjectOutput> output(format->createObjectOutput(stream.get()));
    write(output.get(), options);
    return stream->getString();
}

String ModelObject::asText(pindra::io::SerializationFormat* format) const {
    return asText(format, WriteOptions::DEFAULT);
}

void ModelObject::asByteArray(std::vector<unsigned char>& bytes, pindra::io::SerializationFormat* format,
                              WriteOptions* options) const {
    try {
        SmartPtr<base::core::VectorOutputStream> stream(new base::core::VectorOutputStream(&bytes));
        SmartPtr<pindra::io::ObjectOutput> output(format->createObjectOutput(stream.get()));
        write(output.get(), options);
    } catch (base::core::IOException const& e) {
        base::core::abort(String(base::core::StringBuilder("Illegal state: ") + e.getMessage()),
                          "src/main/cpp/ModelObject", 274);
    }
}

void ModelObject::asByteArray(std::vector<unsigned char>& bytes, pindra::io::SerializationFormat* format) const {
    asByteArray(bytes, format, WriteOptions::DEFAULT);
}

void ModelObject::asByteArray(std::vector<unsigned char>& bytes, WriteOptions* options) const {
    asByteArray(bytes, CompactBinarySerializationFormat::WRITE_ONLY_INSTANCE, options);
}

void ModelObject::asByteArray(std::vector<unsigned char>& bytes) const {
    asByteArray(bytes, CompactBinarySerializationFormat::WRITE_ONLY_INSTANCE, WriteOptions::DEFAULT);
}

} // namespace pindra::core
