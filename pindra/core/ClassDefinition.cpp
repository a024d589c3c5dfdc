/*
 * Keeps the members of one class and uses them to read, write, clone and check its objects.
 * addMember fills the lookup tables and the ordered property list, and writing, cloning and
 * checking follow that order. A read goes through readObjectHeader, which picks the concrete
 * class, to that class's readObjectContents, with one ReadInfo shared by the whole graph. Reading
 * needs a class that belongs to a model.
 */
#include "pindra/core/ClassDefinition.h"

#include "pindra/core/CompactBinaryObjectInput.h"

#include "base/core/Assert.h"
#include "base/core/BoxedValues.h"
#include "base/core/FileSystem.h"
#include "base/core/InputStream.h"
#include "base/core/StringBuilder.h"
#include "pindra/core/Assertion.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/CannotReadAbstractObjectException.h"
#include "pindra/core/ClassType.h"
#include "pindra/core/CloneInformation.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/CompactBinarySerializationFormat.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/EvaluationContext.h"
#include "pindra/core/InvariantCouldNotBeEvaluatedException.h"
#include "pindra/core/Model.h"
#include "pindra/core/UnknownClassException.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ModuleDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/ReadInfo.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/RelationshipDefinition.h"
#include "pindra/core/UnexpectedObjectTypeException.h"
#include "pindra/core/UnknownClassNameException.h"
#include "pindra/core/WriteInfo.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/io/ObjectInput.h"
#include "pindra/io/ObjectOutput.h"
#include "pindra/io/SerializationException.h"
#include "pindra/io/SerializationFormat.h"
#include "pindra/io/TypeIdentifier.h"

#include <algorithm>
#include <optional>

