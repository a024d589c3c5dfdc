#include "base/core/Assert.h"
#include "pindra/io/SerializationException.h"
#include "pindra/json_io/JSONSerializationFormat.h"
#include "src/main/model-cpp/requests/DeleteItemChangeRequest.h"
#include "src/main/model-cpp/requests/InsertItemFromDataChangeRequest.h"
#include "src/main/model-cpp/requests/InsertItemFromJSONDataChangeRequest.h"
#include "src/main/model-cpp/requests/InsertItemWithIdChangeRequest.h"
#include "src/main/model-cpp/requests/ReleaseItemForMoveChangeRequest.h"
#include "src/main/model-cpp/requests/RemoveAllItemsChangeRequest.h"
#include "src/main/model-cpp/requests/RemoveItemChangeRequest.h"
#include "src/main/model-cpp/requests/SetPointerValueFromDataChangeRequest.h"
#include "src/main/model-cpp/requests/SetPointerValueFromJSONDataChangeRequest.h"
#include "src/main/model-cpp/requests/SetPointerValueToNullChangeRequest.h"
#include "src/main/model-cpp/requests/SetPointerValueToObjectChangeRequest.h"
#include "src/main/model-cpp/requests/SyncSetPointerValueToNullChangeRequest.h"
#include "src/main/model-cpp/requests/SyncSetPointerValueToObjectChangeRequest.h"
#include "src/main/model-cpp/requests/test/RelationshipRequestFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using pindra::protocol::Request;
using testmodel::Node;
using testmodel::NodeBase;
using testmodel::SlotBase;

namespace pp = pindra::protocol;

namespace {

// Member ids of the replica's classes.
constexpr int32_t CLIP = 4885;       // slot: movable owned one-to-one of nodes
constexpr int32_t SHELF = 4886;      // slot: owned list of nodes
constexpr int32_t CHILDREN = 4873;   // node: owned list of nodes
constexpr int32_t LINK = 4874;       // node: weak one-to-one
constexpr int32_t ATTACHMENT = 4875; // node: owned one-to-one, not movable

// Object ids of the replica: slot 5 holds shelf [a 10 (child a1 11), b 12] and clip c 13.
constexpr int32_t ROOT = 5, A = 10, A1 = 11, B = 12, C = 13;

std::string json(char const* label) {
    return std::string("{ class : \"test_objects.node(1021)\", data : { \"label(4870)\" : \"") + label + "\" } }";
}

class RelationshipRequestTest : public requesttest::ReplicaRequestTest {
protected:
    void SetUp() override {
        ReplicaRequestTest::SetUp();
        root = static_cast<SlotBase*>(testmodel::SlotClass::getInstance()->allocate());
        root->initId(ROOT);
        a = node("a", A);
        a1 = node("a1", A1);
        b = node("b", B);
        c = node("c", C);
        a->addChild(a1.get(), 0);
        root->addShelfItem(a.get(), 0);
        root->addShelfItem(b.get(), 1);
        root->setClip(c.get());
        install(root.get());
    }

    void releaseReplica() override {
        root = nullptr;
        a = a1 = b = c = nullptr;
    }

    static SmartPtr<Node> node(char const* label, int32_t id) {
        SmartPtr<Node> made = makeNode(label);
        made->initId(id);
        return made;
    }

    // Bytes of a new node as the application sends them: with its object id.
    std::vector<unsigned char> nodeBytes(char const* label, int32_t id) const {
        return encode(node(label, id).get(), pindra::core::WriteOptions::ALL_PROPERTIES);
    }

    std::string label(int32_t id) const {
        ModelObject* object = client->getObjectWithId(id);
        return object ? Node::labelOf(object) : "-";
    }

    // The replica in one line: the shelf, the clip, a's children, the parents and which ids are known.
    std::string snapshot() const {
        std::string text = "shelf";
        for (uint64_t i = 0; i < root->getShelfCount(); ++i)
            text += " " + Node::labelOf(root->getShelfItemAt(i));
        text += " | clip " + (root->getClip() ? Node::labelOf(root->getClip()) : std::string("-"));
        text += " | a:";
        for (uint64_t i = 0; i < a->getChildCount(); ++i)
            text += " " + Node::labelOf(a->getChildAt(i));
        text += " | parents";
        for (NodeBase const* n : {a.get(), a1.get(), b.get(), c.get()})
            text += " " + (n->getParent() ? std::string(n->getParent() == root.get() ? "root" : "node") : "-");
        text += " | ids";
        for (int32_t id : {A, A1, B, C})
            text += " " + label(id);
        return text;
    }

