/*
 * Checks the protocol module from three sides: what is registered, how objects of its classes
 * behave, and which bytes its messages become. One table of expected classes drives most registry
 * tests, which loop over it and compare the live definitions with each row. The message tests
 * encode an object, decode the bytes and compare the result, while the ownership tests watch
 * parent pointers and reference counts. The tests share one process-wide model, so each makes sure
 * that it has been built before using the module; the two tests about its first construction run
 * in a child process.
 */
#include "model-gen/pindra_protocol/CompositeRequestClass.h"
#include "model-gen/pindra_protocol/ErrorValueClass.h"
#include "model-gen/pindra_protocol/LoginRequestClass.h"
#include "model-gen/pindra_protocol/LoginSucceededResponseClass.h"
#include "model-gen/pindra_protocol/PindraProtocolModule.h"
#include "model-gen/pindra_protocol/UUIDProtocolValueClass.h"
#include "model-gen/pindra_protocol/UserAddedEventClass.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/BoolArrayAttributeDefinition.h"
#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/ByteArrayAttributeDefinition.h"
#include "pindra/core/DoubleArrayAttributeDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/FloatArrayAttributeDefinition.h"
#include "pindra/core/FloatAttributeDefinition.h"
#include "pindra/core/Int16ArrayAttributeDefinition.h"
#include "pindra/core/Int32ArrayAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/Int64ArrayAttributeDefinition.h"
#include "pindra/core/Int64AttributeDefinition.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/StringArrayAttributeDefinition.h"
#include "pindra/core/StringAttributeDefinition.h"
#include "pindra/core/UUIDAttributeDefinition.h"
#include "pindra/core/ValueOutOfRangeException.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/test/RegistryListing.h"
#include "pindra/protocol/test/WireBytes.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/DoubleValueChangeRequest.h"
#include "src/main/model-cpp/requests/LoginRequest.h"
#include "src/main/model-cpp/requests/LoginSucceededResponse.h"
#include "src/main/model-cpp/requests/UserAddedEvent.h"
#include "src/main/model-cpp/requests/UserInfo.h"
#include "src/main/model-cpp/requests/UserRemovedEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::MemberDefinition;
using pindra::core::ModelObject;
using namespace pindra::protocol;

// Two abilities tell the kinds apart. Allocating works for all but Abstract, and newInstance works
// for NewInstance alone, so a Concrete class can be allocated but has no default constructor.
enum class Kind { Abstract, Concrete, NewInstance };

// One expected row. Names are written without their module; the tests add the prefix when they
// look a class up.
struct CatalogueEntry {
    // Also the first four bytes of an encoded message, high byte first: login_request has id 79
    // and its messages begin with 00 00 00 4F. Changing an id therefore changes the wire format.
    int id;
    char const* name;
    // The word "object" stands for the core module's root class; each other parent is a class of
    // the protocol module and has a row of its own.
    char const* parent;
    Kind kind;
};

constexpr Kind A = Kind::Abstract;
constexpr Kind C = Kind::Concrete;
constexpr Kind N = Kind::NewInstance;

