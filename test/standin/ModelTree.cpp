/*
 * Builds a tree of model objects from class names, changes it from script text and turns the
 * changes into protocol requests. create() makes an object with its required members and numbers
 * them in order of creation; find() resolves the designators by which a script names objects.
 * Setting, adding and appending act on this tree before the request is built, while removing an
 * item or setting a reference to null only builds the request. The methods share mObjects and
 * mNames, which hold plain pointers and are kept in step by forget(). Input that does not fit ends
 * in a ScriptError.
 */
#include "test/standin/ModelTree.h"

#include "base/core/BoxedValues.h"
#include "base/core/Value.h"
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_core/MavroCoreModule.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/BoolType.h"
#include "pindra/core/ByteArrayAttributeDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/DoubleType.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/FloatAttributeDefinition.h"
#include "pindra/core/FloatType.h"
#include "pindra/core/Int32ArrayAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/Int32Type.h"
#include "pindra/core/Int64AttributeDefinition.h"
#include "pindra/core/Int64Type.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/StringAttributeDefinition.h"
#include "pindra/core/StringType.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/protocol/ProtocolModel.h"
#include "src/main/model-cpp/requests/BoolValueChangeRequest.h"
#include "src/main/model-cpp/requests/ByteArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/DeleteItemChangeRequest.h"
#include "src/main/model-cpp/requests/DoubleValueChangeRequest.h"
#include "src/main/model-cpp/requests/EnumValueChangeRequest.h"
#include "src/main/model-cpp/requests/FloatValueChangeRequest.h"
#include "src/main/model-cpp/requests/InsertItemFromDataChangeRequest.h"
#include "src/main/model-cpp/requests/InsertItemWithIdChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int64ValueChangeRequest.h"
#include "src/main/model-cpp/requests/InvokeOperationRequest.h"
#include "src/main/model-cpp/requests/RemoveItemChangeRequest.h"
#include "src/main/model-cpp/requests/SetPointerValueFromDataChangeRequest.h"
#include "src/main/model-cpp/requests/SetPointerValueToNullChangeRequest.h"
#include "src/main/model-cpp/requests/SetPointerValueToObjectChangeRequest.h"
#include "src/main/model-cpp/requests/StringValueChangeRequest.h"
#include "test/standin/ScriptError.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <set>