    SmartPtr<SlotBase> root;
    SmartPtr<Node> a, a1, b, c;
};

std::string const INITIAL = "shelf a b | clip c | a: a1 | parents root node root root | ids a a1 b c";

TEST_F(RelationshipRequestTest, WireFormIsTheClassIdAndTheMembersInOrder) {
    struct Case {
        SmartPtr<Request> request;
        bool synchronous;
        char const* bytes;
    };
    std::vector<Case> const cases = {
        {pp::InsertItemWithIdChangeRequest::create(5, SHELF, 1, 9), false,
         "00 00 00 26 00 00 00 05 00 00 13 16 00 00 00 01 00 00 00 09"},
        {pp::InsertItemFromDataChangeRequest::create(5, SHELF, 0, {0xAB, 0xCD}), false,
         "00 00 00 32 00 00 00 05 00 00 13 16 00 00 00 00 00 00 00 02 AB CD"},
        {pp::InsertItemFromJSONDataChangeRequest::create(5, SHELF, 2, String("{}")), false,
         "00 00 00 54 00 00 00 05 00 00 13 16 00 00 00 02 00 00 00 02 7B 7D"},
        {pp::RemoveItemChangeRequest::create(5, SHELF, 1), false, "00 00 00 1D 00 00 00 05 00 00 13 16 00 00 00 01"},
        {pp::DeleteItemChangeRequest::create(5, SHELF, 1), false, "00 00 00 76 00 00 00 05 00 00 13 16 00 00 00 01"},
        {pp::RemoveAllItemsChangeRequest::create(5, SHELF), false, "00 00 00 6D 00 00 00 05 00 00 13 16"},
        {pp::ReleaseItemForMoveChangeRequest::create(5, CLIP), false, "00 00 00 77 00 00 00 05 00 00 13 15"},
        {pp::SetPointerValueToObjectChangeRequest::create(5, CLIP, 7), false,
         "00 00 00 57 00 00 00 05 00 00 13 15 00 00 00 07"},
        {pp::SyncSetPointerValueToObjectChangeRequest::create(5, CLIP, 7), true,
         "00 00 00 3B 00 00 00 05 00 00 13 15 00 00 00 07"},
        {pp::SetPointerValueToNullChangeRequest::create(5, CLIP), false, "00 00 00 33 00 00 00 05 00 00 13 15"},
        {pp::SyncSetPointerValueToNullChangeRequest::create(5, CLIP), true, "00 00 00 55 00 00 00 05 00 00 13 15"},
        {pp::SetPointerValueFromDataChangeRequest::create(5, CLIP, {0x01}), false,
         "00 00 00 3E 00 00 00 05 00 00 13 15 00 00 00 01 01"},
        // A text beyond ASCII travels as UTF-16 with bit 31 of the count set.
        {pp::SetPointerValueFromJSONDataChangeRequest::create(5, CLIP, String("\xC3\xBC")), false,
         "00 00 00 6A 00 00 00 05 00 00 13 15 80 00 00 01 00 FC"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.request->getDefinition()->getName().getStdString());
        EXPECT_EQ(hex(protocoltest::encode(c.request.get())), c.bytes);
        EXPECT_EQ(c.request->isSynchronous(), c.synchronous);
        SmartPtr<ModelObject> read = protocoltest::decode(protocoltest::encode(c.request.get()));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getDefinition(), c.request->getDefinition());
        EXPECT_EQ(hex(protocoltest::encode(read.get())), c.bytes);
    }
}

TEST_F(RelationshipRequestTest, RemovedItemKeepsItsIdsAndInsertWithIdPutsItBack) {
    EXPECT_EQ(apply(pp::RemoveItemChangeRequest::create(ROOT, SHELF, 0).get()), "");
    EXPECT_EQ(snapshot(), "shelf b | clip c | a: a1 | parents - node root root | ids a a1 b c");

    // At the list's length the item is appended.
    EXPECT_EQ(apply(pp::InsertItemWithIdChangeRequest::create(ROOT, SHELF, 1, A).get()), "");
    EXPECT_EQ(snapshot(), "shelf b a | clip c | a: a1 | parents root node root root | ids a a1 b c");

    // At 0 it goes first.
    EXPECT_EQ(apply(pp::RemoveItemChangeRequest::create(ROOT, SHELF, 1).get()), "");
    EXPECT_EQ(apply(pp::InsertItemWithIdChangeRequest::create(ROOT, SHELF, 0, A).get()), "");
    EXPECT_EQ(snapshot(), INITIAL);
}