// The wire vocabulary: every class id, model name, parent and kind.
CatalogueEntry const CATALOGUE[] = {
    {16, "user_info", "object", C},
    {17, "bool_array_protocol_value", "protocol_value", C},
    {18, "sync_int32_value_change_request", "int32_value_change_request", C},
    {19, "null_protocol_value", "protocol_value", N},
    {20, "protocol_value", "object", A},
    {21, "enum_value_protocol_value", "protocol_value", C},
    {22, "string_value_change_request", "attribute_value_change_request", C},
    {23, "error_value", "client_side_request", N},
    {24, "bool_protocol_value", "protocol_value", C},
    {25, "int32_array_protocol_value", "protocol_value", C},
    {26, "login_succeeded_response", "login_response", C},
    {27, "sync_string_value_change_request", "string_value_change_request", C},
    {28, "request", "object", A},
    {29, "remove_item_change_request", "one_to_many_relationship_change_request", C},
    {30, "void_protocol_value", "protocol_value", N},
    {31, "double_array_protocol_value", "protocol_value", C},
    {32, "UUID_protocol_value", "protocol_value", C},
    {33, "float_array_protocol_value", "protocol_value", C},
    {34, "sync_bool_value_change_request", "bool_value_change_request", C},
    {35, "bool_value_change_request", "attribute_value_change_request", C},
    {36, "object_protocol_value", "protocol_value", C},
    {37, "sync_int64_value_change_request", "int64_value_change_request", C},
    {38, "insert_item_with_id_change_request", "insert_item_change_request", C},
    {39, "invoke_operation_request", "object_change_request", C},
    {40, "float_protocol_value", "protocol_value", C},
    {41, "byte_protocol_value", "protocol_value", C},
    {42, "sync_float_value_change_request", "float_value_change_request", C},
    {43, "int64_value_change_request", "attribute_value_change_request", C},
    {44, "string_protocol_value", "protocol_value", C},
    {47, "int64_array_value_change_request", "attribute_value_change_request", C},
    {48, "int64_protocol_value", "protocol_value", C},
    {49, "float_array_value_change_request", "attribute_value_change_request", C},
    {50, "insert_item_from_data_change_request", "insert_item_change_request", C},
    {51, "set_pointer_value_to_null_change_request", "set_pointer_value_change_request", C},
    {52, "list_protocol_value", "protocol_value", N},
    {53, "sync_enum_value_change_request", "enum_value_change_request", C},
    {54, "sync_double_value_change_request", "double_value_change_request", C},
    {55, "byte_array_value_change_request", "attribute_value_change_request", C},
    {56, "sync_int64_array_value_change_request", "int64_array_value_change_request", C},
    {57, "int32_array_value_change_request", "attribute_value_change_request", C},
    {58, "double_array_value_change_request", "attribute_value_change_request", C},
    {59, "sync_set_pointer_value_to_object_change_request", "set_pointer_value_to_object_change_request", C},
    {61, "int16_array_value_change_request", "attribute_value_change_request", C},
    {62, "set_pointer_value_from_data_change_request", "set_pointer_value_change_request", C},
    {63, "attribute_value_change_request", "property_value_change_request", A},
    {64, "enum_value_change_request", "attribute_value_change_request", C},
    {66, "sync_double_array_value_change_request", "double_array_value_change_request", C},
    {67, "sync_bool_array_value_change_request", "bool_array_value_change_request", C},
    {68, "int64_array_protocol_value", "protocol_value", C},
    {69, "bool_array_value_change_request", "attribute_value_change_request", C},
    {70, "string_array_value_change_request", "attribute_value_change_request", C},
    {72, "byte_array_protocol_value", "protocol_value", C},
    {73, "int32_value_change_request", "attribute_value_change_request", C},
    {75, "user_added_event", "client_side_request", C},
    {76, "double_protocol_value", "protocol_value", C},
    {77, "property_value_change_request", "object_change_request", A},
    {78, "sync_int16_array_value_change_request", "int16_array_value_change_request", C},
    {79, "login_request", "object", C},
    {80, "user_removed_event", "client_side_request", C},
    {81, "pointer_protocol_value", "protocol_value", C},
    {82, "double_value_change_request", "attribute_value_change_request", C},
    {83, "set_pointer_value_change_request", "property_value_change_request", A},
    {84, "insert_item_from_JSON_data_change_request", "insert_item_change_request", C},
    {85, "sync_set_pointer_value_to_null_change_request", "set_pointer_value_to_null_change_request", C},
    {86, "insert_item_change_request", "one_to_many_relationship_change_request", A},
    {87, "set_pointer_value_to_object_change_request", "set_pointer_value_change_request", C},
    {88, "int32_protocol_value", "protocol_value", C},
    {89, "sync_string_array_value_change_request", "string_array_value_change_request", C},
    {90, "sync_invoke_operation_request", "invoke_operation_request", C},
    {91, "int16_array_protocol_value", "protocol_value", C},
    {92, "float_value_change_request", "attribute_value_change_request", C},
    {93, "sync_byte_array_value_change_request", "byte_array_value_change_request", C},
    {94, "sync_int32_array_value_change_request", "int32_array_value_change_request", C},
    {95, "composite_request", "request", N},
    {96, "int16_protocol_value", "protocol_value", C},
    {97, "string_array_protocol_value", "protocol_value", C},
    {98, "sync_float_array_value_change_request", "float_array_value_change_request", C},
    {100, "one_to_many_relationship_change_request", "object_change_request", A},
    {101, "object_change_request", "request", A},
    {102, "client_side_request", "request", A},
    {103, "server_side_request", "request", A},
    {106, "set_pointer_value_from_JSON_data_change_request", "set_pointer_value_change_request", C},
    {107, "sync_UUID_value_change_request", "UUID_value_change_request", C},
    {108, "UUID_value_change_request", "attribute_value_change_request", C},
    {109, "remove_all_items_change_request", "one_to_many_relationship_change_request", C},
    {118, "delete_item_change_request", "remove_item_change_request", C},
    {119, "release_item_for_move_change_request", "property_value_change_request", C},
    {120, "login_response", "object", A},
    {121, "login_refused_response", "login_response", C},
};

// Gives a standard string, so that values can be compared with literals and joined with other text
// in failure messages.
std::string text(String const& value) {
    return value.getStdString();
}

// Lookups by name on the model expect the module prefix, so "login_request" becomes
// "pindra_protocol.login_request".
String qualified(char const* name) {
    return String(("pindra_protocol." + std::string(name)).c_str());
}

// Goes through the model's getInstance, so the call itself builds the model if no test has done so
// yet.
ClassDefinition* protocolClass(char const* name) {
    return ProtocolModel::getInstance()->getClassDefinition(qualified(name));
}

using protocoltest::decode;
using protocoltest::encode;
using protocoltest::spacedHex;

// Renders each member as its id and name, for example "29 object_id", in the definition's own
// order. Comparing two such lists thus checks ids, names and order in one step.
std::vector<std::string> memberList(ClassDefinition const* definition) {
    std::vector<std::string> members;
    for (auto const& member : definition->getMemberDefinitions())
        members.push_back(std::to_string(member->getId()) + " " + text(member->getName()));
    return members;
}

// Tells the module's own members from those a class inherits from elsewhere. Asking the declaring
// class matters, because the list of a protocol class also holds inherited members.
bool declaredInProtocol(MemberDefinition const* member) {
    return member->getDeclaringClass()->getModuleDefinition() == PindraProtocolModule::getInstance();
}

