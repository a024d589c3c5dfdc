// What the generated storage does with changes: those from the application run the hooks, the
// engine's own go to the connection's reduction buffer. Every case runs on a fresh replica of one
// widget, on the object-manager thread of a client that has no socket, and then looks at three things:
// the hooks and notifications the hand-written class saw, what the reduction buffer would send, and
// the object's values.
#include "base/core/BoxedValues.h"
#include "base/core/Value.h"
#include "model-gen/mavro_core_enums/DeviceType.h"
#include "model-gen/model_gen_test/GadgetClass.h"
#include "model-gen/model_gen_test/PartBase.h"
#include "model-gen/model_gen_test/PartClass.h"
#include "model-gen/model_gen_test/Tone.h"
#include "model-gen/model_gen_test/WidgetClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/hand/gentest/Gadget.h"
#include "pindra/client/ClientUser.h"
#include "pindra/client/test/ReplicaClient.h"
#include "pindra/core/ObjectManager.h"
#include "pindra/core/ObjectManagerAction.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/ProtocolReductionBuffer.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using mvr::model_gen_test::Gadget;
using mvr::model_gen_test::GadgetClass;
using mvr::model_gen_test::PartBase;
using mvr::model_gen_test::PartClass;
using mvr::model_gen_test::Tone;
using mvr::model_gen_test::WidgetClass;
using modeltest::text;
using pindra::core::ModelObject;

// Nothing is ever read or written: the cases look at the reduction buffer before anything is sent.
class ReplicaClient : public clienttest::ReplicaClient {
public:
    using clienttest::ReplicaClient::ReplicaClient;

    void install(ModelObject* root) { installReplica(root, new pindra::client::ClientUser(String("engine"), 3, this)); }
};

// An object of the class as the reader leaves it: allocated, completed, every property at its default.
SmartPtr<ModelObject> makeObject(pindra::core::ClassDefinition* definition) {
    SmartPtr<ModelObject> object(definition->allocate());
    object->afterAllocation();
    // The defaults are put in without leaving a trace in the gadget's recorded calls: cases that
    // expect no hooks compare that record with an empty list.
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return object;
}

SmartPtr<PartBase> makePart() {
    SmartPtr<ModelObject> part = makeObject(PartClass::getInstance());
    // The local pointer keeps the object alive until the returned one holds its own reference. The
    // cast is unchecked and relies on PartClass allocating a PartBase.
    return SmartPtr<PartBase>(static_cast<PartBase*>(part.get()));
}

// A request as "<class> <member>=<value> ...", with the members that say what changed.
void describe(ModelObject* request, std::vector<std::string>& out) {
    // No request adds no line, so a buffer with nothing to send compares equal to an empty
    // expectation.
    if (!request)
        return;
    // A composite is flattened in order, at any depth, so the lines show which requests go out and
    // in what order, but not how they were grouped.
    if (auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(request)) {
        for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
            describe(composite->getRequestAt(i), out);
        return;
    }
    std::string line = text(request->getDefinition()->getName());
    for (pindra::core::AttributeDefinition* attribute : request->getDefinition()->getAttributeDefinitions()) {
        std::string name = text(attribute->getName());
        // Attributes with other names are skipped. An expected line therefore proves nothing about
        // them: the request for a new partner shows its property id but not the target.
        if (name != "property_id" && name != "value" && name != "enum_value_id" && name != "operation_id")
            continue;
        // The smart pointer holds what getValue() returns until its text has been made. A null
        // value is printed as "null", so it can be told from an attribute that was skipped.
        SmartPtr<base::core::Object> value(attribute->getValue(request));
        line += " " + name + "=" + (value ? text(value->asString()) : std::string("null"));
    }
    out.push_back(line);
}

// What a case works on. The gadget is a plain pointer that the running test keeps alive through
// its root object; the parts belong to the replica itself.
struct Replica {
    Gadget* gadget;
    GadgetClass* definition;
    // These references keep a part alive after the gadget has let it go, which the cases need when
    // they ask for its parent once a list or reference has been cleared.
    std::vector<SmartPtr<PartBase>> parts;