TEST_F(RelationshipRequestTest, DeletedItemLosesItsIdsAndCannotBeInsertedByIdAgain) {
    EXPECT_EQ(apply(pp::DeleteItemChangeRequest::create(ROOT, SHELF, 0).get()), "");
    EXPECT_EQ(snapshot(), "shelf b | clip c | a: a1 | parents - node root root | ids - - b c");

    SmartPtr<Request> insert = pp::InsertItemWithIdChangeRequest::create(ROOT, SHELF, 0, A);
    EXPECT_EQ(apply(insert.get()),
              unsupported("No object with id 10 found to insert into 1-many relationship", insert.get()));
    EXPECT_EQ(snapshot(), "shelf b | clip c | a: a1 | parents - node root root | ids - - b c");
}

TEST_F(RelationshipRequestTest, InsertsNewObjectsFromCompactBinaryAndFromJSON) {
    EXPECT_EQ(apply(pp::InsertItemFromDataChangeRequest::create(ROOT, SHELF, 1, nodeBytes("d", 20)).get()), "");
    EXPECT_EQ(apply(pp::InsertItemFromJSONDataChangeRequest::create(ROOT, SHELF, 3, String(json("j").c_str())).get()),
              "");
    ASSERT_EQ(root->getShelfCount(), 4u);
    EXPECT_EQ(Node::labelOf(root->getShelfItemAt(1)), "d");
    EXPECT_EQ(Node::labelOf(root->getShelfItemAt(3)), "j");
    EXPECT_EQ(root->getShelfItemAt(1)->getParent(), root.get());
    // The new object's id comes with its data and joins the replica's ids.
    EXPECT_EQ(label(20), "d");
}

TEST_F(RelationshipRequestTest, UnreadableObjectDataIsReportedWithTheReadersReasonAndDropped) {
    std::string const unknownClass = "{ class : \"test_objects.nosuch\", data : { } }";
    std::string reason;
    try {
        SmartPtr<base::core::InputStream> stream(new base::core::StringInputStream(String(unknownClass.c_str())));
        SmartPtr<pindra::io::ObjectInput> input(
            pindra::json_io::JSONSerializationFormat::getUTF8Format()->createObjectInput(stream.get()));
        model->readObject(input.get(), client->getReadOptions());
        FAIL() << "the reader took an unknown class";
    } catch (pindra::io::SerializationException const& e) {
        reason = e.getMessage().getStdString();
    }
    SmartPtr<Request> request =
        pp::InsertItemFromJSONDataChangeRequest::create(ROOT, SHELF, 0, String(unknownClass.c_str()));
    EXPECT_EQ(apply(request.get()),
              unsupported("Could not deserialize object from data sent by server: " + reason, request.get()));
    EXPECT_EQ(snapshot(), INITIAL);

    std::vector<unsigned char> cut = nodeBytes("d", 20);
    cut.resize(cut.size() - 3);
    struct Case {
        char const* name;
        SmartPtr<Request> request;
    };
    std::vector<Case> const cases = {
        {"cut-off bytes", pp::InsertItemFromDataChangeRequest::create(ROOT, SHELF, 0, cut)},
        {"unknown class id", pp::InsertItemFromDataChangeRequest::create(ROOT, SHELF, 0, {0x00, 0x00, 0x7F, 0x7F})},
        {"no bytes", pp::SetPointerValueFromDataChangeRequest::create(ROOT, CLIP, {})},
        {"not JSON", pp::SetPointerValueFromJSONDataChangeRequest::create(ROOT, CLIP, String("{ class : "))},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const report = apply(c.request.get());
        EXPECT_EQ(report.rfind("Unsupported operation: Could not deserialize object from data sent by server: ", 0), 0u)
            << report;
        EXPECT_EQ(snapshot(), INITIAL);
    }
}