// "" for an empty array field, "items" for a filled one, "not an array" for a member of another kind.
template <class... Definitions>
std::string arrayItems(MemberDefinition const* member, ModelObject const* object) {
    // Stays as it is when no cast below succeeds. It must differ from the empty string, which
    // already means an empty array.
    std::string result = "not an array";
    // A generic lambda, since each array definition has its own field type. The fold over || tries
    // the definition types in turn and stops at the first whose cast succeeds; returning false for
    // a null pointer is what lets it go on to the next.
    auto check = [&](auto const* definition) {
        if (!definition)
            return false;
        result = definition->getFieldPointer(object)->empty() ? "" : "items";
        return true;
    };
    (check(dynamic_cast<Definitions const*>(member)) || ...);
    return result;
}

// What a member of a freshly allocated object holds, as text: "" for empty or zero, else what is there.
std::string freshValue(MemberDefinition const* member, ModelObject const* object) {
    using namespace pindra::core;
    // The member's type is found by trying one cast after another, and the first match decides.
    // Each branch must give the empty string for a zero or empty value, because the allocation
    // test compares with exactly that.
    if (auto const* d = dynamic_cast<BoolAttributeDefinition const*>(member))
        return d->getBoolValue(object) ? "true" : "";
    // A nonzero number is returned as digits instead of a fixed word, so a failing test shows the
    // value it found.
    if (auto const* d = dynamic_cast<Int32AttributeDefinition const*>(member))
        return d->getInt32Value(object) ? std::to_string(d->getInt32Value(object)) : "";
    if (auto const* d = dynamic_cast<Int64AttributeDefinition const*>(member))
        return d->getInt64Value(object) ? std::to_string(d->getInt64Value(object)) : "";
    if (auto const* d = dynamic_cast<FloatAttributeDefinition const*>(member))
        return d->getFloatValue(object) != 0.0f ? "float" : "";
    if (auto const* d = dynamic_cast<DoubleAttributeDefinition const*>(member))
        return d->getDoubleValue(object) != 0.0 ? "double" : "";
    if (auto const* d = dynamic_cast<StringAttributeDefinition const*>(member))
        return text(d->getStringValue(object));
    // A default-constructed UUID serves as the empty value here.
    if (auto const* d = dynamic_cast<UUIDAttributeDefinition const*>(member))
        return d->getUUIDValue(object) == base::core::UUID() ? "" : "uuid";
    // The string is declared in the if itself and compared with the marker, so an empty array
    // returns "" from here, while a member that is no array falls through to the relationship
    // checks.
    if (std::string items = arrayItems<BoolArrayAttributeDefinition, ByteArrayAttributeDefinition,
                                       Int16ArrayAttributeDefinition, Int32ArrayAttributeDefinition,
                                       Int64ArrayAttributeDefinition, FloatArrayAttributeDefinition,
                                       DoubleArrayAttributeDefinition, StringArrayAttributeDefinition>(member, object);
        items != "not an array")
        return items;
    if (auto const* d = dynamic_cast<OneToOneRelationshipDefinition const*>(member))
        return d->getValue(object) ? "target" : "";
    if (auto const* d = dynamic_cast<OneToManyRelationshipDefinition const*>(member))
        return d->getCount(object) ? "items" : "";
    // Deliberately not empty: a kind of member that this function does not know makes the test
    // fail instead of passing as a zero value.
    return "unknown member type";
}