    // Makes parts on demand up to index i and returns the same part for the same index afterwards.
    // The plain pointer stays good when the vector grows, because only the smart pointers move,
    // not the parts.
    PartBase* part(size_t i) {
        while (parts.size() <= i)
            parts.push_back(makePart());
        return parts[i].get();
    }
};

// One string for all the values, so a case also fails when a member it did not touch has changed.
// References show only whether they are set and lists only their counts; a case that cares which
// object is there has to say so in its extra text.
std::string state(Gadget const* g) {
    return "level=" + std::to_string(g->getLevel()) + " strict=" + std::to_string(g->getStrictCount()) +
           " label=" + text(g->getLabel()) + " tone=" + (g->getTone() ? text(g->getTone()->getName()) : "null") +
           " partner=" + (g->getPartner() ? "set" : "-") + " holder=" + (g->getHolder() ? "set" : "-") +
           " parts=" + std::to_string(g->getPartCount()) + " links=" + std::to_string(g->getLinkCount());
}

// Has to match the text of state() character by character, and the defaults in the widget's
// definition: a changed default breaks each case that expects untouched values.
std::string const DEFAULTS = "level=3 strict=0 label=Gadget tone=bright partner=- holder=- parts=0 links=0";

// Compares the parent relationship by identity with the gadget's two owning ones. A part that is
// only in the partner reference or the links list is expected to give "parent=none".
std::string parentOf(PartBase* part, Gadget* g) {
    pindra::core::Relationship* parent = part->getParentRelationship();
    if (!parent)
        return "parent=none";
    if (parent == g->getPartsRelationship())
        return "parent=parts";
    if (parent == g->getHolderRelationship())
        return "parent=holder";
    return "parent=other";
}

// One row of the table: an action and everything it may leave behind. An empty list or string is
// an expectation too, namely that nothing was called, sent or shown.
struct Case {
    char const* name;
    // Returns what else the case wants to show, or "".
    std::function<std::string(Replica&)> act;
    // Compared whole with the gadget's recorded calls, so a missing, additional or reordered call
    // fails the case.
    std::vector<std::string> hooks;
    // The lines describe() makes from the reduction buffer after the action, in the order the
    // buffer gives them.
    std::vector<std::string> sent;
    std::string values;
    std::string extra;
};

// Wraps each plain pointer in a counted one. A box made with new is freed with the vector, a part
// survives through the replica's own reference, and nullptr becomes an empty pointer that stands
// for a null argument.
std::vector<SmartPtr<base::core::Object>> boxes(std::vector<base::core::Object*> objects) {
    std::vector<SmartPtr<base::core::Object>> result;
    for (base::core::Object* object : objects)
        result.emplace_back(object);
    return result;
}

