// A model tree that the stand-in hands the engine at a login: the engine configuration (an
// "engine_configuration") or a document (a "mavro_document"), made of the project's own model classes,
// every attribute at its default and every required child created (one-to-one children, and as many
// list items as a list's minimum asks for), changed by the script before it is sent, and encoded in
// compact binary with all properties. Objects get consecutive ids in the order they are made, from the
// first id of the tree's range; the root is first. The configuration's range is 1 ... 99999, document
// N's is N*100000+1 ... N*100000+99999, so that no two trees of one run share an id.
//
// Objects are named in the script by designators: "root", "#<id>", "@<name>" (a name given when the
// script added the object), or a path of relationship names from the root such as
// "preferences.audio_preferences" or "preferences.audio_preferences.configured_audio_host_apis[0]";
// a document's tree also takes "document:<id>" and "document:<id>.<path>".
//
// Built by the main thread before the stand-in listens; afterwards read by the connection threads and
// changed by the script under the owner's lock.
#pragma once

#include "base/core/Object.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace standin {

// Hex digits, two a byte ("0001" is the bytes 0 and 1, a quoted "" no byte); ScriptError otherwise.
std::vector<unsigned char> parseBytes(std::string const& value);

class ModelTree {
public:
    // The model with the modules the engine registers, in its order: engine configuration, core,
    // common atoms. One per process; the protocol model exists once it has been made.
    static pindra::core::Model* engineModel();
    // The class of that name ("dummy_audio_host_api") or full name; ScriptError when there is none.
    static pindra::core::ClassDefinition* findClass(std::string const& name);

    static constexpr int32_t ID_RANGE_SIZE = 100000;
    // The largest document id with a whole id range.
    static constexpr int32_t MAX_DOCUMENT_ID = INT32_MAX / ID_RANGE_SIZE - 1;

    // The engine configuration, ids 1 ... 99999.
    ModelTree();
    // The document of that service id (1 ... MAX_DOCUMENT_ID), a "mavro_document"; ScriptError for an
    // id out of range.
    static std::unique_ptr<ModelTree> makeDocument(int32_t documentId);
    // A tree of the class whose ids run from firstId to lastId; ScriptError when it outgrows them.
    ModelTree(std::string const& rootClass, int32_t firstId, int32_t lastId);

    pindra::core::ModelObject* getRoot() const { return mRoot.get(); }
    // ScriptError for a designator that names no object.
    pindra::core::ModelObject* find(std::string const& designator) const;
    pindra::core::ModelObject* findById(int32_t id) const;
    // Whether "@<name>" names an object of this tree.
    bool hasName(std::string const& name) const { return mNames.count(name) != 0; }

    // A new object of the class with its defaults, put into the parent's relationship (appended to a
    // list, or held by a one-to-one relationship); `name` may be empty.
    pindra::core::ModelObject* add(pindra::core::ModelObject* parent, std::string const& relationship,
                                   std::string const& className, std::string const& name);
    // Before login: the attribute's value from its text (a byte array as hex digits, "0001"), a
    // one-to-one reference ("null" or a designator), or a designated object appended to a list of
    // references; stored without hooks.
    void initMember(pindra::core::ModelObject* object, std::string const& member, std::string const& value);
    // During the run: the change request that tells the engine the same, which is also stored here.
    base::core::SmartPtr<pindra::core::ModelObject>
    makeChangeRequest(pindra::core::ModelObject* object, std::string const& member, std::string const& value);
    // During the run: the request that appends the designated object to a list of references (an
    // insert by id at the list's end), which is also stored here.
    base::core::SmartPtr<pindra::core::ModelObject>
    makeInsertRequest(pindra::core::ModelObject* object, std::string const& list, std::string const& target);
    // During the run: a new object of the class (its defaults and required children, as `add` makes it,
    // then its members set from "<member>=<value>" settings as `init` sets them) appended to the object's
    // list, and the request that inserts it there from its compact-binary data.
    base::core::SmartPtr<pindra::core::ModelObject>
    makeCreateRequest(pindra::core::ModelObject* object, std::string const& list, std::string const& className,
                      std::string const& name, std::vector<std::string> const& settings = {});
    // During the run: the request that deletes the list's entry at the index with what it owns, or (not
    // `deleting`) only takes it out of the list. The tree keeps the entry (it is reported, not applied).
    base::core::SmartPtr<pindra::core::ModelObject> makeDeleteRequest(pindra::core::ModelObject* object,
                                                                      std::string const& list, std::string const& index,
                                                                      bool deleting = true);
    // During the run: a new object of the class (defaults, required children) put into the object's
    // shared one-to-one reference, and the request that hands it to the engine in full (its data in
    // compact binary); `name` may be empty.
    base::core::SmartPtr<pindra::core::ModelObject> makeShareRequest(pindra::core::ModelObject* object,
                                                                     std::string const& member,
                                                                     std::string const& className,
                                                                     std::string const& name);
    // During the run: as makeShareRequest, for a one-to-one reference that holds its own object or a
    // shared one, with the new object's members set first from "<member>=<value>" settings (values as
    // `init` takes them: a weak reference names an object of the tree).
    base::core::SmartPtr<pindra::core::ModelObject>
    makePutRequest(pindra::core::ModelObject* object, std::string const& member, std::string const& className,
                   std::string const& name, std::vector<std::string> const& settings);
    // A call of an operation with one argument per parameter, each written as `set` takes a value of that
    // type (booleans, integers, decimals, texts); an operation with parameters of other types, or a
    // number of arguments that does not fit, is refused.
    base::core::SmartPtr<pindra::core::ModelObject> makeInvocation(pindra::core::ModelObject* object,
                                                                   std::string const& operation,
                                                                   std::vector<std::string> const& arguments = {});