namespace standin {

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;

namespace {

// Brings the base library's string into std::string, so that names from the definitions can be
// compared and joined with script text.
std::string text(String const& value) {
    return value.getStdString();
}

// Both bounds are inclusive. A maximum below the minimum refuses every number, which
// makeDeleteRequest() relies on for an empty list, where it passes 0 and -1.
int64_t parseInteger(std::string const& value, int64_t minimum, int64_t maximum) {
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    long long number = std::strtoll(value.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so the end must be the terminator: "12x"
    // is refused although 12 was read. An empty text also ends at the terminator and needs its own
    // test.
    if (value.empty() || *end != '\0' || errno == ERANGE || number < minimum || number > maximum)
        throw ScriptError("not an integer in range: " + value);
    return number;
}

// Reads through strtod, so exponent forms such as "1e-3" are accepted; the whole text has to be
// used up, so "1.5x" throws.
double parseReal(std::string const& value) {
    char* end = nullptr;
    double number = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0')
        throw ScriptError("not a number: " + value);
    return number;
}

bool parseBool(std::string const& value) {
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    throw ScriptError("not true or false: " + value);
}

// A text may be quoted, so that it can be empty or keep spaces at its ends.
std::string parseText(std::string const& value) {
    // The length test keeps a lone quote from counting as both its own opening and closing one,
    // where size() - 2 would wrap around. Just the outer pair is removed; quotes further inside
    // stay as they are.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// Integers separated by commas: "0,6" is the integers 0 and 6; "" (quoted) is none.
std::vector<int32_t> parseInt32s(std::string const& value) {
    std::string const list = parseText(value);
    std::vector<int32_t> numbers;
    // For "0,6" the first round finds the comma at 1, reads "0" and moves to 2; the second finds
    // none, takes the size 3 as the end, reads "6" and moves to 4, past the end. The comparison is
    // <= so that "0," still reads the empty piece after its comma, which parseInteger refuses. An
    // empty list skips the loop.
    for (size_t from = 0; !list.empty() && from <= list.size();) {
        size_t const comma = std::min(list.find(',', from), list.size());
        numbers.push_back(static_cast<int32_t>(parseInteger(list.substr(from, comma - from), INT32_MIN, INT32_MAX)));
        from = comma + 1;
    }
    return numbers;
}

} // namespace

// Hex digits, two a byte: "0001" is the bytes 0 and 1; "" (quoted) is no byte.
std::vector<unsigned char> parseBytes(std::string const& value) {
    std::string digits = parseText(value);
    // Checked before the conversion, because stoi would accept signs and spaces and would throw an
    // exception of its own kind instead of a ScriptError. "0aff" becomes the bytes 10 and 255;
    // "0af" is refused for its odd length.
    if (digits.size() % 2 != 0 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw ScriptError("not bytes in hex digits: " + value);
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

namespace {

// An object sent on its own during the run (create, share, put): the objects made for it go in full, what
// it refers to beyond them (objects the engine already holds) by id, as the engine's reader resolves such
// references.
class SentObjectWriteOptions final : public pindra::core::WriteOptions {
public:
    // Takes over the property filter of ALL_PROPERTIES, so a sent object carries the same
    // properties as in encode(); the difference lies in the two overrides below.
    explicit SentObjectWriteOptions(std::set<ModelObject const*> made)
        : WriteOptions(pindra::core::WriteOptions::ALL_PROPERTIES->getPropertyFilter(), String("sent object")),
          mMade(std::move(made)) {
        // The instance is a local variable of sentData(), not a heap object held by a SmartPtr.
        allocatedOnStack();
    }
    // Membership in the set alone decides, whatever the parent is. An object that was in the tree
    // before the add is not in the set and so becomes a reference.
    bool isObjectExternal(ModelObject* object, ModelObject*) const override { return mMade.count(object) == 0; }
    // The id goes out as decimal text: an object with id 17 is written as "17".
    String getExternalReference(ModelObject* object, ModelObject*) const override {
        return String(std::to_string(object->getManagedObjectId()));
    }

private:
    std::set<ModelObject const*> const mMade;
};

// Does not return null. The result may be an attribute, a relationship or an operation, so callers
// narrow it with dynamic_cast and report a wrong kind themselves.
pindra::core::MemberDefinition* findMember(ModelObject* object, std::string const& member) {
    pindra::core::MemberDefinition* definition = object->getDefinition()->getMemberDefinition(String(member));
    if (!definition)
        throw ScriptError("class " + text(object->getDefinition()->getName()) + " has no member " + member);
    return definition;
}

} // namespace

// Built once, on the first call, and then shared by all trees in the process. The static SmartPtr
// keeps the model alive, so callers may hold the returned pointer and the class definitions
// reached through it without owning them.
pindra::core::Model* ModelTree::engineModel() {
    static SmartPtr<pindra::core::Model> const model = [] {
        // The protocol's module too: the change requests made here are its classes.
        pindra::protocol::ProtocolModel::getInstance();
        SmartPtr<pindra::core::Model> created(new pindra::core::Model);
        mvr::engine_configuration::MavroEngineConfigurationModule::registerModule(created.get());
        mvr::core::MavroCoreModule::registerModule(created.get());
        mvr::common_atoms::MavroCommonAtomsModule::registerModule(created.get());
        return created;
    }();
    return model.get();
}

// Accepts the short name or the full one with its module, such as "mavro_core.mavro_document". The
// first match in the model's order wins, so a short name used by two modules needs the full form.
// The class found may be abstract; create() refuses that.
ClassDefinition* ModelTree::findClass(std::string const& name) {
    for (ClassDefinition* definition : engineModel()->getClassDefinitions()) {
        if (text(definition->getName()) == name || text(definition->getFullName()) == name)
            return definition;
    }
    throw ScriptError("no model class " + name);
}

// The configuration tree takes the ids from 1 to ID_RANGE_SIZE - 1, below the first document's
// range.
ModelTree::ModelTree() : ModelTree("mavro_engine_configuration.engine_configuration", 1, ID_RANGE_SIZE - 1) {}

// The id range has to be set before create() runs, since the root and its required members draw
// from it. The root takes firstId itself, because create() numbers an object before it makes its
// members.
ModelTree::ModelTree(std::string const& rootClass, int32_t firstId, int32_t lastId)
    : mNextId(firstId), mLastId(lastId) {
    mRoot = create(findClass(rootClass));
    mNames["root"] = mRoot.get();
}

std::unique_ptr<ModelTree> ModelTree::makeDocument(int32_t documentId) {
    if (documentId < 1 || documentId > MAX_DOCUMENT_ID)
        throw ScriptError("a document id runs from 1 to " + std::to_string(MAX_DOCUMENT_ID) + ", not " +
                          std::to_string(documentId));
    // Each document has a block of its own, so ids do not collide between trees. Were
    // ID_RANGE_SIZE 1000, document 2 would run from 2001 to 2999: first is 2 * 1000 + 1 and last
    // is 2001 + 1000 - 2. The multiples of the size stay unused.
    int32_t first = documentId * ID_RANGE_SIZE + 1;
    auto document = std::make_unique<ModelTree>("mavro_core.mavro_document", first, first + ID_RANGE_SIZE - 2);
    // find() strips this label from designators. A tree made without makeDocument() does not get
    // one here.
    document->mLabel = "document:" + std::to_string(documentId);
    return document;
}

// Searches depth first, in the order of getSubClasses(), and returns the class itself if it is
// concrete. A branch without a concrete class hands back its own abstract top, which the loop
// recognises and passes over to try the next subclass.
ClassDefinition* ModelTree::concreteClassOf(ClassDefinition* classDefinition) {
    if (!classDefinition->isAbstract())
        return classDefinition;
    for (ClassDefinition* sub : classDefinition->getSubClasses()) {
        ClassDefinition* concrete = concreteClassOf(sub);
        if (!concrete->isAbstract())
            return concrete;
    }
    // None: create() refuses the abstract class by name.
    return classDefinition;
}

// Starts a new chain of classes for each outside request; the overload below passes the same chain
// down through its recursion.
SmartPtr<ModelObject> ModelTree::create(ClassDefinition* classDefinition) {
    std::vector<ClassDefinition*> making;
    return create(classDefinition, making);
}

// The vector holds the classes now under construction, from the outermost inwards, not all classes
// made so far. If A requires B and B requires A, the second A is found in the chain and throws
// instead of recursing without end. An A that requires two Bs is fine, because the first B has
// left the chain before the second is begun.
SmartPtr<ModelObject> ModelTree::create(ClassDefinition* classDefinition, std::vector<ClassDefinition*>& making) {
    if (classDefinition->isAbstract())
        throw ScriptError("class " + text(classDefinition->getName()) + " is abstract");
    if (std::find(making.begin(), making.end(), classDefinition) != making.end())
        throw ScriptError("class " + text(classDefinition->getName()) + " requires an object of its own class");
    // Tested before the allocation, so no object is made without an id; mLastId itself is still
    // given out. mRoot is null while the constructor makes the root, hence the other class name
    // for the message.
    if (mNextId > mLastId)
        throw ScriptError("the tree of " +
                          text(mRoot ? mRoot->getDefinition()->getName() : classDefinition->getName()) +
                          " has used all its ids");
    SmartPtr<ModelObject> object(classDefinition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : classDefinition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    // Numbered before its required members are made, so ids follow the tree depth first: root 1,
    // its first required member 2, that one's own required member 3, and then the root's next
    // member 4.
    object->initId(mNextId++);
    // Lookups by id, owns() and the snapshots taken for sent data all go through mObjects.
    // forget() takes objects out of it again but leaves mMade as it is.
    mObjects.push_back(object.get());
    mMade.push_back(object);
    // The engine refuses a tree without its required members ("Required property ... not found."), a
    // null in a required reference and a list shorter than its minimum. A required shared reference
    // that nothing else in the tree could fill gets an object of its own: the write carries it in full
    // where it is first referenced. A weak one cannot hold an object alive, so it is not made here: the
    // script names its target with `init` (a rendering sub-task's source object), or the engine refuses it.
    making.push_back(classDefinition);
    for (pindra::core::RelationshipDefinition* relationship : classDefinition->getRelationshipDefinitions()) {
        // Optional members stay as the defaults left them; the script fills them with add() or
        // initMember().
        if (!relationship->isRequired() || relationship->getOwnership() == pindra::core::Ownership::WEAK)
            continue;
        // A required member of an abstract class is filled with its first concrete subclass (the
        // transport's tonal space is a twelve-tone space).
        if (auto* list = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(relationship)) {
            // Makes exactly the minimum: a list with a minimum of 2 gets two objects, one with a
            // minimum of 0 stays empty. The SmartPtr returned by create() lives to the end of the
            // statement, so the plain pointer is valid while addInitItem() takes it.
            for (uint64_t i = 0; i < list->getMinCount(); ++i)
                list->addInitItem(object.get(), list->getFieldPointer(object.get()),
                                  create(concreteClassOf(list->getToClass()), making).get());
        } else if (auto* oneToOne = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(relationship)) {
            oneToOne->initValue(object.get(), create(concreteClassOf(oneToOne->getToClass()), making).get());
        }
    }
    // Lets a later sibling of the same class pass the test above. When an exception skips this
    // line, the chain is thrown away with the outer create() call that holds it.
    making.pop_back();
    return object;
}

// Sees just the objects still in mObjects, so one dropped by forget() is not found. Null leaves
// the error message to the caller, which knows the designator.
ModelObject* ModelTree::findById(int32_t id) const {
    for (ModelObject* object : mObjects) {
        if (object->getManagedObjectId() == id)
            return object;
    }
    return nullptr;
}

// Tries the forms in a fixed order: the document's label, "#" and an id, "@" and a name, the word
// "root", and last a path of relationships from the root. The result is never null; a designator
// that leads nowhere throws. Callers can therefore use the object without a test.
ModelObject* ModelTree::find(std::string const& designator) const {
    if (designator.empty())
        throw ScriptError("no object named");
    // A document's own designators ("document:5", "document:5.metronome") name its objects too.
    if (!mLabel.empty() && designator.rfind(mLabel, 0) == 0) {
        // The label alone is the document's root. The character after it must be a dot for the
        // rest to be resolved, so "document:51" is not taken for the tree labelled "document:5".
        // The rest may have any form: "document:5.@name" looks up the name.
        if (designator.size() == mLabel.size())
            return mRoot.get();
        if (designator[mLabel.size()] == '.')
            return find(designator.substr(mLabel.size() + 1));
    }
    if (designator[0] == '#') {
        // Ids begin at 1, so "#0" is refused as out of range, before any search.
        ModelObject* object = findById(static_cast<int32_t>(parseInteger(designator.substr(1), 1, INT32_MAX)));
        if (!object)
            throw ScriptError("no object " + designator);
        return object;
    }
    // The constructor enters "root" among the names, so "root" and "@root" give the same object.
    // Other names need the "@", since a bare word is read as a relationship. The match is for the
    // whole word: a path starts below the root and does not carry "root." in front.
    if (designator[0] == '@' || designator == "root") {
        auto found = mNames.find(designator[0] == '@' ? designator.substr(1) : designator);
        if (found == mNames.end())
            throw ScriptError("no object " + designator);
        return found->second;
    }
    // For "a.b[2]" the first round reads "a" without an index and steps to its object; the second
    // reads "b[2]", splits it into the index 2 and the relationship "b", and ends because no
    // further dot was found.
    ModelObject* object = mRoot.get();
    size_t start = 0;
    while (start <= designator.size()) {
        size_t end = designator.find('.', start);
        std::string segment = designator.substr(start, end == std::string::npos ? std::string::npos : end - start);
        int64_t index = -1;
        size_t bracket = segment.find('[');
        // The bracket test comes first because back() must not be called on an empty segment.
        if (bracket != std::string::npos && segment.back() == ']') {
            index = parseInteger(segment.substr(bracket + 1, segment.size() - bracket - 2), 0, INT32_MAX);
            segment = segment.substr(0, bracket);
        }
        pindra::core::RelationshipDefinition* relationship =
            object->getDefinition()->getRelationshipDefinition(String(segment));
        if (!relationship)
            throw ScriptError("class " + text(object->getDefinition()->getName()) + " has no relationship " + segment);
        // Without an index the first entry is meant: the target of a single reference, or item 0
        // of a list.
        uint64_t position = index < 0 ? 0 : static_cast<uint64_t>(index);
        // The count is compared first, so getValueAt() is not asked for a position past the end.
        // An empty reference and an index that is too large both end in the same error.
        ModelObject* next =
            position < relationship->getCount(object) ? relationship->getValueAt(object, position) : nullptr;
        if (!next)
            throw ScriptError("no object at " + designator);
        object = next;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return object;
}

// Makes an object of the class and puts it into a list or a single reference of the parent. The
// relationship, the class and the name are checked before create(), so a refusal here uses up no
// ids and leaves the parent unchanged. An empty name means the object gets none. The returned
// pointer is not owned by the caller.
ModelObject* ModelTree::add(ModelObject* parent, std::string const& relationship, std::string const& className,
                            std::string const& name) {
    pindra::core::RelationshipDefinition* definition =
        parent->getDefinition()->getRelationshipDefinition(String(relationship));
    if (!definition)
        throw ScriptError("class " + text(parent->getDefinition()->getName()) + " has no relationship " + relationship);
    ClassDefinition* classDefinition = findClass(className);
    if (!classDefinition->inherits(definition->getToClass()))
        throw ScriptError(className + " does not fit " + relationship);
    if (!name.empty() && mNames.count(name))
        throw ScriptError("the name " + name + " is taken");
    SmartPtr<ModelObject> object = create(classDefinition);
    // A list grows at its end, which makeCreateRequest() relies on when it takes the last index as
    // the new object's.
    if (auto* list = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(definition))
        list->addInitItem(parent, list->getFieldPointer(parent), object.get());
    else {
        // What the reference held goes with the replacement: it is no longer part of the tree.
        if (definition->getCount(parent) > 0)
            if (ModelObject* replaced = definition->getValueAt(parent, 0); replaced && definition->isStrong())
                forget(replaced);
        // Comes after forget(), because the old object can no longer be reached through the parent
        // once the new one is in place. The cast rests on a relationship that is not a list being
        // a single reference. A replaced object that was not strongly held stays in mObjects.
        static_cast<pindra::core::OneToOneRelationshipDefinition*>(definition)->initValue(parent, object.get());
    }
    // Entered last, so a name is not taken by an add that failed.
    if (!name.empty())
        mNames[name] = object.get();
    return object.get();
}

// Accepts shared references only and applies no settings; the object goes out with its defaults
// and required members.
SmartPtr<ModelObject> ModelTree::makeShareRequest(ModelObject* object, std::string const& member,
                                                  std::string const& className, std::string const& name) {
    return makeFromDataRequest(object, member, className, name, true, {});
}

// Accepts strong references as well as shared ones, and applies the settings before the object is
// written.
SmartPtr<ModelObject> ModelTree::makePutRequest(ModelObject* object, std::string const& member,
                                                std::string const& className, std::string const& name,
                                                std::vector<std::string> const& settings) {
    return makeFromDataRequest(object, member, className, name, false, settings);
}

// Makes the object in this tree first and then sends the same object, so both sides use the same
// ids. If ids 1 to 40 existed and the add makes 41 with a required member 42, then 41 and 42 are
// written in full, while a setting that points to object 7 is written as the reference "7".
SmartPtr<ModelObject> ModelTree::makeFromDataRequest(ModelObject* object, std::string const& member,
                                                     std::string const& className, std::string const& name,
                                                     bool sharedOnly, std::vector<std::string> const& settings) {
    auto* definition = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(
        object->getDefinition()->getRelationshipDefinition(String(member)));
    // An unknown member and a list both give a null definition through the cast, and so end in the
    // same error as a reference with the wrong ownership. The test precedes add(), which would
    // accept all of these except the unknown member.
    bool const fits = definition != nullptr && (definition->getOwnership() == pindra::core::Ownership::SHARED ||
                                                (!sharedOnly && definition->isStrong()));
    if (!fits)
        throw ScriptError("class " + text(object->getDefinition()->getName()) + " has no " +
                          (sharedOnly ? "shared reference " : "reference holding an object ") + member);
    // Must be taken before add(): what is in mObjects afterwards but not in this set counts as
    // new.
    std::set<ModelObject const*> const before(mObjects.begin(), mObjects.end());
    ModelObject* made = add(object, member, className, name);
    // The settings have to be in place before the bytes are made, since the request carries a copy
    // of the object's state at that moment.
    applySettings(made, settings);
    std::vector<unsigned char> const data = sentData(made, before);
    return pindra::protocol::SetPointerValueFromDataChangeRequest::create(object->getManagedObjectId(),
                                                                          definition->getId(), data)
        .get();
}

// Takes an object and its descendants out of the lookups, so that ids and names no longer lead to
// them. Their names become free for a later add(), but their ids are not given out again, as
// mNextId only counts up. An object may have several names, so the whole map is searched; erase()
// returns the next entry, which keeps the loop valid.
void ModelTree::forget(ModelObject* object) {
    std::vector<ModelObject*> gone;
    object->getDescendants(gone, true);
    gone.push_back(object);
    for (ModelObject* item : gone) {
        mObjects.erase(std::remove(mObjects.begin(), mObjects.end(), item), mObjects.end());
        for (auto entry = mNames.begin(); entry != mNames.end();)
            entry = entry->second == item ? mNames.erase(entry) : std::next(entry);
    }
}

// Changes the tree without a request, for state that is to be there before the tree is encoded.
// The null result of assign() is dropped.
void ModelTree::initMember(ModelObject* object, std::string const& member, std::string const& value) {
    assign(object, member, value, false);
}

// Makes the same change as initMember(), with the same checks, and returns the request that
// reports it.
SmartPtr<ModelObject> ModelTree::makeChangeRequest(ModelObject* object, std::string const& member,
                                                   std::string const& value) {
    return assign(object, member, value, true);
}

// Picks the branch by the kind of the member's definition. Each branch reads and checks the text
// before it touches the object, so a bad value leaves the member as it was. The tree and the
// request are given the same value. Without makeRequest the result is null.
SmartPtr<ModelObject> ModelTree::assign(ModelObject* object, std::string const& member, std::string const& value,
                                        bool makeRequest) {
    pindra::core::MemberDefinition* definition = findMember(object, member);
    int32_t objectId = object->getManagedObjectId();
    int32_t memberId = definition->getId();
    SmartPtr<ModelObject> request;
    if (auto* d = dynamic_cast<pindra::core::BoolAttributeDefinition*>(definition)) {
        bool v = parseBool(value);
        d->initValue(object, v);
        if (makeRequest)
            request = pindra::protocol::BoolValueChangeRequest::create(objectId, memberId, v).get();
    } else if (auto* d = dynamic_cast<pindra::core::Int32AttributeDefinition*>(definition)) {
        // The range is checked on 64 bits before the cast, so the cast loses nothing: 2147483648
        // throws instead of turning negative.
        auto v = static_cast<int32_t>(parseInteger(value, INT32_MIN, INT32_MAX));
        d->initValue(object, v);
        if (makeRequest)
            request = pindra::protocol::Int32ValueChangeRequest::create(objectId, memberId, v).get();
    } else if (auto* d = dynamic_cast<pindra::core::Int64AttributeDefinition*>(definition)) {
        int64_t v = parseInteger(value, INT64_MIN, INT64_MAX);
        d->initValue(object, v);
        if (makeRequest)
            request = pindra::protocol::Int64ValueChangeRequest::create(objectId, memberId, v).get();
    } else if (auto* d = dynamic_cast<pindra::core::FloatAttributeDefinition*>(definition)) {
        // Narrowed once, before both uses, so the tree and the request hold the same float.
        auto v = static_cast<float>(parseReal(value));
        d->initValue(object, v);
        if (makeRequest)
            request = pindra::protocol::FloatValueChangeRequest::create(objectId, memberId, v).get();
    } else if (auto* d = dynamic_cast<pindra::core::DoubleAttributeDefinition*>(definition)) {
        double v = parseReal(value);
        d->initValue(object, v);
        if (makeRequest)
            request = pindra::protocol::DoubleValueChangeRequest::create(objectId, memberId, v).get();
    } else if (auto* d = dynamic_cast<pindra::core::StringAttributeDefinition*>(definition)) {
        // Quotes are removed here, so "" (quoted) sets an empty string. Unquoted text is taken as
        // it stands, spaces included.
        String v(parseText(value));
        d->initValue(object, v);
        if (makeRequest)
            request = pindra::protocol::StringValueChangeRequest::create(objectId, memberId, v).get();
    } else if (auto* d = dynamic_cast<pindra::core::ByteArrayAttributeDefinition*>(definition)) {
        std::vector<unsigned char> v = parseBytes(value);
        *d->getFieldPointer(object) = v;
        if (makeRequest)
            request = pindra::protocol::ByteArrayValueChangeRequest::create(objectId, memberId, v).get();
    } else if (auto* d = dynamic_cast<pindra::core::Int32ArrayAttributeDefinition*>(definition)) {
        std::vector<int32_t> v = parseInt32s(value);
        *d->getFieldPointer(object) = v;
        if (makeRequest)
            request = pindra::protocol::Int32ArrayValueChangeRequest::create(objectId, memberId, v).get();
    } else if (auto* d = dynamic_cast<pindra::core::EnumAttributeDefinition*>(definition)) {
        // The script gives the value's name. The tree stores the enum value, while the request
        // carries the id of the value's definition; the two come from different getters and must
        // not be swapped.
        pindra::core::EnumValueDefinition* v = d->getEnumDefinition()->getValueDefinitionWithName(String(value));
        if (!v)
            throw ScriptError("no value " + value + " in " + text(d->getEnumDefinition()->getName()));
        d->initValue(object, v->getEnumValue());
        if (makeRequest)
            request = pindra::protocol::EnumValueChangeRequest::create(objectId, memberId, v->getId()).get();
    } else if (auto* d = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(definition)) {
        // A strong reference owns its target, so pointing it at an object that already has a place
        // in the tree is refused; add() or makePutRequest() makes a new one for it.
        if (d->isStrong())
            throw ScriptError(member + " holds its own object; add one instead");
        if (value == "null") {
            // The stored reference stays: the tree is only sent again to a later configuration login.
            if (makeRequest)
                request = pindra::protocol::SetPointerValueToNullChangeRequest::create(objectId, memberId).get();
        } else {
            // The target is looked up in this tree alone and its class is checked before the
            // reference is set. The word null was handled above, so it does not work as a
            // designator here.
            ModelObject* target = find(value);
            if (!target->getDefinition()->inherits(d->getToClass()))
                throw ScriptError(value + " does not fit " + member);
            d->initValue(object, target);
            if (makeRequest)
                request = pindra::protocol::SetPointerValueToObjectChangeRequest::create(objectId, memberId,
                                                                                         target->getManagedObjectId())
                              .get();
        }
    } else if (dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(definition)) {
        // As an initial value, each call appends one reference, so two settings for the same list
        // give two items. A request needs the index of the item, which makeInsertRequest() works
        // out.
        if (makeRequest)
            throw ScriptError(member + " is a list; insert into it instead");
        appendReference(object, member, value);
    } else {
        // Reached by operations and by attribute types without a branch above.
        throw ScriptError("cannot set " + member + " of " + text(object->getDefinition()->getName()));
    }
    return request;
}

// Adds an existing object to the end of a list that does not own its items. Strong lists are
// refused, because the item would gain a second owner. The definition is returned so that
// makeInsertRequest() can read the new item's position.
pindra::core::OneToManyRelationshipDefinition* ModelTree::appendReference(ModelObject* object, std::string const& list,
                                                                          std::string const& target) {
    auto* definition = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(findMember(object, list));
    if (!definition)
        throw ScriptError(list + " is no list");
    if (definition->isStrong())
        throw ScriptError(list + " holds its own objects; add one instead");
    ModelObject* item = find(target);
    if (!item->getDefinition()->inherits(definition->getToClass()))
        throw ScriptError(target + " does not fit " + list);
    definition->addInitItem(object, definition->getFieldPointer(object), item);
    return definition;
}

SmartPtr<ModelObject> ModelTree::makeInsertRequest(ModelObject* object, std::string const& list,
                                                   std::string const& target) {
    pindra::core::OneToManyRelationshipDefinition* definition = appendReference(object, list, target);
    // The item is already appended, so the last index is its position: a list that held 3 items
    // now counts 4, and the request says 3.
    auto end = static_cast<int32_t>(definition->getCount(object) - 1);
    ModelObject* item = definition->getValueAt(object, static_cast<uint64_t>(end));
    return pindra::protocol::InsertItemWithIdChangeRequest::create(object->getManagedObjectId(), definition->getId(),
                                                                   end, item->getManagedObjectId())
        .get();
}

// The list counterpart of makeFromDataRequest(): makes the object at the end of the list, applies
// the settings, writes what is new and refers to the rest by id. The list may own its items or
// share them, since add() takes both.
SmartPtr<ModelObject> ModelTree::makeCreateRequest(ModelObject* object, std::string const& list,
                                                   std::string const& className, std::string const& name,
                                                   std::vector<std::string> const& settings) {
    auto* definition = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(
        object->getDefinition()->getRelationshipDefinition(String(list)));
    if (!definition)
        throw ScriptError("class " + text(object->getDefinition()->getName()) + " has no list " + list);
    std::set<ModelObject const*> const before(mObjects.begin(), mObjects.end());
    ModelObject* item = add(object, list, className, name);
    applySettings(item, settings);
    std::vector<unsigned char> const data = sentData(item, before);
    // Read after add(), so the new object is counted: in a list that was empty the index is 0.
    auto const end = static_cast<int32_t>(definition->getCount(object) - 1);
    return pindra::protocol::InsertItemFromDataChangeRequest::create(object->getManagedObjectId(), definition->getId(),
                                                                     end, data)
        .get();
}

// Builds a delete or a remove request, depending on the flag, and leaves this tree's list as it
// is. The index is therefore checked against, and counted in, the list as this tree holds it.
SmartPtr<ModelObject> ModelTree::makeDeleteRequest(ModelObject* object, std::string const& list,
                                                   std::string const& index, bool deleting) {
    auto* definition = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(
        object->getDefinition()->getRelationshipDefinition(String(list)));
    if (!definition)
        throw ScriptError("class " + text(object->getDefinition()->getName()) + " has no list " + list);
    // The count is made signed before 1 is taken off; an unsigned 0 would wrap to a huge maximum.
    // With 3 items the indexes 0 to 2 pass, and with none the maximum is -1, so every index is
    // refused.
    int64_t const at = parseInteger(index, 0, int64_t(definition->getCount(object)) - 1);
    if (!deleting)
        return pindra::protocol::RemoveItemChangeRequest::create(object->getManagedObjectId(), definition->getId(),
                                                                 static_cast<int32_t>(at))
            .get();
    return pindra::protocol::DeleteItemChangeRequest::create(object->getManagedObjectId(), definition->getId(),
                                                             static_cast<int32_t>(at))
        .get();
}

// Turns the script's words into boxed values of the types the operation declares, in the order of
// its parameters. The number of arguments must match exactly; there are no defaults. The tree
// itself is not changed.
SmartPtr<ModelObject> ModelTree::makeInvocation(ModelObject* object, std::string const& operation,
                                                std::vector<std::string> const& arguments) {
    auto* definition = dynamic_cast<pindra::core::OperationDefinition*>(findMember(object, operation));
    if (!definition)
        throw ScriptError(operation + " is no operation");
    uint64_t const count = definition->getParameterDefinitionCount();
    if (arguments.size() != count)
        throw ScriptError(operation + " takes " + std::to_string(count) + " arguments, not " +
                          std::to_string(arguments.size()));
    // Holds the boxed values through the call below, which is given a pointer into this vector.
    std::vector<SmartPtr<base::core::Object>> values;
    for (uint64_t i = 0; i < count; ++i) {
        pindra::core::ParameterDefinition* parameter = definition->getParameterDefinitionAt(i);
        pindra::core::Type* type = parameter->getType();
        std::string const& value = arguments[i];
        // The declared type decides how the text is read, not its look: "5" becomes an Int32 for
        // one parameter and a string for another. A type outside this chain, such as a model
        // object, throws.
        if (dynamic_cast<pindra::core::BoolType*>(type))
            values.emplace_back(parseBool(value) ? base::core::BoolObject::VALUE_TRUE
                                                 : base::core::BoolObject::VALUE_FALSE);
        else if (dynamic_cast<pindra::core::Int32Type*>(type))
            values.emplace_back(new base::core::Int32(static_cast<int32_t>(parseInteger(value, INT32_MIN, INT32_MAX))));
        else if (dynamic_cast<pindra::core::Int64Type*>(type))
            values.emplace_back(new base::core::Int64(parseInteger(value, INT64_MIN, INT64_MAX)));
        else if (dynamic_cast<pindra::core::FloatType*>(type))
            values.emplace_back(new base::core::Float(static_cast<float>(parseReal(value))));
        else if (dynamic_cast<pindra::core::DoubleType*>(type))
            values.emplace_back(new base::core::Double(parseReal(value)));
        else if (dynamic_cast<pindra::core::StringType*>(type))
            values.emplace_back(new base::core::Value<String>(String(parseText(value))));
        else
            throw ScriptError(operation + ": the script cannot give parameter " + text(parameter->getName()) +
                              " its value");
    }
    return SmartPtr<ModelObject>(pindra::protocol::InvokeOperationRequest::create(
                                     object, definition, values.data(), static_cast<int>(values.size()), nullptr)
                                     .get());
}

// Writes the whole tree from the root, with ids and all properties as they stand at the time of
// the call. Changes made before it are therefore included.
std::vector<unsigned char> ModelTree::encode() const {
    std::vector<unsigned char> bytes;
    mRoot->asByteArray(bytes, pindra::core::WriteOptions::ALL_PROPERTIES);
    return bytes;
}

// Gives one line for each object reached, parents before their children, in the form id, class
// name, path. The set is shared by the whole walk, so an object referenced from two places is
// listed once, at the first.
std::vector<std::string> ModelTree::describe() const {
    std::vector<std::string> lines;
    std::set<ModelObject const*> listed;
    describe(mRoot.get(), "root", lines, listed);
    return lines;
}

void ModelTree::describe(ModelObject* object, std::string const& path, std::vector<std::string>& lines,
                         std::set<ModelObject const*>& listed) const {
    // Entered before the walk goes deeper, so a shared reference that leads back to this object
    // does not recurse without end.
    listed.insert(object);
    lines.push_back(std::to_string(object->getManagedObjectId()) + " " + text(object->getDefinition()->getName()) +
                    " " + path);
    for (pindra::core::RelationshipDefinition* relationship : object->getDefinition()->getRelationshipDefinitions()) {
        // Children, and the objects made for shared references where they are first referenced (as the
        // write carries them); weak references and objects already listed are left out.
        bool strong = relationship->isStrong();
        if (!strong && relationship->getOwnership() != pindra::core::Ownership::SHARED)
            continue;
        bool list = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(relationship) != nullptr;
        // Leaves out "root." because find() starts its paths below the root: a child's path is
        // "a", and an item below it "a.b[0]". The paths listed can so be given back to find().
        std::string base = (path == "root" ? std::string() : path + ".") + text(relationship->getName());
        uint64_t count = relationship->getCount(object);
        for (uint64_t i = 0; i < count; ++i) {
            ModelObject* child = relationship->getValueAt(object, i);
            // A shared target is followed only if this tree made it and has not forgotten it.
            // Skipped entries still count, so the index in the path is the real position in the
            // list.
            if (!child || listed.count(child) || (!strong && !owns(child)))
                continue;
            describe(child, list ? base + "[" + std::to_string(i) + "]" : base, lines, listed);
        }
    }
}

// Applies the settings in order, so the later of two for the same attribute wins.
void ModelTree::applySettings(ModelObject* object, std::vector<std::string> const& settings) {
    for (std::string const& setting : settings) {
        // Splits at the first equals sign, so the value may contain more of them: "a=b=c" sets a
        // to "b=c". "a=" passes an empty value, which a string takes and a number refuses; a
        // setting without a member name throws.
        size_t const equals = setting.find('=');
        if (equals == std::string::npos || equals == 0)
            throw ScriptError("not a setting <member>=<value>: " + setting);
        assign(object, setting.substr(0, equals), setting.substr(equals + 1), false);
    }
}

// Writes one object with everything made since the snapshot. The new objects are those in mObjects
// that are missing from before, so required members that create() added below the object are
// written in full too, not as references to ids the receiver has yet to learn.
std::vector<unsigned char> ModelTree::sentData(ModelObject* object, std::set<ModelObject const*> const& before) const {
    std::set<ModelObject const*> made;
    for (ModelObject const* item : mObjects)
        if (before.count(item) == 0)
            made.insert(item);
    SentObjectWriteOptions options(std::move(made));
    std::vector<unsigned char> data;
    object->asByteArray(data, &options);
    return data;
}

// Compares pointers without reading the object. After forget() the answer for it and its
// descendants is false.
bool ModelTree::owns(ModelObject const* object) const {
    return std::find(mObjects.begin(), mObjects.end(), object) != mObjects.end();
}

} // namespace standin