TEST(ChangeSemanticsTest, ChangesFromBothSidesTakeTheirPaths) {
    pindra::protocol::ProtocolModel::getInstance();
    pindra::core::Model* model = modeltest::registeredModel();
    // Builds the line that describe() prints for a changed int32 member; in the cases below 501 is
    // the level and 503 the strict count.
    auto int32Request = [](int member, int value) {
        return "int32_value_change_request property_id=" + std::to_string(member) + " value=" + std::to_string(value);
    };
    Case const cases[] = {
        {"an incoming value equal to the field runs the hook and changes nothing",
         [](Replica& r) {
             // doSetValue() is the incoming path. The level is 3 already, yet the hook is still
             // called; what must not happen is a request going back.
             r.definition->getLevelAttributeDefinition()->doSetValue(r.gadget, 3);
             r.definition->getLabelAttributeDefinition()->doSetValue(r.gadget, String("Gadget"));
             r.definition->getToneAttributeDefinition()->doSetValue(r.gadget, Tone::BRIGHT);
             return "";
         },
         {"doSetLevel 3", "doSetLabel Gadget", "doSetTone bright"}, {}, DEFAULTS, ""},
        {"an incoming new value is stored by the hook",
         [](Replica& r) {
             r.definition->getLevelAttributeDefinition()->doSetValue(r.gadget, 7);
             r.definition->getToneAttributeDefinition()->doSetValue(r.gadget, Tone::UNSUPPORTED);
             return "";
         },
         {"doSetLevel 7", "doSetTone unsupported"}, {},
         "level=7 strict=0 label=Gadget tone=unsupported partner=- holder=- parts=0 links=0", ""},
        {"an incoming value of another enumeration reaches no hook",
         [](Replica& r) {
             // Neither a DeviceType nor null is a Tone, so both are turned away before the hook:
             // no call is recorded and the tone stays bright.
             r.definition->getToneAttributeDefinition()->doSetValue(r.gadget, mvr::core_enums::DeviceType::NOTE_TO_NOTE);
             r.definition->getToneAttributeDefinition()->doSetValue(r.gadget, nullptr);
             return "";
         },
         {}, {}, DEFAULTS, ""},
        {"an outgoing reducible change to the current value with nothing pending sends nothing",
         [](Replica& r) {
             // Both values are the defaults, and neither member has a request waiting that the
             // change would have to correct. No hook is expected either, as the plain setters are
             // the outgoing path.
             r.gadget->setLevel(3);
             r.gadget->setLabel(String("Gadget"));
             return "";
         },
         {}, {}, DEFAULTS, ""},
        {"an outgoing change of a member that is not reducible is queued even when it changes nothing",
         [](Replica& r) {
             // 0 is the current value, but this member's changes are not merged or dropped, so a
             // request with value 0 still goes out.
             r.gadget->setStrictCount(0);
             return "";
         },
         {}, {int32Request(503, 0)}, DEFAULTS, ""},
        {"two reducible changes go out as one request with the last value",
         [](Replica& r) {
             // The 6 takes the place of the waiting 5 in the buffer, while the field itself is
             // changed at once.
             r.gadget->setLevel(5);
             r.gadget->setLevel(6);
             return "";
         },
         {}, {int32Request(501, 6)}, "level=6 strict=0 label=Gadget tone=bright partner=- holder=- parts=0 links=0",
         ""},
        {"changes that are not reducible go out one by one, in order",
         [](Replica& r) {
             r.gadget->setStrictCount(1);
             r.gadget->setStrictCount(2);
             return "";
         },
         {}, {int32Request(503, 1), int32Request(503, 2)},
         "level=3 strict=2 label=Gadget tone=bright partner=- holder=- parts=0 links=0", ""},
        {"the generic setter is the outgoing change",
         [](Replica& r) {
             // The smart pointer owns the box during the call, as setValue() is handed only a
             // plain pointer.
             SmartPtr<base::core::Int32> four(new base::core::Int32(4));
             r.definition->getLevelAttributeDefinition()->setValue(r.gadget, four.get());
             r.definition->getToneAttributeDefinition()->setValue(r.gadget, Tone::PLAIN);
             // The tone is set last but its request is expected first: the order here is the
             // buffer's and not that of the calls.
             return "";
         },
         {}, {"enum_value_change_request property_id=505 enum_value_id=0", int32Request(501, 4)},
         "level=4 strict=0 label=Gadget tone=plain partner=- holder=- parts=0 links=0", ""},
        {"an outgoing one-to-one change asks the application and leaves the target",
         [](Replica& r) {
             // The values stay at DEFAULTS, with no partner: unlike setLevel(), this setter only
             // asks and leaves the reference for the incoming change to fill.
             r.gadget->setPartner(r.part(0));
             return "";
         },
         {}, {"set_pointer_value_to_object_change_request property_id=513"}, DEFAULTS, ""},
        {"an incoming one-to-one change to the current target notifies nobody",
         [](Replica& r) {
             // The partner is null from the start, so the hook is called but no
             // aboutToChangeOneToOneRelationship follows it.
             r.definition->getPartnerRelationshipDefinition()->doSetValue(r.gadget, nullptr);
             return "";
         },
         {"doSetPartner null"}, {}, DEFAULTS, ""},
        {"an incoming shared target is announced and stored without becoming a child",
         [](Replica& r) {
             // The announcement ends in false for this shared reference and in true for the owning
             // holder below, and the part gets no parent.
             r.definition->getPartnerRelationshipDefinition()->doSetValue(r.gadget, r.part(0));
             return parentOf(r.part(0), r.gadget);
         },
         {"doSetPartner part", "aboutToChangeOneToOneRelationship partner part false"}, {},
         "level=3 strict=0 label=Gadget tone=bright partner=set holder=- parts=0 links=0", "parent=none"},
        {"an incoming strong target becomes a child, and emptying the relationship detaches it",
         [](Replica& r) {
             auto* holder = r.definition->getHolderRelationshipDefinition();
             holder->doSetValue(r.gadget, r.part(0));
             // The parent has to be read before the next line detaches the part; the returned text
             // shows both moments.
             std::string held = parentOf(r.part(0), r.gadget);
             holder->doSetValue(r.gadget, nullptr);
             return held + " then " + parentOf(r.part(0), r.gadget);
         },
         {"doSetHolder part", "aboutToChangeOneToOneRelationship holder part true", "doSetHolder null",
          "aboutToChangeOneToOneRelationship holder null true"},
         {}, DEFAULTS, "parent=holder then parent=none"},
        {"clearing an empty list calls no notification",
         [](Replica& r) {
             r.definition->getPartsRelationshipDefinition()->doRemoveAllItems(r.gadget);
             return "";
         },
         {"doClearParts"}, {}, DEFAULTS, ""},
        {"clearing a filled list announces it once and lets the children go",
         [](Replica& r) {
             auto* parts = r.definition->getPartsRelationshipDefinition();
             parts->doAddItem(r.gadget, r.part(0), 0);
             // Also inserted at 0, so the first part moves to index 1. Clearing must let it go
             // from there as well, and with a single announcement, not one for each item.
             parts->doAddItem(r.gadget, r.part(1), 0);
             std::string held = parentOf(r.part(0), r.gadget);
             parts->doRemoveAllItems(r.gadget);
             return held + " then " + parentOf(r.part(0), r.gadget);
         },
         {"aboutToInsertItem parts 0", "aboutToInsertItem parts 0", "doClearParts", "aboutToRemoveAllItems parts"},
         {}, DEFAULTS, "parent=parts then parent=none"},
        {"the index of an item that is not in the list is the count",
         [](Replica& r) {
             auto* links = r.definition->getLinksRelationshipDefinition();
             links->doAddItem(r.gadget, r.part(0), 0);
             links->doAddItem(r.gadget, r.part(1), 1);
             // Two lookups, two answers for a missing item: with two links getLinkIndex() gives 2,
             // the count, while the definition's indexOf() gives -1. A caller that tests for -1
             // would miss the first.
             return "index=" + std::to_string(r.gadget->getLinkIndex(r.part(2))) +
                    " second=" + std::to_string(r.gadget->getLinkIndex(r.part(1))) +
                    " indexOf=" + std::to_string(links->indexOf(r.gadget, r.part(2))) + " " +
                    parentOf(r.part(0), r.gadget);
         },
         {"aboutToInsertItem links 0", "aboutToInsertItem links 1"}, {},
         "level=3 strict=0 label=Gadget tone=bright partner=- holder=- parts=0 links=2",
         "index=2 second=1 indexOf=-1 parent=none"},
        // A shared list owns nothing: what leaves it is never announced as deleted.
        {"a removal whose index does not name the item takes the item out where it is, not deleted",
         [](Replica& r) {
             auto* links = r.definition->getLinksRelationshipDefinition();
             links->doAddItem(r.gadget, r.part(0), 0);
             links->doAddItem(r.gadget, r.part(1), 1);
             // Index 0 holds the first part, but the item named is the second one, at 1. The item
             // decides: the announcement says index 1, and the true passed for deletion arrives as
             // false.
             links->doRemoveItem(r.gadget, r.part(1), 0, true);
             // This part was never in the list, so the call must leave the list alone and announce
             // nothing: only one aboutToRemoveItem is expected.
             links->doRemoveItem(r.gadget, r.part(2), 0, true);
             return std::string(r.gadget->getLinkAt(0) == r.part(0) ? "left=first" : "left=other");
         },
         {"aboutToInsertItem links 0", "aboutToInsertItem links 1", "aboutToRemoveItem links 1 false"}, {},
         "level=3 strict=0 label=Gadget tone=bright partner=- holder=- parts=0 links=1", "left=first"},
        {"a reducible operation invoked twice goes out once",
         [](Replica& r) {
             // Both calls fall into one request for operation 517. The printed line leaves the
             // arguments out, so the case does not show which pair of them is sent.
             r.gadget->nudge(1.0, Tone::BRIGHT);
             r.gadget->nudge(2.0, Tone::PLAIN);
             return "";
         },
         {}, {"invoke_operation_request operation_id=517"}, DEFAULTS, ""},
        {"an operation that the engine handles is invoked with its arguments unboxed",
         [](Replica& r) {
             auto* ping = r.definition->getPingOperationDefinition();
             // The vector from boxes() lives until the end of the statement and so outlasts the
             // call that reads it.
             ping->invoke(r.gadget, boxes({new base::core::Int32(2), new base::core::Value<String>(String("hi")),
                                           r.part(0)}));
             // Null is a valid value for the object parameter: the operation is called and records
             // it as null.
             ping->invoke(r.gadget, boxes({new base::core::Int32(3), new base::core::Value<String>(String("no")),
                                           nullptr}));
             return "";
         },
         {"ping 2 hi part", "ping 3 no null"}, {}, DEFAULTS, ""},
        {"an invocation whose arguments do not fit the parameters calls nothing",
         [](Replica& r) {
             auto* ping = r.definition->getPingOperationDefinition();
             // The three misfits in turn: a Double where an Int32 belongs, one argument where
             // three are needed, and an Int32 in the place of the part. Each has to be stopped
             // before ping is called, as the empty hook list shows.
             ping->invoke(r.gadget, boxes({new base::core::Double(2.0), new base::core::Value<String>(String("x")),
                                           nullptr}));
             ping->invoke(r.gadget, boxes({new base::core::Int32(2)}));
             ping->invoke(r.gadget, boxes({new base::core::Int32(2), new base::core::Value<String>(String("x")),
                                           new base::core::Int32(1)}));
             return "";
         },
         {}, {}, DEFAULTS, ""},
    };
    // Every row gets its own widget, client and parts, so rows can be added or reordered without
    // touching each other. The trace puts the row's name into a failure message.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<ModelObject> root = makeObject(WidgetClass::getInstance());
        SmartPtr<ReplicaClient> client(new ReplicaClient(model));
        client->install(root.get());
        // Declared after root and client, so it is destroyed before them and its plain gadget
        // pointer never outlives the widget.
        Replica replica{static_cast<Gadget*>(root.get()), GadgetClass::getInstance(), {}};
        std::string extra;
        std::vector<std::string> sent;
        // The checks below read extra and sent straight after this call, which relies on the
        // lambda having finished by the time onManagerThread() returns.
        client->onManagerThread([&] {
            extra = c.act(replica);
            // Emptied in the same task as the action, so the lines are just what that action left.
            // The returned request lives until describe() is done with it.
            describe(client->getReductionBuffer()->empty(nullptr).get(), sent);
        });
        EXPECT_EQ(replica.gadget->calls, c.hooks);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(state(replica.gadget), c.values);
        EXPECT_EQ(extra, c.extra);
        // The checks above are all EXPECT, which does not leave the loop on a failure, so a
        // failing row still stops its client.
        client->stop();
    }
}