namespace pindra::core {

using base::core::SmartPtr;
using base::core::String;

namespace {

// The constructor reserves this many member slots, so ordinary classes never reallocate while their
// members are added.
constexpr size_t RESERVED_MEMBER_COUNT = 64;

// A null member gives null, so the typed lookups below can pass on a failed search without a test
// of their own. A member of another kind gives null too.
template <typename Kind>
Kind* asKind(MemberDefinition* member) {
    return dynamic_cast<Kind*>(member);
}

// Fibonacci hashing: member ids of a class are often consecutive, and this spreads them evenly.
size_t slotOfId(int32_t id, size_t mask) {
    // The product is unsigned, so it wraps round without undefined behaviour. With 8 slots (mask
    // 7) the ids 1, 2 and 3 land in slots 1, 3 and 5. The mask works only for a slot count that is
    // a power of two.
    return static_cast<size_t>((static_cast<uint32_t>(id) * 2654435769u) >> 8) & mask;
}

// The first entry of a table sorted by id whose id is not below `id`.
template <typename Table>
auto lowerBoundById(Table& table, int32_t id) {
    // A result other than end may still have a higher id, so callers must compare it. It is also
    // the place where an insert keeps the table sorted.
    return std::lower_bound(table.begin(), table.end(), id,
                            [](auto const& entry, int32_t key) { return entry.first < key; });
}

} // namespace

ClassDefinition::ClassDefinition(String const& name, int32_t id)
    : DefinitionWithType(name), mId(id), mClassIdentifier(static_cast<uint32_t>(id), name) {
    mMemberDefinitions.reserve(RESERVED_MEMBER_COUNT);
    mType = new ClassType(this);
}

ClassDefinition::~ClassDefinition() = default;

Type* ClassDefinition::getType() const {
    return mType.get();
}

// Ends in an illegal state that names the class.
base::core::SmartPtr<ModelObject> ClassDefinition::newInstance() const {
    String message(base::core::StringBuilder(getFullName()) + " does not have a default constructor");
    QUENDA_ILLEGAL_STATE(message);
}

// Both readObjectContents and cloneObject get their object here. A read through readObject does
// not reach this for an abstract class, since readObjectHeader turns such a class away first.
ModelObject* ClassDefinition::allocate() const {
    QUENDA_ILLEGAL_STATE("Cannot allocate an instance of a class that is abstract");
}

void ClassDefinition::addInvariant(String const&) {
    QUENDA_ASSERT_FAILED("Not implemented");
}

void ClassDefinition::getPropertyDefinitions(std::vector<PropertyDefinition*>& out,
                                             PropertyDefinitionFilter filter) const {
    // Matches are appended and what out already holds stays. The reserve covers the case that the
    // filter admits everything: with 2 entries in out and 5 properties it asks for 7.
    out.reserve(out.size() + mPropertyDefinitions.size());
    for (PropertyDefinition* property : mPropertyDefinitions)
        if (filter(property))
            out.push_back(property);
}

MemberDefinition* ClassDefinition::getMemberDefinition(String const& name) const {
    // addMember overwrites the entry of an equal name, so the member added last is found.
    auto found = mMembersByName.find(name);
    return found == mMembersByName.end() ? nullptr : found->second;
}

MemberDefinition* ClassDefinition::getMemberDefinition(int32_t id) const {
    // Id 0 stands for "no id" and is not entered by addMember, so looking it up gives null.
    auto found = mMembersById.find(id);
    return found == mMembersById.end() ? nullptr : found->second;
}

PropertyDefinition* ClassDefinition::getPropertyDefinition(String const& name) const {
    return asKind<PropertyDefinition>(getMemberDefinition(name));
}

PropertyDefinition* ClassDefinition::getPropertyDefinition(int32_t id) const {
    // Id 0 marks a free slot, so it must be turned away before the probe, which would otherwise
    // return the null property of a free slot as a match. The table is empty until a member with
    // an id has been added.
    if (id == 0 || mPropertySlots.empty())
        return nullptr;
    size_t const mask = mPropertySlots.size() - 1;
    // Linear probing: a collision moves to the next slot, wrapping at the end. indexPropertiesById
    // keeps at least half of the slots free, so an unknown id meets a free slot and the loop ends.
    for (size_t slot = slotOfId(id, mask);; slot = (slot + 1) & mask) {
        PropertySlot const& entry = mPropertySlots[slot];
        if (entry.id == id)
            return entry.property;
        if (entry.id == 0)
            return nullptr;
    }
}

PropertyDefinition* ClassDefinition::getPropertyDefinition(pindra::io::PropertyIdentifier const& identifier) const {
    // A non-zero id decides alone. If it is unknown the result is null, and the name is not tried.
    if (identifier.getId() != 0)
        return getPropertyDefinition(identifier.getId());
    return getPropertyDefinition(identifier.getName());
}

AttributeDefinition* ClassDefinition::getAttributeDefinition(String const& name) const {
    return asKind<AttributeDefinition>(getMemberDefinition(name));
}

AttributeDefinition* ClassDefinition::getAttributeDefinition(int32_t id) const {
    return asKind<AttributeDefinition>(getMemberDefinition(id));
}

RelationshipDefinition* ClassDefinition::getRelationshipDefinition(String const& name) const {
    return asKind<RelationshipDefinition>(getMemberDefinition(name));
}

RelationshipDefinition* ClassDefinition::getRelationshipDefinition(int32_t id) const {
    return asKind<RelationshipDefinition>(getMemberDefinition(id));
}

Model* ClassDefinition::modelForReading() const {
    Model* model = getModel();
    // Callers can use the result without a null test.
    if (!model)
        QUENDA_ILLEGAL_STATE(base::core::StringBuilder("Cannot read objects of the unregistered class ") + getName());
    return model;
}

ClassDefinition* ClassDefinition::findClassOfHeader(Model const* model, pindra::io::ClassIdentifier const& identifier) {
    try {
        return model->getClassDefinition(identifier);
    } catch (UnknownClassNameException const& e) {
        // Only the failed lookup is translated, with the original exception as the cause; other
        // exceptions pass through unchanged.
        throw UnknownClassException(e.getMessage(), &e);
    }
}

// Consumes the header and returns the class to read the rest with, which is this class or one that
// inherits from it. The caller must go on with the returned class, whose properties are the ones
// that follow in the stream.
ClassDefinition* ClassDefinition::readObjectHeader(pindra::io::ObjectInput* input) const {
    ClassDefinition* found = nullptr;
    Model* model = nullptr;
    if (input->isCompactBinary()) {
        // The compact input looks the header up in its model, to walk that class.
        auto* compact = static_cast<CompactBinaryObjectInput*>(input);
        ClassDefinition* walked = compact->readObjectBeginOfClass();
        model = modelForReading();
        // The input's own lookup counts only if it was made in the model of this class. Otherwise
        // the class it walks belongs to another model, and the same identifier is looked up again
        // in ours.
        found = compact->getModel() == model ? walked : findClassOfHeader(model, compact->getCurrentClassIdentifier());
    } else {
        pindra::io::ClassIdentifier identifier = input->readObjectBegin();
        model = modelForReading();
        found = findClassOfHeader(model, identifier);
    }
    // Kinship is tested first, so an abstract class outside this hierarchy is reported as an
    // unexpected type, not as abstract.
    if (!found->inherits(this))
        throw UnexpectedObjectTypeException(this, found);
    if (found->isAbstract())
        throw CannotReadAbstractObjectException(found);
    return found;
}

// The compact encoding's properties are this class's list in order: the entry the input stands at is
// the definition the lookup by its id would find, unless a later member took that id over, and its index
// is where the read info keeps it; so neither is searched for.
SmartPtr<ModelObject> ClassDefinition::readObjectContents(pindra::io::ObjectInput* input, ReadOptions* options,
                                                          ReadInfo* readInfo) const {
    CompactBinaryObjectInput* compact = nullptr;
    // The short path needs the input to walk exactly this class. If it walks the same class of
    // another model, its list and indexes are not ours, and the general calls are used instead.
    if (input->isCompactBinary() && static_cast<CompactBinaryObjectInput*>(input)->getOpenObjectClass() == this)
        compact = static_cast<CompactBinaryObjectInput*>(input);
    // Nothing else reaches the object before the read hands it on.
    SmartPtr<ModelObject> object = SmartPtr<ModelObject>::adoptUnshared(allocate());
    object->afterAllocation();
    // The property calls below carry no object, so the read info has to know this one before the
    // first of them. finishedReadingObject ends the pair.
    readInfo->startedReadingNewObject(object.get(), const_cast<ClassDefinition*>(this));
    // It stays in place while nested objects are read.
    CompactBinaryObjectInput::CurrentPropertyDefinition* cursor = compact ? compact->getOpenObjectCursor() : nullptr;
    // The cursor admits only what these options would read.
    bool const admittedByCursor = compact != nullptr && compact->cursorsAnswerFor(options);
    // One turn handles one property: find its definition and value type, read or skip the value,
    // then close the property. The compact input signals the end with a null definition, the
    // others through isEndOfObject.
    for (;;) {
        PropertyDefinition* property = nullptr;
        size_t index = 0;
        bool listedAtIndex = false;
        pindra::io::TypeIdentifier* type = nullptr;
        if (compact != nullptr) {
            // The compact input's own calls need no virtual dispatch (its class is final).
            ClassDefinition::PropertyTraits const* traits = nullptr;
            PropertyDefinition* listed = compact->readListedProperty(*cursor, index, traits, type);
            if (listed == nullptr)
                break;
            listedAtIndex = traits->foundById;
            // Without foundById the listed entry has no id, or a later member has taken it. The
            // lookup then decides and may give another property, or null if the id now belongs to
            // a member that is no property.
            property = listedAtIndex ? listed : getPropertyDefinition(listed->getPropertyIdentifier());
        } else {
            if (input->isEndOfObject())
                break;
            // The identifier holds only until the value is read (a nested object reads its own).
            property = getPropertyDefinition(input->readPropertyBegin());
            type = input->readPropertyValueType();
        }
        // An unknown property is null and gets skipped, so a stream may hold properties this class
        // lacks. The cursor's approval covers the listed entry alone; a property that came from
        // the lookup must still be put to the options.
        if (property && ((admittedByCursor && listedAtIndex) || options->shouldReadProperty(property))) {
            // The index is a position in the property list, so it may be used only when the
            // property being read is the listed one.
            if (listedAtIndex)
                readInfo->propertyAtIndexWasRead(index);
            else
                readInfo->propertyOfObjectWasRead(property);
            property->readIntoObject(input, options, readInfo, type, object.get());
        } else {
            // The value must be consumed even when nobody wants it, or the input would not stand
            // at the end of the property for the next call.
            skipValue(input, options, readInfo, type);
        }
        if (compact != nullptr)
            compact->readPropertyEnd();
        else
            input->readPropertyEnd();
    }
    if (compact != nullptr)
        compact->readObjectEnd();
    else
        input->readObjectEnd();
    // The bookkeeping for the object is finished before its afterRead hook runs.
    readInfo->finishedReadingObject(object.get(), options);
    object->afterRead(options);
    return object;
}

void ClassDefinition::skipValue(pindra::io::ObjectInput* input, ReadOptions* options, ReadInfo* readInfo,
                                pindra::io::TypeIdentifier* type) const {
    // Objects and object lists go through the object class with the same read info, since nested
    // objects are part of the read even when they are dropped. Other values are passed over by
    // their type alone.
    if (type == pindra::io::TypeIdentifier::OBJECT)
        modelForReading()->getCoreModuleDefinition()->getObjectClassDefinition()->skipObject(input, options, readInfo);
    else if (type == pindra::io::TypeIdentifier::OBJECT_LIST)
        modelForReading()->getCoreModuleDefinition()->getObjectClassDefinition()->skipObjectList(input, options,
                                                                                              readInfo);
    else
        type->skip(input);
}

SmartPtr<ModelObject> ClassDefinition::readObject(pindra::io::ObjectInput* input, ReadOptions* options,
                                                  ReadInfo* readInfo) const {
    // The contents are read by the class from the header, not by this one: asked for a base class,
    // the call gives an object of the derived class named in the stream. The caller's read info is
    // shared, and the final steps for the whole graph are left to the caller.
    return readObjectHeader(input)->readObjectContents(input, options, readInfo);
}

SmartPtr<ModelObject> ClassDefinition::readObject(pindra::io::ObjectInput* input, ReadOptions* options) const {
    // One read's bookkeeping lives in this frame (a request is read without a heap block for it); it
    // is gone before the walk below, as the references it holds must be.
    std::optional<ReadInfo> readInfo(std::in_place);
    readInfo->allocatedOnStack();
    SmartPtr<ModelObject> object;
    bool notifies = true;
    try {
        object = readObject(input, options, &*readInfo);
        // The check waits until the whole graph has been read, because a reference may come before
        // the object it points to.
        readInfo->checkWeakReferences(object.get());
        // Fetched now because the read info is destroyed before the answer is needed.
        notifies = readInfo->mayNotifyDescendantsWhenAdded();
    } catch (...) {
        // The frames of the read are gone, so the read info holds the last references from outside
        // the graph; a reference cycle in it would keep it alive.
        object = nullptr;
        readInfo->releaseObjects();
        throw;
    }
    readInfo.reset();
    // The walk only calls objects that notify their descendants; without one it would do nothing.
    if (notifies)
        object->callAddedToAncestors();
    return object;
}

SmartPtr<ModelObject> ClassDefinition::readObject(pindra::io::ObjectInput* input) const {
    return readObject(input, ReadOptions::NON_TRANSIENT_PROPERTIES);
}

SmartPtr<ModelObject> ClassDefinition::readObject(std::vector<unsigned char> const& bytes) const {
    return readObject(bytes, ReadOptions::NON_TRANSIENT_PROPERTIES);
}

SmartPtr<ModelObject> ClassDefinition::readObject(std::vector<unsigned char> const& bytes, ReadOptions* options) const {
    // The format gets this class's own model, so the class found by the input can be used without
    // a second lookup. An unregistered class fails here, before any byte is read.
    SmartPtr<CompactBinarySerializationFormat> format(new CompactBinarySerializationFormat(modelForReading(), options));
    return readObject(bytes, format.get(), options);
}

SmartPtr<ModelObject> ClassDefinition::readObject(std::vector<unsigned char> const& bytes,
                                                  pindra::io::SerializationFormat* format) const {
    return readObject(bytes, format, ReadOptions::NON_TRANSIENT_PROPERTIES);
}

SmartPtr<ModelObject> ClassDefinition::readObject(std::vector<unsigned char> const& bytes,
                                                  pindra::io::SerializationFormat* format,
                                                  ReadOptions* options) const {
    // Bytes come from outside: the end of the data, or a string longer than anything a stream may
    // hold, is bad input like any other, so the caller gets it as a serialisation failure rather than
    // a fatal state.
    try {
        // The stream works on the address of the caller's vector, which must stay unchanged until
        // the call returns.
        SmartPtr<base::core::VectorInputStream> stream(new base::core::VectorInputStream(&bytes, base::core::BIG));
        SmartPtr<pindra::io::ObjectInput> input(format->createObjectInput(stream.get()));
        return readObject(input.get(), options);
    } catch (base::core::IOException const& e) {
        // Only an IOException is wrapped, with its text appended to the message and itself as the
        // cause. Other exceptions leave as they are.
        throw pindra::io::SerializationException(
            String(base::core::StringBuilder("Could not read an object of class ") + getFullName() + ": " +
                   e.getMessage()),
            &e);
    }
}

SmartPtr<ModelObject> ClassDefinition::readObject(base::core::FileSystem* fileSystem, base::core::FilePath const& path,
                                                  pindra::io::SerializationFormat* format) const {
    return readObject(fileSystem, path, format, ReadOptions::NON_TRANSIENT_PROPERTIES);
}

SmartPtr<ModelObject> ClassDefinition::readObject(base::core::FileSystem* fileSystem, base::core::FilePath const& path,
                                                  pindra::io::SerializationFormat* format,
                                                  ReadOptions* options) const {
    // The format decides the text encoding, so the stream must be opened for the same format that
    // then reads it. An IOException leaves this overload unwrapped, unlike in the one that takes
    // bytes.
    SmartPtr<base::core::InputStream> stream = fileSystem->createInputStream(path, format->getTextEncoding());
    SmartPtr<pindra::io::ObjectInput> input(format->createObjectInput(stream.get()));
    SmartPtr<ModelObject> object = readObject(input.get(), options);
    stream->close();
    return object;
}

void ClassDefinition::writeObject(ModelObject const* object, WriteOptions* options, pindra::io::ObjectOutput* output,
                                  WriteInfo* writeInfo) const {
    writeInfo->startedWritingObject(object);
    // The header carries the id and full name that readObjectHeader looks up, so this must be
    // called on the object's own class. Called on a parent class, it would write the parent's name
    // and only the parent's list of properties.
    output->writeObjectBegin(static_cast<uint32_t>(mId), getFullName());
    writeProperties(object, options, output, writeInfo);
    output->writeObjectEnd();
}

void ClassDefinition::writeProperties(ModelObject const* object, WriteOptions* options,
                                      pindra::io::ObjectOutput* output, WriteInfo* writeInfo) const {
    // Properties go out in the order in which addMember received them, each subject to the
    // options.
    for (PropertyDefinition* property : mPropertyDefinitions)
        if (options->shouldWriteProperty(object, property))
            property->write(object, options, output, writeInfo);
}

// Clones a whole graph. The order matters: first all copies are made, then the references left
// open are resolved, and only then do the afterClone hooks run, so a hook sees a connected graph.
SmartPtr<ModelObject> ClassDefinition::cloneObject(ModelObject const* source) const {
    SmartPtr<CloneInformation> cloneInformation(new CloneInformation);
    SmartPtr<ModelObject> copy = cloneObject(source, cloneInformation.get(), source);
    cloneInformation->resolvePendingReferences();
    callAfterClone(copy.get(), cloneInformation.get());
    return copy;
}

SmartPtr<ModelObject> ClassDefinition::cloneObject(ModelObject const* source, CloneInformation* cloneInformation,
                                                   ModelObject const* cloneRoot) const {
    SmartPtr<ModelObject> copy(allocate());
    copy->afterAllocation();
    // Registered before any property is cloned, so the pairing of copy and source exists while
    // nested objects are made. callAfterClone later needs it to find the source of each copy.
    cloneInformation->addClonedObjectInfo(copy.get(), source);
    for (PropertyDefinition* property : mPropertyDefinitions) {
        // A transient value is not taken from the source; the copy starts with the default
        // instead.
        if (property->isTransient())
            property->initWithDefaultInitialValue(copy.get());
        else
            property->initFromClone(copy.get(), source, cloneInformation, cloneRoot);
    }
    return copy;
}

// Children come before their parent: for a root with children a and b the hooks run on a, b and
// then the root. The recursion goes as deep as the objects are nested.
void ClassDefinition::callAfterClone(ModelObject* copy, CloneInformation* cloneInformation) {
    std::vector<ModelObject*> children;
    copy->getChildren(children, true);
    for (ModelObject* child : children)
        callAfterClone(child, cloneInformation);
    copy->afterClone(cloneInformation->getObjectThatWasCloned(copy));
}

void ClassDefinition::checkInvariant(ModelObject const* object) const {
    // Checks of the single properties come before the invariants of the class, and the first
    // failure ends the check with its exception.
    for (PropertyDefinition* property : mPropertyDefinitions)
        property->checkInvariant(object);
    // Each invariant is evaluated with the object as "this": anything but a true boolean fails the
    // check, and an evaluation error fails it with that error as the cause.
    if (mInvariants.empty())
        return;
    SmartPtr<EvaluationContext> context(new EvaluationContext(const_cast<ModelObject*>(object), nullptr));
    for (SmartPtr<Assertion> const& invariant : mInvariants) {
        Expression* expression = invariant->getExpression();
        // An invariant without an expression counts as failed, not as fulfilled.
        if (!expression)
            throw InvariantFailedException(object, invariant.get());
        base::core::Object* result = nullptr;
        try {
            result = context->evaluate(expression);
        } catch (ExpressionEvaluationException const& e) {
            throw InvariantCouldNotBeEvaluatedException(object, invariant.get(), &e);
        }
        // Holds the result until the end of the turn, since value points into it. A null result
        // gives a null value and fails the invariant below.
        SmartPtr<base::core::Object> held(result);
        auto const* value = dynamic_cast<base::core::BoolObject const*>(result);
        if (!value || !value->getValue())
            throw InvariantFailedException(object, invariant.get());
    }
}

// Descendants are checked before the root, so if several objects are invalid, the failure reported
// is one from deeper in the tree.
void ClassDefinition::checkInvariants(ModelObject const* root) {
    std::vector<ModelObject*> children;
    root->getChildren(children, true);
    for (ModelObject* child : children)
        checkInvariants(child);
    root->checkInvariant();
}

bool ClassDefinition::inherits(ClassDefinition const* other) const {
    if (other == this)
        return true;
    if (!other)
        return false;
    // Classes are compared by what getObject returns, not by the address of the definition, so two
    // definitions with the same object count as one class. The walk starts at this class: if C
    // extends B and B extends A, C is found to inherit A on the third step.
    base::core::Object const* wanted = other->getObject();
    for (ClassDefinition const* c = this; c; c = c->mParentClass)
        if (c->getObject() == wanted)
            return true;
    return false;
}

bool ClassDefinition::strictlyInherits(ClassDefinition const* other) const {
    // The search starts at the parent, so a class does not strictly inherit itself through its own
    // entry, and a class without a parent gives false.
    return mParentClass && mParentClass->inherits(other);
}

void ClassDefinition::setModuleDefinition(ModuleDefinition* module) {
    mModuleDefinition = module;
    // The full name is put together once and kept: module "shop" and class "Order" give
    // "shop.Order". Without a module it is empty, so error messages and object headers need the
    // module to be set first.
    mFullName = module ? String(base::core::StringBuilder(module->getName()) + "." + getName()) : String();
}

void ClassDefinition::setParentClass(ClassDefinition* parent) {
    mParentClass = parent;
    // Each call with a parent appends this class to that parent's list, so set the parent once.
    if (parent)
        parent->mSubClasses.push_back(this);
}

// Enters a member in every table that applies to it. For equal names or ids the lookups find the
// newest member, while the lists keep the older ones too, so a displaced property is still written
// and cloned.
void ClassDefinition::addMember(MemberDefinition* member) {
    String name = member->getName();
    member->setClassDefinition(this);
    mMemberDefinitions.emplace_back(member);
    mMembersByName[name] = member;
    auto* property = asKind<PropertyDefinition>(member);
    if (int32_t const id = member->getId(); id != 0) {
        mMembersById[id] = member;
        // A later member with the same id takes over, whatever its kind.
        auto entry = lowerBoundById(mPropertiesById, id);
        bool const present = entry != mPropertiesById.end() && entry->first == id;
        // If property A has id 7 and property B arrives with id 7, B replaces it. If an operation
        // arrives with id 7, the entry is erased, and the property lookup for 7 gives null.
        if (property && present)
            entry->second = property;
        else if (property)
            mPropertiesById.insert(entry, {id, property});
        else if (present)
            mPropertiesById.erase(entry);
        // The slots hold copies of the entries, so a replaced or erased property needs a rebuild
        // just as an added one does.
        indexPropertiesById();
        // Must run before the new property joins the list below. Otherwise the newcomer, which has
        // the same id, would lose foundById along with the one it displaces.
        if (present)
            forgetPropertiesFoundById(id);
    }
    if (property) {
        mPropertyDefinitions.push_back(property);
        // Traits are kept at the same index as their property, so both lists must grow together.
        PropertyTraits traits;
        traits.foundById = member->getId() != 0;
        traits.transient = property->isTransient();
        traits.oneToOne = property->isOneToOneRelationshipDefinition();
        // A one-to-one relationship is not asked for its type identifier; its traits leave the
        // type at its initial value.
        if (!traits.oneToOne)
            traits.type = property->getTypeIdentifier();
        mPropertyTraits.push_back(traits);
    }
    // A property that is neither attribute nor relationship stays in the general lists alone.
    if (auto* attribute = asKind<AttributeDefinition>(member)) {
        mAttributeDefinitions.push_back(attribute);
    } else if (auto* relationship = asKind<RelationshipDefinition>(member)) {
        mRelationshipDefinitions.push_back(relationship);
        if (relationship->getOwnership() == Ownership::STRONG)
            mOwnedRelationshipDefinitions.push_back(relationship);
    } else if (auto* operation = asKind<OperationDefinition>(member)) {
        mOperationDefinitions.push_back(operation);
    }
}

void ClassDefinition::indexPropertiesById() {
    size_t slots = 8;
    // Doubling from 8 keeps the size a power of two and at least twice the number of entries: 4
    // properties fit in 8 slots, 5 need 16. Lookups depend on both, for the mask and for the free
    // slot that ends a failed search.
    while (slots < 2 * mPropertiesById.size())
        slots *= 2;
    mPropertySlots.assign(slots, PropertySlot());
    size_t const mask = slots - 1;
    for (auto const& [id, property] : mPropertiesById) {
        size_t slot = slotOfId(id, mask);
        // Takes the first free slot from the hashed one onwards, the same path that
        // getPropertyDefinition follows.
        while (mPropertySlots[slot].id != 0)
            slot = (slot + 1) & mask;
        mPropertySlots[slot] = {id, property};
    }
}

void ClassDefinition::forgetPropertiesFoundById(int32_t id) {
    // Entries without foundById make readObjectContents look the property up again, so a displaced
    // property does not receive values meant for its successor.
    for (size_t i = 0; i < mPropertyDefinitions.size(); ++i)
        if (mPropertyDefinitions[i]->getId() == id)
            mPropertyTraits[i].foundById = false;
}

void ClassDefinition::setStopReducingOperationDefinition(OperationDefinition* operation,
                                                         OperationDefinition* stopReducingOperation) {
    // None of this class's tables take part, so no index has to be rebuilt.
    operation->setStopReducingOperationDefinition(stopReducingOperation);
}

} // namespace pindra::core