    // The root in compact binary with all properties, as the login reply's document data.
    std::vector<unsigned char> encode() const;
    // "<id> <class> <path>" for the root and every object held by a strong relationship or made for a
    // shared reference, depth first.
    std::vector<std::string> describe() const;

private:
    // The class itself when it is concrete, else its first concrete subclass.
    static pindra::core::ClassDefinition* concreteClassOf(pindra::core::ClassDefinition* classDefinition);
    // The classes being made above this one: a class that requires itself cannot be made.
    base::core::SmartPtr<pindra::core::ModelObject> create(pindra::core::ClassDefinition* classDefinition,
                                                           std::vector<pindra::core::ClassDefinition*>& making);
    base::core::SmartPtr<pindra::core::ModelObject> create(pindra::core::ClassDefinition* classDefinition);
    // Stores the value (and makes the request when asked); the request or null.
    base::core::SmartPtr<pindra::core::ModelObject> assign(pindra::core::ModelObject* object, std::string const& member,
                                                           std::string const& value, bool makeRequest);
    // Appends the target to the object's list of references, without hooks; the list's definition.
    pindra::core::OneToManyRelationshipDefinition* appendReference(pindra::core::ModelObject* object,
                                                                   std::string const& list, std::string const& target);
    void describe(pindra::core::ModelObject* object, std::string const& path, std::vector<std::string>& lines,
                  std::set<pindra::core::ModelObject const*>& listed) const;
    // The new object in the reference (shared only, or also one that holds its own), its settings
    // applied, and the request that carries its data.
    base::core::SmartPtr<pindra::core::ModelObject>
    makeFromDataRequest(pindra::core::ModelObject* object, std::string const& member, std::string const& className,
                        std::string const& name, bool sharedOnly, std::vector<std::string> const& settings);
    // Each "<member>=<value>" as `init` takes it; ScriptError for a word that is no setting.
    void applySettings(pindra::core::ModelObject* object, std::vector<std::string> const& settings);
    // The object in compact binary with all properties for a request during the run: the objects made
    // since `before` in full, others by id.
    std::vector<unsigned char> sentData(pindra::core::ModelObject* object,
                                        std::set<pindra::core::ModelObject const*> const& before) const;
    // Drops a replaced object and its children from the tree's objects and names.
    void forget(pindra::core::ModelObject* object);
    // Made by this tree.
    bool owns(pindra::core::ModelObject const* object) const;

    base::core::SmartPtr<pindra::core::ModelObject> mRoot;
    std::vector<pindra::core::ModelObject*> mObjects;
    // Every object made stays alive with the tree: a reference that `init` points elsewhere lets go of
    // the object made for it, which mObjects still lists.
    std::vector<base::core::SmartPtr<pindra::core::ModelObject>> mMade;
    std::map<std::string, pindra::core::ModelObject*> mNames;
    int32_t mNextId = 1;
    int32_t mLastId = ID_RANGE_SIZE - 1;
    // "document:<id>" for a document, else empty.
    std::string mLabel;
};

} // namespace standin