// An object that the application puts into a shared reference after login, from outside the tree (the
// peer's data, as a document's new transport arrives): mapped on the change, so that the peer's next
// request and the engine's own changes can name it, and let go when the reference is cleared.
TEST(ChangeSemanticsTest, AnObjectSharedAfterLoginIsMappedUntilTheReferenceIsCleared) {
    using Lines = std::vector<std::string>;
    pindra::protocol::ProtocolModel::getInstance();
    pindra::core::Model* model = modeltest::registeredModel();
    SmartPtr<ModelObject> root = makeObject(WidgetClass::getInstance());
    // Set before the replica is installed. The ids are given by hand here and must differ: the
    // root is 1 and the part below is 50, the number the manager is asked for.
    root->initId(1);
    auto* gadget = static_cast<Gadget*>(root.get());
    SmartPtr<ReplicaClient> client(new ReplicaClient(model));
    client->install(root.get());
    pindra::core::ObjectManager* manager = client->getObjectManager();
    // A step has the state of the reference and what must follow from it: the lookup by id, the
    // part's client and the requests are checked together.
    struct Step {
        char const* name;
        bool shared; // the part is in the reference
        bool mapped; // the manager finds it by its id
        Lines sent;  // what the engine's change of its size sends
    };
    Lines const changed = {"float_value_change_request property_id=520 value=0.5"};
    // The steps share one part and one client, so each starts where the last one ended. Their
    // order matters: sharing again after clearing shows that the mapping can be made a second
    // time.
    Step const steps[] = {{"before", false, false, {}},
                          {"shared", true, true, changed},
                          {"cleared", false, false, {}},
                          {"shared again", true, true, changed}};
    SmartPtr<PartBase> part = makePart();
    part->initId(50);
    for (Step const& s : steps) {
        SCOPED_TRACE(s.name);
        Lines sent;
        client->onManagerThread([&] {
            // The first step leaves the reference untouched, so it sees a part that has never been
            // shared and not one that was just cleared.
            if (std::string(s.name) != "before")
                gadget->doSetPartner(s.shared ? part.get() : nullptr);
            EXPECT_EQ(s.mapped ? static_cast<ModelObject*>(part.get()) : nullptr, manager->getObjectWithId(50));
            EXPECT_EQ(s.mapped ? client.get() : nullptr, pindra::client::Client::get(part.get()));
            // Puts the size back to 0 through the incoming path, so that 0.5 is a real change in
            // every step. Without it the last step would set 0.5 over 0.5, and a missing request
            // would say nothing about the mapping.
            part->doSetSize(0.0f);
            part->setSize(0.5f);
            // An unmapped part has no client, so its change of size must leave no request in this
            // client's buffer.
            describe(client->getReductionBuffer()->empty(nullptr).get(), sent);
        });
        EXPECT_EQ(s.sent, sent);
    }
    // Shared twice, the part stays mapped until the last reference lets it go.
    client->onManagerThread([&] {
        auto* links = GadgetClass::getInstance()->getLinksRelationshipDefinition();
        // The last step left the part in the partner reference, so it is now held twice: by the
        // partner and by the links list.
        links->doAddItem(gadget, part.get(), 0);
        gadget->doSetPartner(nullptr);
        EXPECT_EQ(part.get(), manager->getObjectWithId(50));
        // The list holds the last reference in the tree. Emptying it has to remove both the id
        // from the manager and the client from the part, though the test itself still keeps the
        // part alive.
        links->doRemoveAllItems(gadget);
        EXPECT_EQ(nullptr, manager->getObjectWithId(50));
        EXPECT_EQ(nullptr, pindra::client::Client::get(part.get()));
    });
    client->stop();
}

} // namespace