TEST_F(RelationshipRequestTest, PointerRequestsSetTheRelationshipThroughTheOwnersSetter) {
    // b leaves the shelf (detached, ids kept) and becomes the clip; the old clip c is deleted.
    EXPECT_EQ(apply(pp::RemoveItemChangeRequest::create(ROOT, SHELF, 1).get()), "");
    EXPECT_EQ(apply(pp::SetPointerValueToObjectChangeRequest::create(ROOT, CLIP, B).get()), "");
    EXPECT_EQ(snapshot(), "shelf a | clip b | a: a1 | parents root node root - | ids a a1 b -");

    // Setting the object it holds changes nothing.
    EXPECT_EQ(apply(pp::SyncSetPointerValueToObjectChangeRequest::create(ROOT, CLIP, B).get()), "");
    EXPECT_EQ(snapshot(), "shelf a | clip b | a: a1 | parents root node root - | ids a a1 b -");

    EXPECT_EQ(apply(pp::SetPointerValueToNullChangeRequest::create(ROOT, CLIP).get()), "");
    EXPECT_EQ(snapshot(), "shelf a | clip - | a: a1 | parents root node - - | ids a a1 - -");
    EXPECT_EQ(apply(pp::SyncSetPointerValueToNullChangeRequest::create(ROOT, CLIP).get()), "");
    EXPECT_EQ(snapshot(), "shelf a | clip - | a: a1 | parents root node - - | ids a a1 - -");

    EXPECT_EQ(apply(pp::SetPointerValueFromDataChangeRequest::create(ROOT, CLIP, nodeBytes("d", 21)).get()), "");
    EXPECT_EQ(Node::labelOf(root->getClip()), "d");
    EXPECT_EQ(root->getClip()->getParent(), root.get());
    EXPECT_EQ(label(21), "d");
    EXPECT_EQ(apply(pp::SetPointerValueFromJSONDataChangeRequest::create(ROOT, CLIP, String(json("j").c_str())).get()),
              "");
    EXPECT_EQ(Node::labelOf(root->getClip()), "j");
    EXPECT_EQ(label(21), "-");

    // A new object may bring the ids of the one it replaces.
    EXPECT_EQ(apply(pp::SetPointerValueFromDataChangeRequest::create(ROOT, CLIP, nodeBytes("e", 22)).get()), "");
    EXPECT_EQ(apply(pp::SetPointerValueFromDataChangeRequest::create(ROOT, CLIP, nodeBytes("f", 22)).get()), "");
    EXPECT_EQ(label(22), "f");
}

TEST_F(RelationshipRequestTest, ReleaseForMoveDetachesWithoutDeletingAndAnEmptyOneChangesNothing) {
    EXPECT_EQ(apply(pp::ReleaseItemForMoveChangeRequest::create(ROOT, CLIP).get()), "");
    EXPECT_EQ(snapshot(), "shelf a b | clip - | a: a1 | parents root node root - | ids a a1 b c");
    EXPECT_EQ(apply(pp::ReleaseItemForMoveChangeRequest::create(ROOT, CLIP).get()), "");
    EXPECT_EQ(snapshot(), "shelf a b | clip - | a: a1 | parents root node root - | ids a a1 b c");

    // The move's other half: the released object goes in elsewhere by its id.
    EXPECT_EQ(apply(pp::InsertItemWithIdChangeRequest::create(ROOT, SHELF, 2, C).get()), "");
    EXPECT_EQ(snapshot(), "shelf a b c | clip - | a: a1 | parents root node root root | ids a a1 b c");
}

TEST_F(RelationshipRequestTest, RemoveAllEmptiesTheListAndDropsTheIdsAndAnEmptyListStaysEmpty) {
    EXPECT_EQ(apply(pp::RemoveAllItemsChangeRequest::create(ROOT, SHELF).get()), "");
    EXPECT_EQ(snapshot(), "shelf | clip c | a: a1 | parents - node - root | ids - - - c");
    EXPECT_EQ(apply(pp::RemoveAllItemsChangeRequest::create(ROOT, SHELF).get()), "");
    EXPECT_EQ(snapshot(), "shelf | clip c | a: a1 | parents - node - root | ids - - - c");
}