TEST(ProtocolModuleTest, TheModuleExistsOnlyOnceTheProtocolModelHasBeenAskedFor) {
    // A fresh process: in this one another test may have built the model already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style starts the test program again for the child, so its model is unbuilt
    // even if this process already has one. Only the exit code comes back, hence the checks are
    // gathered in two bools and turned into 0 or 1. The first bool must be evaluated before
    // getInstance, which changes the answer.
    EXPECT_EXIT(
        {
            bool before = PindraProtocolModule::getInstance() == nullptr && !PindraProtocolModule::hasBeenRegistered();
            ProtocolModel* model = ProtocolModel::getInstance();
            bool after = PindraProtocolModule::hasBeenRegistered() && PindraProtocolModule::getInstance() &&
                         PindraProtocolModule::getInstance()->getModel() == model &&
                         ProtocolModel::getInstance() == model;
            std::exit(before && after ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The first request has to come from the threads themselves, so this too needs a child process in
// which nothing has asked for the model.
TEST(ProtocolModuleTest, ThreadsAskingTogetherForTheFirstTimeGetOneModel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each of the eight threads writes only its own slot of a vector that is already at full size,
    // so the writes need no lock, and all threads are joined before the slots are read. The
    // expected two modules are the core module and the protocol module; a second registration
    // would show as a higher count.
    EXPECT_EXIT(
        {
            std::vector<ProtocolModel*> seen(8, nullptr);
            std::vector<std::thread> threads;
            for (size_t i = 0; i < seen.size(); ++i)
                threads.emplace_back([&seen, i] { seen[i] = ProtocolModel::getInstance(); });
            for (std::thread& thread : threads)
                thread.join();
            bool same = std::all_of(seen.begin(), seen.end(), [&](ProtocolModel* m) { return m && m == seen[0]; });
            bool once = seen[0]->getModuleDefinitionCount() == 2 &&
                        PindraProtocolModule::getInstance()->getModel() == seen[0];
            std::exit(same && once ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Compares the table with the registry in both directions: each row must resolve, and the counts
// must agree, so a class registered without a row is noticed as well.
TEST(ProtocolModuleTest, EveryCatalogueClassResolvesByIdAndByQualifiedName) {
    ProtocolModel* model = ProtocolModel::getInstance();
    PindraProtocolModule* module = PindraProtocolModule::getInstance();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(text(module->getName()), "pindra_protocol");
    // An assertion that ends the test, because the next check reads element 0.
    ASSERT_EQ(module->getDependencies().size(), 1u);
    EXPECT_EQ(module->getDependencies()[0].get(),
              static_cast<pindra::core::ModuleDefinition*>(model->getCoreModuleDefinition()));
    // The first count guards the table and the second the module. A new class needs a row and a
    // new number in both lines.
    EXPECT_EQ(std::size(CATALOGUE), 89u);
    EXPECT_EQ(module->getClassDefinitionCount(), 89u);

    for (CatalogueEntry const& entry : CATALOGUE) {
        SCOPED_TRACE(entry.name);
        // Three lookups, by id on the model, by qualified name on the model and by id on the
        // module, must meet in one definition object. They are compared as pointers, so an equal
        // copy would not do.
        ClassDefinition* byId = model->getClassDefinition(entry.id);
        ASSERT_NE(byId, nullptr);
        EXPECT_EQ(byId, model->getClassDefinition(qualified(entry.name)));
        EXPECT_EQ(byId, module->getClassDefinition(entry.id));
        // The plain name has no module prefix, unlike the full name used for the parent below.
        EXPECT_EQ(text(byId->getName()), entry.name);
        EXPECT_EQ(byId->getId(), entry.id);
        EXPECT_EQ(byId->getModuleDefinition(), module);
        ASSERT_NE(byId->getParentClass(), nullptr);
        // Builds the expected full name: "object" becomes "core.object", and "request" becomes
        // "pindra_protocol.request".
        std::string parent = std::string(entry.parent) == "object" ? "core.object"
                                                                    : "pindra_protocol." + std::string(entry.parent);
        EXPECT_EQ(text(byId->getParentClass()->getFullName()), parent);
        EXPECT_EQ(byId->isAbstract(), entry.kind == Kind::Abstract);
        // Must be false for abstract classes and for concrete ones that need arguments; only the
        // five rows marked N expect true.
        EXPECT_EQ(byId->hasDefaultConstructor(), entry.kind == Kind::NewInstance);
    }

    // The model resolves core classes by name as well. Their ids 10 and 11 lie below 16, the
    // lowest id in the table.
    ClassDefinition* object = model->getClassDefinition(String("core.object"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object, model->getCoreModuleDefinition()->getObjectClassDefinition());
    EXPECT_EQ(object->getId(), 10);
    ClassDefinition* unique = model->getClassDefinition(String("core.unique_object"));
    ASSERT_NE(unique, nullptr);
    EXPECT_EQ(unique->getId(), 11);
}

TEST(ProtocolModuleTest, TheAccessorsAndSingletonsReturnTheRegisteredDefinitions) {
    // The comma operator runs the left side first and discards its result. Without it the module
    // could still be null when this test runs on its own, and the next line would dereference it.
    PindraProtocolModule* module = (ProtocolModel::getInstance(), PindraProtocolModule::getInstance());
    EXPECT_EQ(module->getLoginSucceededResponseClass(), protocolClass("login_succeeded_response"));
    EXPECT_EQ(module->getCompositeRequestClass(), protocolClass("composite_request"));
    EXPECT_EQ(module->getUUIDProtocolValueClass(), protocolClass("UUID_protocol_value"));
    EXPECT_EQ(module->getErrorValueClass(), protocolClass("error_value"));
    // The class's own singleton, the module's accessor and, through the lines above, the lookup by
    // name must all give the same definition.
    EXPECT_EQ(LoginSucceededResponseClass::getInstance(), module->getLoginSucceededResponseClass());
    // An object made by the ordinary create function must report the registered definition too,
    // not one of its own.
    SmartPtr<LoginRequest> request = LoginRequest::create(String("a"), String("b"), String("c"));
    EXPECT_EQ(request->getDefinition(), protocolClass("login_request"));
}

// The module belongs to the first model that registered it. The counts are taken beforehand, so
// the checks at the end show that neither that model nor a later one has gained anything.
TEST(ProtocolModuleTest, ASecondRegistrationOnAnyModelAddsNothing) {
    ProtocolModel* model = ProtocolModel::getInstance();
    PindraProtocolModule* module = PindraProtocolModule::getInstance();
    uint64_t moduleCount = model->getModuleDefinitionCount();
    uint64_t classCount = model->getClassDefinitionCount();

    // Repeats the registration on the model that already holds the module.
    PindraProtocolModule::registerModule(model);
    SmartPtr<pindra::core::Model> other(new pindra::core::Model);
    uint64_t otherClassCount = other->getClassDefinitionCount();
    PindraProtocolModule::registerModule(other.get());
    // Constructed directly, not through getInstance, so it really is a second object. Since the
    // process already has the module, this model is left without it, and looking the module up
    // there gives null.
    SmartPtr<ProtocolModel> secondProtocolModel(new ProtocolModel);

    EXPECT_EQ(PindraProtocolModule::getInstance(), module);
    EXPECT_EQ(model->getModuleDefinitionCount(), moduleCount);
    EXPECT_EQ(model->getClassDefinitionCount(), classCount);
    EXPECT_EQ(other->getModuleDefinition(String("pindra_protocol")), nullptr);
    EXPECT_EQ(other->getClassDefinitionCount(), otherClassCount);
    EXPECT_EQ(secondProtocolModel->getModuleDefinition(String("pindra_protocol")), nullptr);
    // The module still points at its first model after all three attempts.
    EXPECT_EQ(module->getModel(), model);
}

// Walks the table and checks that each class's list begins with its parent's complete list. As
// this holds at each level, the members of the topmost ancestor come first and a class's own
// members come last.
TEST(ProtocolModuleTest, MemberListsStartWithTheObjectIdThenInheritedMembersRootFirst) {
    ProtocolModel::getInstance();
    for (CatalogueEntry const& entry : CATALOGUE) {
        SCOPED_TRACE(entry.name);
        ClassDefinition* definition = protocolClass(entry.name);
        std::vector<std::string> members = memberList(definition);
        ASSERT_FALSE(members.empty());
        EXPECT_EQ(members[0], "14 managed_object_ID");
        std::vector<std::string> inherited = memberList(definition->getParentClass());
        // Must hold before the next line, which builds a range of that length from the start of
        // the members; with a longer parent list the range would run past the end.
        ASSERT_LE(inherited.size(), members.size());
        EXPECT_EQ(std::vector<std::string>(members.begin(), members.begin() + inherited.size()), inherited);
    }
    // The sync variant adds no member of its own, so the two lists are equal, not merely one a
    // prefix of the other.
    EXPECT_EQ(memberList(protocolClass("sync_double_value_change_request")),
              memberList(protocolClass("double_value_change_request")));
    // The order follows the inheritance chain and not the ids: property_id with 82 stands before
    // value with 71.
    EXPECT_EQ(memberList(protocolClass("double_value_change_request")),
              (std::vector<std::string>{"14 managed_object_ID", "29 object_id", "82 property_id", "71 value"}));
    EXPECT_EQ(memberList(protocolClass("insert_item_with_id_change_request")),
              (std::vector<std::string>{"14 managed_object_ID", "29 object_id", "83 relationship_id",
                                        "73 insert_index", "36 object_id_to_insert"}));
}

// Equal lists do not mean shared objects. The subclass has a separate definition object for each
// inherited member, so a pointer taken from the parent's list will not be found in the subclass's
// list.
TEST(ProtocolModuleTest, EveryClassDefinitionHoldsItsOwnInstancesOfInheritedMembers) {
    ProtocolModel::getInstance();
    ClassDefinition* plain = protocolClass("double_value_change_request");
    ClassDefinition* sync = protocolClass("sync_double_value_change_request");
    // Starts at 1 and so leaves out the managed object id at index 0. Using one index for both
    // lists relies on the two classes having the same members in the same order.
    for (size_t i = 1; i < plain->getMemberDefinitions().size(); ++i) {
        MemberDefinition* a = plain->getMemberDefinitions()[i].get();
        MemberDefinition* b = sync->getMemberDefinitions()[i].get();
        EXPECT_NE(a, b) << text(a->getName());
        // typeid on a dereferenced pointer to a polymorphic class gives the dynamic type, so this
        // compares the concrete kinds of definition.
        EXPECT_EQ(typeid(*a), typeid(*b)) << text(a->getName());
        // Although the instances differ, both name the same declaring class, the one that
        // introduced the member.
        EXPECT_EQ(a->getDeclaringClass(), b->getDeclaringClass()) << text(a->getName());
    }
}

TEST(ProtocolModuleTest, NoProtocolMemberIsObservableOrSettable) {
    ProtocolModel::getInstance();
    // Counts what was really examined; the last line of the test uses it.
    int checked = 0;
    for (CatalogueEntry const& entry : CATALOGUE) {
        for (auto const& member : protocolClass(entry.name)->getMemberDefinitions()) {
            // Members that come from outside the module follow their own rules and are skipped.
            if (!declaredInProtocol(member.get()))
                continue;
            SCOPED_TRACE(std::string(entry.name) + "." + text(member->getName()));
            ++checked;
            // Each kind of member offers different properties, so the cast decides which are
            // checked. To-many relationships are asked only whether they are observable, and a
            // kind that matches no branch is reported as a failure.
            if (auto* attribute = dynamic_cast<pindra::core::AttributeDefinition*>(member.get())) {
                EXPECT_FALSE(attribute->isObservable());
                EXPECT_FALSE(attribute->isSettable());
                EXPECT_TRUE(attribute->canChangesBeReduced());
            } else if (auto* one = dynamic_cast<pindra::core::OneToOneRelationshipDefinition*>(member.get())) {
                EXPECT_FALSE(one->isObservable());
                EXPECT_FALSE(one->isSettable());
            } else if (auto* many = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(member.get())) {
                EXPECT_FALSE(many->isObservable());
            } else {
                ADD_FAILURE() << "unexpected member kind";
            }
        }
    }
    // Keeps the test from passing because the filter skipped everything. An inherited protocol
    // member is counted again in each subclass, so the total is larger than the number of classes.
    EXPECT_GT(checked, 89);
}

// Takes each class that is not abstract through the low-level path: allocate, take ownership,
// finish with afterAllocation, then read each member, inherited ones included.
TEST(ProtocolModuleTest, AllocateGivesAnUnreferencedObjectWithEveryMemberEmpty) {
    ProtocolModel::getInstance();
    for (CatalogueEntry const& entry : CATALOGUE) {
        if (entry.kind == Kind::Abstract)
            continue;
        SCOPED_TRACE(entry.name);
        ClassDefinition* definition = protocolClass(entry.name);
        ModelObject* raw = definition->allocate();
        ASSERT_NE(raw, nullptr);
        // allocate hands out an object that nobody owns yet. The count has to be read from the raw
        // pointer, since the smart pointer in the next line raises it.
        EXPECT_EQ(raw->getRefCount(), 0);
        // From here on the object has an owner and is released at the end of each round.
        SmartPtr<ModelObject> object(raw);
        EXPECT_EQ(object->getDefinition(), definition);
        EXPECT_EQ(object->getManagedObjectId(), 0);
        object->afterAllocation();
        for (auto const& member : definition->getMemberDefinitions())
            EXPECT_EQ(freshValue(member.get(), object.get()), "") << text(member->getName());
    }
}

// Covers the eleven abstract rows. Each death expectation runs its statement in a child process,
// so the loop survives the stop and goes on with the next class.
TEST(ProtocolModuleDeathTest, AllocatingAnAbstractClassStops) {
    ProtocolModel::getInstance();
    for (CatalogueEntry const& entry : CATALOGUE) {
        if (entry.kind != Kind::Abstract)
            continue;
        ClassDefinition* definition = protocolClass(entry.name);
        EXPECT_DEATH(definition->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract")
            << entry.name;
    }
}

// The marked classes must deliver a finished object, and the other 84, abstract ones included,
// must stop with the message about the default constructor.
TEST(ProtocolModuleDeathTest, NewInstanceWorksForExactlyTheFiveMarkedClasses) {
    ProtocolModel::getInstance();
    int made = 0;
    for (CatalogueEntry const& entry : CATALOGUE) {
        ClassDefinition* definition = protocolClass(entry.name);
        if (entry.kind == Kind::NewInstance) {
            SmartPtr<ModelObject> object = definition->newInstance();
            ASSERT_NE(object.get(), nullptr) << entry.name;
            EXPECT_EQ(object->getDefinition(), definition) << entry.name;
            // Unlike allocate, which leaves the count at 0, newInstance returns a smart pointer
            // that already holds the one reference.
            EXPECT_EQ(object->getRefCount(), 1) << entry.name;
            ++made;
        } else {
            // The text is matched as a regular expression, so the dot between module and class
            // name is escaped; unescaped it would match any character.
            std::string message = "Illegal state: pindra_protocol\\." + std::string(entry.name) +
                                  " does not have a default constructor";
            EXPECT_DEATH(definition->newInstance(), message) << entry.name;
        }
    }
    // Ties the number of marked rows to the test's name, so another default-constructible class
    // needs a change here as well.
    EXPECT_EQ(made, 5);
}

struct WireCase {
    char const* what;
    // A plain function pointer, filled by lambdas without captures. The message is therefore built
    // when the test calls it, after the model has been asked for, and not while the static table
    // is initialised.
    SmartPtr<ModelObject> (*make)();
    // The expected bytes as two-digit upper-case hex separated by spaces, the form that spacedHex
    // produces.
    char const* bytes;
};

// A message is its class id followed by its fields, with integers as four bytes, high byte first.
// The double change reads 0x52 = 82 for the class, 5 for the object, 0x0C = 12 for the property,
// then the eight IEEE 754 bytes of 1.0. A string is its length and then its characters: "ab" gives
// 00 00 00 02 61 62, and an empty one only four zero bytes. The managed object id is not among the
// fields.
WireCase const WIRE_CASES[] = {
    {"empty login request",
     [] { return SmartPtr<ModelObject>(LoginRequest::create(String(), String(), String())); },
     "00 00 00 4F 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"user removed event", [] { return SmartPtr<ModelObject>(UserRemovedEvent::create(7)); },
     "00 00 00 50 00 00 00 07"},
    {"double value change", [] { return SmartPtr<ModelObject>(DoubleValueChangeRequest::create(5, 12, 1.0)); },
     "00 00 00 52 00 00 00 05 00 00 00 0C 3F F0 00 00 00 00 00 00"},
    {"login request with texts", [] { return SmartPtr<ModelObject>(LoginRequest::create(String("ab"), String(), String("c"))); },
     "00 00 00 4F 00 00 00 02 61 62 00 00 00 00 00 00 00 01 63"},
};

// Fixes the exact bytes first and the way back second. A round trip alone would not notice a
// format change made to writer and reader together.
TEST(ProtocolModuleTest, MessagesHaveTheirWireBytesAndReadBackAsTheSameMessage) {
    ProtocolModel::getInstance();
    for (WireCase const& c : WIRE_CASES) {
        SCOPED_TRACE(c.what);
        SmartPtr<ModelObject> message = c.make();
        std::vector<unsigned char> bytes = encode(message.get());
        EXPECT_EQ(spacedHex(bytes), c.bytes);
        SmartPtr<ModelObject> read = decode(bytes);
        ASSERT_NE(read.get(), nullptr);
        // Pointer equality: the decoder must find the same registered class from the id in the
        // first four bytes.
        EXPECT_EQ(read->getDefinition(), message->getDefinition());
        // Encoding the decoded message again shows that no field was lost, whatever its class,
        // without naming the fields.
        EXPECT_EQ(spacedHex(encode(read.get())), c.bytes);
    }
    // Reads the fields one by one for a single class, to show that each value arrives in its own
    // place: 5 and 12 have the same type and could otherwise be swapped.
    SmartPtr<ModelObject> read = decode(encode(DoubleValueChangeRequest::create(5, 12, 1.0).get()));
    auto* change = dynamic_cast<DoubleValueChangeRequest*>(read.get());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->getObjectId(), 5);
    EXPECT_EQ(change->getPropertyId(), 12);
    EXPECT_EQ(change->getValue(), 1.0);
}

// Covers the two ways of carrying a nested user: as entries of a list in the reply and as the
// single owned target of the event.
TEST(ProtocolModuleTest, ALoginReplyWithUsersAndAnAddedUserEventRoundTrip) {
    ProtocolModel::getInstance();
    SmartPtr<LoginSucceededResponse> reply =
        LoginSucceededResponse::create({1, 2}, String("me"), 3, 4, String("sem"));
    SmartPtr<UserInfo> first = UserInfo::create(String("x"), 8);
    SmartPtr<UserInfo> second = UserInfo::create(String("y"), 9);
    reply->addUser(first.get());
    reply->addUser(second.get());
    std::vector<unsigned char> bytes = encode(reply.get());
    SmartPtr<ModelObject> read = decode(bytes);
    auto* copy = dynamic_cast<LoginSucceededResponse*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDocumentData(), (std::vector<unsigned char>{1, 2}));
    EXPECT_EQ(text(copy->getActualUserName()), "me");
    EXPECT_EQ(copy->getUserId(), 3);
    EXPECT_EQ(copy->getClientIdBitCount(), 4);
    EXPECT_EQ(text(copy->getRequestQueueCapacitySemaphoreName()), "sem");
    ASSERT_EQ(copy->getUserCount(), 2u);
    EXPECT_EQ(text(copy->getUserAt(1)->getUserName()), "y");
    EXPECT_EQ(copy->getUserAt(1)->getUserId(), 9);
    // An index equal to the count gives null instead of failing.
    EXPECT_EQ(copy->getUserAt(2), nullptr);
    EXPECT_EQ(spacedHex(encode(copy)), spacedHex(bytes));

    // The same user object that is already in the reply's list can become the event's target,
    // because the list does not claim its entries as children.
    SmartPtr<UserAddedEvent> event = UserAddedEvent::create(first.get());
    // The event, unlike the list, becomes the parent of its target.
    EXPECT_EQ(first->getParent(), event.get());
    EXPECT_EQ(event->getUserInfo(), first.get());
    SmartPtr<ModelObject> readEvent = decode(encode(event.get()));
    auto* eventCopy = dynamic_cast<UserAddedEvent*>(readEvent.get());
    ASSERT_NE(eventCopy, nullptr);
    ASSERT_NE(eventCopy->getUserInfo(), nullptr);
    // The parent link is not merely a matter of create: after decoding, the new user points to the
    // new event.
    EXPECT_EQ(eventCopy->getUserInfo()->getParent(), eventCopy);
    EXPECT_EQ(text(eventCopy->getUserInfo()->getUserName()), "x");
}

// The parent pointer must be cleared in both situations in which an owner lets go: when it takes
// another target and when it is destroyed. Otherwise a user that outlives the event would point to
// freed memory.
TEST(ProtocolModuleTest, AnOwnedTargetNeverKeepsAParentPointerIntoAnObjectThatLetItGo) {
    ProtocolModel::getInstance();
    SmartPtr<UserInfo> first = UserInfo::create(String("x"), 8);
    SmartPtr<UserInfo> second = UserInfo::create(String("y"), 9);
    SmartPtr<UserAddedEvent> event = UserAddedEvent::create(first.get());
    // Initialises the event a second time, which replaces its target.
    event->initUserAddedEvent(second.get());
    EXPECT_EQ(first->getParentRelationship(), nullptr);
    EXPECT_EQ(second->getParent(), event.get());
    // Only the local smart pointer is left, so the event has also given up its reference to the
    // old target.
    EXPECT_EQ(first->getRefCount(), 1);
    // Drops the only smart pointer to the event while the local one keeps the second user alive.
    event = nullptr;
    EXPECT_EQ(second->getParentRelationship(), nullptr);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(second->getRefCount(), 1);
}

TEST(ProtocolModuleTest, ANarrowValueOutsideItsRangeIsRefusedWhenRead) {
    ProtocolModel::getInstance();
    // "byte_protocol_value" (41) carries its value as int32; 200 does not fit into -128..127.
    std::vector<unsigned char> bytes = {0, 0, 0, 41, 0, 0, 0, 200};
    // The refusal comes while reading, so no object with an unrepresentable value reaches the
    // caller.
    EXPECT_THROW(decode(bytes), pindra::core::ValueOutOfRangeException);
    // 0xFFFFFF80 is -128 in two's complement, the lowest value that must still be accepted.
    std::vector<unsigned char> inRange = {0, 0, 0, 41, 0xFF, 0xFF, 0xFF, 0x80};
    SmartPtr<ModelObject> value = decode(inRange);
    // Inherited members come first, so the last one is the class's own value. The static cast
    // relies on this member being an int32 attribute, although the class stands for a byte.
    auto const* definition = static_cast<pindra::core::Int32AttributeDefinition const*>(
        value->getDefinition()->getMemberDefinitions().back().get());
    EXPECT_EQ(definition->getInt32Value(value.get()), -128);
}

// Counts the clearing hook of the "users" list.
class CountingReply : public LoginSucceededResponse {
public:
    int clearHooks = 0;
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship* relationship) override {
        ++clearHooks;
        // Passes the call on, so the list is cleared just as it would be without the counting.
        LoginSucceededResponse::aboutToRemoveAllItems(relationship);
    }
};

// Follows one list through its whole life, first with the typed functions and then through the
// relationship definition. Each step depends on the contents left by the one before, so a change
// in the middle shifts the later indexes.
TEST(ProtocolModuleTest, TheGeneratedListOperationsKeepOrderReferencesAndHooks) {
    ProtocolModel::getInstance();
    // The subclass is made with new, not with a create function, so afterAllocation has to be
    // called by hand, as in the allocation test.
    SmartPtr<CountingReply> reply(new CountingReply);
    reply->afterAllocation();
    SmartPtr<UserInfo> a = UserInfo::create(String("a"), 1);
    SmartPtr<UserInfo> b = UserInfo::create(String("b"), 2);
    SmartPtr<UserInfo> c = UserInfo::create(String("c"), 3);

    // The list is empty and the answer for an absent user is still 0, not a negative number, so an
    // index alone does not prove that a user is in the list.
    EXPECT_EQ(reply->getUserIndex(a.get()), 0u);
    reply->clearUsers();
    // Clearing an empty list does not run the hook.
    EXPECT_EQ(reply->clearHooks, 0);

    reply->addUser(a.get());
    reply->addUser(b.get());
    // The index inserts before the entry now at that place. The list goes from a, b to c, a, b,
    // and the next line adds a second time to give c, a, b, a: duplicates are allowed.
    reply->addUser(c.get(), 0);
    reply->addUser(a.get());
    ASSERT_EQ(reply->getUserCount(), 4u);
    EXPECT_EQ(reply->getUserAt(0), c.get());
    EXPECT_EQ(reply->getUserAt(1), a.get());
    EXPECT_EQ(reply->getUserAt(2), b.get());
    // With a at 1 and 3, the first position is reported.
    EXPECT_EQ(reply->getUserIndex(a.get()), 1u);
    // One reference from the local smart pointer and one for each of the two entries.
    EXPECT_EQ(a->getRefCount(), 3);
    // Shared entries: the list does not become their parent.
    EXPECT_EQ(a->getParent(), nullptr);

    // Removes the first occurrence only, which turns c, a, b, a into c, b, a.
    reply->removeUser(a.get());
    EXPECT_EQ(reply->getUserCount(), 3u);
    EXPECT_EQ(reply->getUserAt(1), b.get());
    EXPECT_EQ(reply->getUserAt(2), a.get());
    SmartPtr<UserInfo> stranger = UserInfo::create(String("s"), 4);
    // Removing a user that is not in the list changes nothing.
    reply->removeUser(stranger.get());
    EXPECT_EQ(reply->getUserCount(), 3u);

    // The generic path through the relationship definition edits the same list.
    auto* users = LoginSucceededResponseClass::getInstance()->getUsersRelationshipDefinition();
    // Index 3 equals the current count, so the item goes to the end and the list becomes c, b, a,
    // s.
    users->doAddItem(reply.get(), stranger.get(), 3);
    EXPECT_EQ(reply->getUserAt(3), stranger.get());
    EXPECT_EQ(users->getCount(reply.get()), 4u);
    EXPECT_EQ(users->indexOf(reply.get(), stranger.get()), 3);
    // Takes both the item and its index; with c gone from 0 the list is b, a, s.
    users->doRemoveItem(reply.get(), c.get(), 0, true);
    EXPECT_EQ(reply->getUserAt(0), b.get());

    // Clearing through the definition also runs the object's hook, once for the whole list and not
    // once per entry.
    users->doRemoveAllItems(reply.get());
    EXPECT_EQ(reply->clearHooks, 1);
    EXPECT_EQ(reply->getUserCount(), 0u);
    // Back to the local reference alone, so the list has released each entry it held, including
    // the one added through the definition.
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(stranger->getRefCount(), 1);
}

TEST(ProtocolModuleTest, TheRegistryMatchesTheCommittedListing) {
    ProtocolModel::getInstance();
    // The directory macro must expand to a string literal, because the compiler joins it with the
    // file name that follows.
    std::ifstream file(PINDRA_PROTOCOL_TEST_DIR "/pindra_protocol.registry.txt");
    // Stops here when the file cannot be opened, so a wrong path is not reported as a difference
    // in content.
    ASSERT_TRUE(file.good());
    std::stringstream expected;
    expected << file.rdbuf();
    // Compares the complete text, so any difference in the listing, even in white space, fails the
    // test. An intended change to the registry needs the committed file updated along with it.
    EXPECT_EQ(protocoltest::registryListing(PindraProtocolModule::getInstance(), protocoltest::RegistryForm::Protocol), expected.str());
}

} // namespace