TEST_F(RelationshipRequestTest, RequestsThatDoNotFitTheReplicaAreReportedAndDropped) {
    SmartPtr<ModelObject> const exampleItem(testmodel::ExampleItemClass::getInstance()->allocate());
    std::vector<unsigned char> const item = encode(exampleItem.get(), pindra::core::WriteOptions::ALL_PROPERTIES);
    struct Case {
        SmartPtr<Request> request;
        char const* reason;
    };
    std::vector<Case> const cases = {
        {pp::InsertItemWithIdChangeRequest::create(ROOT, SHELF, -1, C),
         "Insert index -1 is out of range for relationship shelf with 2 items"},
        {pp::InsertItemFromJSONDataChangeRequest::create(ROOT, SHELF, 3, String(json("j").c_str())),
         "Insert index 3 is out of range for relationship shelf with 2 items"},
        {pp::RemoveItemChangeRequest::create(ROOT, SHELF, 2), "No item at index 2 of relationship shelf with 2 items"},
        {pp::DeleteItemChangeRequest::create(ROOT, SHELF, -1),
         "No item at index -1 of relationship shelf with 2 items"},
        {pp::RemoveItemChangeRequest::create(A1, CHILDREN, 0),
         "No item at index 0 of relationship children with 0 items"},
        {pp::InsertItemWithIdChangeRequest::create(ROOT, CLIP, 0, C),
         "Member with id 4885 of an object of type test_objects.slot is not a one-to-many relationship"},
        {pp::RemoveAllItemsChangeRequest::create(ROOT, 999),
         "No member with id 999 exists on the client for an object of type test_objects.slot"},
        {pp::InsertItemWithIdChangeRequest::create(ROOT, SHELF, 0, 999),
         "No object with id 999 found to insert into 1-many relationship"},
        {pp::InsertItemWithIdChangeRequest::create(A1, CHILDREN, 0, ROOT),
         "An object of type test_objects.slot cannot be held by relationship children of test_objects.node objects"},
        {pp::InsertItemFromDataChangeRequest::create(ROOT, SHELF, 0, item),
         "An object of type test_objects.example_item cannot be held by relationship shelf of test_objects.node "
         "objects"},
        {pp::InsertItemWithIdChangeRequest::create(ROOT, SHELF, 0, B),
         "Object with id 12 is part of the tree and cannot be added to relationship shelf"},
        {pp::InsertItemWithIdChangeRequest::create(A1, CHILDREN, 0, A),
         "Object with id 10 is part of the tree and cannot be added to relationship children"},
        {pp::SetPointerValueToObjectChangeRequest::create(ROOT, SHELF, C),
         "Member with id 4886 of an object of type test_objects.slot is not a one-to-one relationship"},
        {pp::SyncSetPointerValueToObjectChangeRequest::create(ROOT, CLIP, 999), "Object with id 999 not found"},
        {pp::SetPointerValueToObjectChangeRequest::create(ROOT, CLIP, B),
         "Object with id 12 is part of the tree and cannot be added to relationship clip"},
        {pp::SetPointerValueToObjectChangeRequest::create(A, ATTACHMENT, ROOT),
         "An object of type test_objects.slot cannot be held by relationship attachment of test_objects.node objects"},
        {pp::SetPointerValueFromDataChangeRequest::create(A, LINK, nodeBytes("d", 20)),
         "A new object cannot be held by the weak relationship link"},
        {pp::InsertItemFromDataChangeRequest::create(ROOT, SHELF, 0, nodeBytes("d", B)),
         "The new object holds the id 12, which the replica uses already"},
        {pp::SetPointerValueFromJSONDataChangeRequest::create(
             ROOT, CLIP,
             String("{ class : \"test_objects.node(1021)\", data : { \"children(4873)\" : [ { class : "
                    "\"test_objects.node(1021)\", data : { \"managed_object_ID(14)\" : 11 } } ] } }")),
         "The new object holds the id 11, which the replica uses already"},
        {pp::ReleaseItemForMoveChangeRequest::create(ROOT, SHELF),
         "Member with id 4886 of an object of type test_objects.slot is not a movable one-to-one relationship"},
        {pp::ReleaseItemForMoveChangeRequest::create(A, ATTACHMENT),
         "Member with id 4875 of an object of type test_objects.node is not a movable one-to-one relationship"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(apply(c.request.get()), unsupported(c.reason, c.request.get()));
        EXPECT_EQ(snapshot(), INITIAL);
    }
}

TEST_F(RelationshipRequestTest, AnObjectCannotBeInsertedBelowItself) {
    // a is detached, so it has no parent, but a1 below it is the owner of the list.
    EXPECT_EQ(apply(pp::RemoveItemChangeRequest::create(ROOT, SHELF, 0).get()), "");
    SmartPtr<Request> request = pp::InsertItemWithIdChangeRequest::create(A1, CHILDREN, 0, A);
    EXPECT_EQ(apply(request.get()),
              unsupported("Object with id 10 holds the owner of relationship children and cannot be added to it",
                          request.get()));
    EXPECT_EQ(snapshot(), "shelf b | clip c | a: a1 | parents - node root root | ids a a1 b c");
}

TEST_F(RelationshipRequestTest, WithAssertionsOffARefusedRequestIsDroppedSilently) {
    base::core::ARE_ASSERTIONS_ENABLED = false;
    std::string const report = apply(pp::RemoveItemChangeRequest::create(ROOT, SHELF, 7).get());
    base::core::ARE_ASSERTIONS_ENABLED = true;
    EXPECT_EQ(report, "");
    EXPECT_EQ(snapshot(), INITIAL);
}

} // namespace
