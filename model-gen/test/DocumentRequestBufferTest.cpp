// Relative hardware-control movements that the engine makes itself: how the document's request buffer sums
// them per control and direction, what the application receives when the client flushes, what goes when a
// controller leaves the document, and the buffer's life with the document's client. Also the shape of the
// hardware-controller and hardware-control classes.
#include "model-gen/mavro_core/AbsoluteHardwareControlClass.h"
#include "model-gen/mavro_core/ButtonHardwareControlClass.h"
#include "model-gen/mavro_core/ContinuousHardwareControlClass.h"
#include "model-gen/mavro_core/HardwareControlClass.h"
#include "model-gen/mavro_core/HardwareControllerClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/mavro_core/RelativeHardwareControlClass.h"
#include "model-gen/pindra_protocol/InvokeOperationRequestBase.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/client/CustomBuffer.h"
#include "pindra/core/PropertyDefinition.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/document/MavroDocumentRequestBuffer.h"
#include "src/main/model-cpp/hardware/ButtonHardwareControl.h"
#include "src/main/model-cpp/hardware/HardwareController.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControl.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControlNode.h"
#include "src/main/model-cpp/requests/InsertItemWithIdChangeRequest.h"
#include "src/main/model-cpp/requests/RemoveAllItemsChangeRequest.h"
#include "src/main/model-cpp/requests/RemoveItemChangeRequest.h"
#include "src/main/model-cpp/values/ProtocolValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using base::core::SmartPtr;
using pindra::core::ClassDefinition;
using pindra::core::ModelObject;
namespace core = mvr::core;
using core::HardwareController;
using core::MavroDocument;
using core::MavroDocumentRequestBuffer;
using core::RelativeHardwareControl;
using Pending = std::vector<std::pair<int32_t, double>>;

// The model must be registered before the class's getInstance() is called.
template <typename T>
SmartPtr<T> make(ClassDefinition* definition, int32_t id) {
    // The pointer owns the new object from the start. The count sits in the object itself, so the
    // SmartPtr<T> built from the raw pointer below shares ownership with this one.
    SmartPtr<ModelObject> object(definition->allocate());
    object->afterAllocation();
    // Allocation alone does not give the properties their initial values; this pass over the
    // definition's properties does. It comes before initId so that the id set there is not
    // overwritten by a default.
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    object->initId(id);
    // The cast yields null when the definition allocates something other than a T, so the
    // definition passed in has to match the template argument.
    return SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

// The controls as reading gives them to their controller: the list cannot be edited afterwards.
void withControls(HardwareController* controller, std::vector<ModelObject*> const& controls) {
    // Items go in through addInitItem because this list refuses ordinary edits: canEditItems() is
    // false, and doAddItem ends the process. Each control is appended in the order given, which
    // fixes its index in the controller.
    auto* list = core::HardwareControllerClass::getInstance()->getHardwareControlsRelationshipDefinition();
    for (ModelObject* control : controls)
        list->addInitItem(controller, list->getFieldPointer(controller), control);
}

// Document 7 with two controllers: 20 holds the relative controls 21 and 22 and the button 23, 30 holds
// the relative control 31.
struct Rig {
    // The model is registered before the first getInstance() call. The controls join their
    // controllers before the controllers join the document, and the positions passed at the end, 0
    // and 1, are the ones the removal cases use again.
    Rig() {
        modeltest::registeredModel();
        document = make<MavroDocument>(core::MavroDocumentClass::getInstance(), 7);
        first = make<HardwareController>(core::HardwareControllerClass::getInstance(), 20);
        second = make<HardwareController>(core::HardwareControllerClass::getInstance(), 30);
        // Index and id differ: indexes 0 and 1 become ids 21 and 22, and index 2 becomes id 31.
        // The cases below name controls by index but expect entries by id.
        for (int i = 0; i < 3; ++i)
            controls[i] = make<RelativeHardwareControl>(core::RelativeHardwareControlClass::getInstance(),
                                                        i < 2 ? 21 + i : 31);
        button = make<core::ButtonHardwareControl>(core::ButtonHardwareControlClass::getInstance(), 23);
        withControls(first.get(), {controls[0].get(), controls[1].get(), button.get()});
        withControls(second.get(), {controls[2].get()});
        document->doAddHardwareController(first.get(), 0);
        document->doAddHardwareController(second.get(), 1);
    }

    // Copies the buffer's entries as (control id, amount) in the buffer's own order, so a
    // comparison checks order as well as sums. Without a buffer the result is empty, which by
    // itself does not tell a missing buffer from an empty one; tests that care check
    // getRequestBuffer() separately.
    Pending pending() const {
        Pending out;
        if (MavroDocumentRequestBuffer* buffer = document->getRequestBuffer())
            for (auto const& entry : buffer->getPendingAdjustments())
                out.emplace_back(entry.control->getManagedObjectId(), entry.amount);
        return out;
    }

    // The rig keeps its own reference to every object, so controllers and controls that a test
    // takes out of the document stay alive and can still be sent messages.
    SmartPtr<MavroDocument> document;
    SmartPtr<HardwareController> first;
    SmartPtr<HardwareController> second;
    SmartPtr<RelativeHardwareControl> controls[3];
    SmartPtr<core::ButtonHardwareControl> button;
};

// What the control's node sends when MIDI moved the control: message 7 with the scaled amount.
void moveFromEngine(RelativeHardwareControl* control, double amount) {
    // The arguments belong to this function and are destroyed when it returns; onMessage only gets
    // the raw pointer.
    std::unique_ptr<engine::Arguments> arguments(engine::Arguments::createWithDouble(amount));
    control->onMessage(RelativeHardwareControl::ADJUSTED_FROM_ENGINE, arguments.get());
}

// Runs `act` on the object-manager thread of a client that holds `root`.
void onClientOf(ModelObject* root, std::function<void(pindra::client::Client*)> const& act) {
    pindra::protocol::ProtocolModel::getInstance();
    // The client is made per call and keeps running only until the stop below, so a buffer
    // obtained inside `act` should not be expected to have a working client afterwards.
    SmartPtr<documenttest::ReplicaClient> client(new documenttest::ReplicaClient(modeltest::registeredModel()));
    client->install(root);
    // An ASSERT that fails inside `act` returns from that lambda only. The stop below and the rest
    // of the calling test still run.
    client->onManagerThread([&] { act(client.get()); });
    // Its event thread must not outlive the test into the process's exit.
    client->getObjectManager()->stop();
}

// Registered after the document's buffer: what it finds in the reduction buffer during a flush is what the
// flush would send, each invocation followed by its arguments. It empties the reduction buffer, so nothing
// is queued behind it.
class Tap : public pindra::client::CustomBuffer {
public:
    using CustomBuffer::CustomBuffer;
    // Called during the client's flush. Taking the requests out here lets a test see them as they
    // would leave, in the order in which the earlier buffer put them in.
    void sendChanges() override {
        SmartPtr<ModelObject> all = getClient()->getReductionBuffer()->empty(nullptr);
        // Several requests come wrapped in one composite, which is unpacked so that each is
        // described by itself. A null cast means either one plain request or nothing at all, since
        // casting a null pointer also gives null.
        auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(all.get());
        if (composite == nullptr) {
            describe(all.get());
            return;
        }
        for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
            describe(composite->getRequestAt(i));
    }
    // Lines pile up over successive flushes until a test clears them.
    std::vector<std::string> sent;

private:
    // Appends the request's own lines, then those of each argument indented by two spaces. A
    // movement thus takes two entries in `sent`: the invocation with object and operation id, and
    // the value below it.
    void describe(ModelObject* request) {
        documenttest::describe(request, sent);
        if (auto* invocation = dynamic_cast<pindra::protocol::InvokeOperationRequestBase*>(request))
            for (uint64_t i = 0; i < invocation->getArgumentCount(); ++i) {
                // Described into a list of its own first, so that the indent can be put in front
                // of every line the argument produces.
                std::vector<std::string> argument;
                documenttest::describe(invocation->getArgumentAt(i), argument);
                for (std::string const& line : argument)
                    sent.push_back("  " + line);
            }
    }
};

// NaN compares false with everything, so it counts as neither upward nor downward; the zero and
// NaN case relies on such an amount being left out instead of spoiling a sum.
double const NaN = std::numeric_limits<double>::quiet_NaN();

// An amount joins the newest entry of its own control if both have the same sign; otherwise it
// starts a new entry at the end. For 1, 2, -1, 3 on control 21 this gives 3, -1, 3 and not the net
// 5, so the application can follow each turn.
TEST(DocumentRequestBufferTest, MovementsAreSummedPerControlUntilTheDirectionChanges) {
    // `control` is an index into Rig::controls, not an id: 2 means control 31.
    struct Move {
        int control;
        double amount;
    };
    struct Case {
        char const* name;
        std::vector<Move> moves;
        Pending pending;
    };
    // In the fourth case 21 gets 1, 31 gets 2, then 3 is added to 21's entry although 31's is
    // newer, giving 4. Then -1 and -2 open new entries for 31 and 21, and 22 comes last with 4. In
    // the zero and NaN case the ignored amounts do not end the run either: 1 and 0.5 still meet in
    // one entry of 1.5.
    Case const cases[] = {
        {"a change of direction starts a new entry", {{0, 1}, {0, 2}, {0, -1}, {0, 3}}, {{21, 3}, {21, -1}, {21, 3}}},
        {"a run downwards is summed too", {{0, -1}, {0, -2.5}}, {{21, -3.5}}},
        {"two controls keep entries of their own", {{0, 1}, {1, 1}}, {{21, 1}, {22, 1}}},
        {"only the newest entry of the control is merged into, past the other control's",
         {{0, 1}, {2, 2}, {0, 3}, {2, -1}, {0, -2}, {1, 4}},
         {{21, 4}, {31, 2}, {31, -1}, {21, -2}, {22, 4}}},
        {"zero and NaN move nothing", {{0, 0}, {0, NaN}, {0, 1}, {0, -0.0}, {0, NaN}, {0, 0.5}}, {{21, 1.5}}},
        {"only zero leaves nothing pending", {{0, 0}, {1, 0}}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so no entries carry over from the case before.
        Rig rig;
        std::vector<std::string> const sent = documenttest::sentBy(rig.document.get(), [&](pindra::client::Client*) {
            for (Move const& move : c.moves)
                moveFromEngine(rig.controls[move.control].get(), move.amount);
            // Doubles are compared exactly here. That works because the finite amounts are whole
            // numbers or halves, whose sums binary floating point holds without rounding; an
            // amount such as 0.1 could make the comparison fail.
            EXPECT_EQ(rig.pending(), c.pending);
        });
        // Held until the client flushes: nothing went into the reduction buffer yet.
        EXPECT_EQ(sent, std::vector<std::string>{});
    }
}

TEST(DocumentRequestBufferTest, AFlushSendsOneAdjustedFromEngineInvocationPerEntryOldestFirstAndEmptiesTheBuffer) {
    Rig rig;
    onClientOf(rig.document.get(), [&](pindra::client::Client* client) {
        for (auto [control, amount] : std::vector<std::pair<int, double>>{{0, 0.25}, {0, 0.5}, {2, -2}, {0, -0.125},
                                                                          {0, 1.5}})
            moveFromEngine(rig.controls[control].get(), amount);
        // By now the movements have made the document find its buffer, so the tap added next is
        // registered behind it and runs after it in the flush. Added earlier, the tap would look
        // before the entries had been turned into requests.
        ASSERT_NE(rig.document->getRequestBuffer(), nullptr);
        SmartPtr<Tap> tap(new Tap(client));
        client->addCustomBuffer(tap.get());

        // Operation 10793 in the expected lines is "adjusted_from_engine", the id the class table
        // further down lists for the relative control.
        client->emptyBufferIntoQueue(nullptr);
        EXPECT_EQ(tap->sent, (std::vector<std::string>{
                                 "invoke_operation_request object_id=21 operation_id=10793",
                                 "  double_protocol_value value=0.75",
                                 "invoke_operation_request object_id=31 operation_id=10793",
                                 "  double_protocol_value value=-2.0",
                                 "invoke_operation_request object_id=21 operation_id=10793",
                                 "  double_protocol_value value=-0.125",
                                 "invoke_operation_request object_id=21 operation_id=10793",
                                 "  double_protocol_value value=1.5",
                             }));
        // Flushed entries are gone from the buffer, so the same movement is not sent twice.
        EXPECT_EQ(rig.pending(), Pending{});

        // Nothing pending, nothing sent; a later movement starts afresh.
        tap->sent.clear();
        // With nothing pending, the flush must not even produce an invocation with value 0.
        client->emptyBufferIntoQueue(nullptr);
        EXPECT_EQ(tap->sent, std::vector<std::string>{});
        // The last entry sent for 21 was 1.5, also upwards. The new entry is 1 and not 2.5, so a
        // flush ends the sum even when the direction stays the same.
        moveFromEngine(rig.controls[0].get(), 1);
        EXPECT_EQ(rig.pending(), (Pending{{21, 1}}));
        // The tap holds the client it was built with, so it is taken off again while that client
        // is still there.
        tap->removeFromClient();
    });
}

// The movements leave five entries: 21 with 1, 31 with 2, 22 with -1, 31 with -3 and 21 with -0.5.
// Removal drops those whose control belongs to the leaving controller and keeps the others in
// sequence, without merging them anew.
TEST(DocumentRequestBufferTest, AControllerThatLeavesTheDocumentTakesItsPendingAdjustmentsAlong) {
    struct Case {
        char const* name;
        // Runs while the entries are pending, with the rig passed in because each case builds its
        // own.
        std::function<void(Rig&)> remove;
        Pending pending;
    };
    Case const cases[] = {
        {"removing the first controller keeps the second's entries in order",
         [](Rig& rig) { rig.document->doRemoveHardwareController(rig.first.get(), 0, true); },
         {{31, 2}, {31, -3}}},
        {"removing the second keeps the first's",
         [](Rig& rig) { rig.document->doRemoveHardwareController(rig.second.get(), 1, true); },
         {{21, 1}, {22, -1}, {21, -0.5}}},
        {"clearing the controllers leaves nothing", [](Rig& rig) { rig.document->doClearHardwareControllers(); }, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        onClientOf(rig.document.get(), [&](pindra::client::Client*) {
            for (auto [control, amount] : std::vector<std::pair<int, double>>{{0, 1}, {2, 2}, {1, -1}, {2, -3}, {0, -0.5}})
                moveFromEngine(rig.controls[control].get(), amount);
            // The rig still references the removed controllers and their controls, so the loop
            // below can send from them after they have left.
            c.remove(rig);
            EXPECT_EQ(rig.pending(), c.pending);
            // A movement that the node of a control outside the document still reports is dropped.
            for (auto& control : rig.controls)
                if (control->getController()->getParent() == nullptr)
                    moveFromEngine(control.get(), 7);
            // Were the late movements accepted, an amount of 7 would show up for 21 and 22, for
            // 31, or for all three, depending on the case.
            EXPECT_EQ(rig.pending(), c.pending);
        });
    }
}

// The buffer is looked up from control to controller to document to client, and a gap at any step
// gives null. A movement then has to be ignored without failing, so the calls here also stand for
// not crashing.
TEST(DocumentRequestBufferTest, WithoutAClientThereIsNoBufferAndMovementsAreDropped) {
    Rig rig;
    EXPECT_EQ(rig.document->getRequestBuffer(), nullptr);
    EXPECT_EQ(rig.first->getRequestBuffer(), nullptr);
    moveFromEngine(rig.controls[0].get(), 1);
    // A control outside any controller and a controller outside any document have none either.
    auto loose = make<RelativeHardwareControl>(core::RelativeHardwareControlClass::getInstance(), 40);
    // This control has no controller at all, so the lookup ends at its first step.
    moveFromEngine(loose.get(), 1);
    EXPECT_EQ(loose->getRequestBuffer(), nullptr);
    auto alone = make<HardwareController>(core::HardwareControllerClass::getInstance(), 41);
    EXPECT_EQ(alone->getRequestBuffer(), nullptr);

    // Once a client holds the document the controls find the buffer: no absence was remembered.
    onClientOf(rig.document.get(), [&](pindra::client::Client* client) {
        // The 1 sent before there was a client is lost, not kept for later: the pending amount
        // below is 2 and not 3.
        moveFromEngine(rig.controls[0].get(), 2);
        MavroDocumentRequestBuffer* buffer = rig.document->getRequestBuffer();
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->getClient(), client);
        EXPECT_EQ(rig.first->getRequestBuffer(), buffer);
        // Control 31 sits in the other controller, yet gets the same buffer: there is one for the
        // whole document, which is what allows entries of different controllers to keep a common
        // order.
        EXPECT_EQ(rig.controls[2]->getRequestBuffer(), buffer);
        EXPECT_EQ(rig.pending(), (Pending{{21, 2}}));
    });
}

// A document that the client reaches through the client's own root, so that the document can go while the
// client stays.
class DocumentUnderRoot : public MavroDocument {
public:
    // Gives the document a way up to an object the client holds. The pointer is plain and owns
    // nothing, so the root has to outlive the document.
    ModelObject* getParent() const override { return root; }
    ModelObject* root = nullptr;
};

TEST(DocumentRequestBufferTest, TheBufferLeavesTheClientWhenTheDocumentGoes) {
    Rig rig;
    onClientOf(rig.document.get(), [&](pindra::client::Client* client) {
        // Built by hand because the class definition would allocate a plain MavroDocument, not
        // this subclass. The steps match those of `make`, except that no id is set.
        SmartPtr<DocumentUnderRoot> document(new DocumentUnderRoot);
        document->afterAllocation();
        for (pindra::core::PropertyDefinition* property :
             core::MavroDocumentClass::getInstance()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(document.get());
        // Set before the buffer is first asked for, since without a parent this document has no
        // client to find.
        document->root = rig.document.get();
        // This extra reference keeps the buffer alive after the document is gone, so that its
        // state can still be read.
        SmartPtr<MavroDocumentRequestBuffer> buffer(document->getRequestBuffer());
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(document->getRequestBuffer(), buffer.get());
        EXPECT_EQ(buffer->getClient(), client);
        // Held by the document, the client and this test.
        EXPECT_EQ(buffer->getRefCount(), 3);

        // Releases the document. Its own reference to the buffer and the client's both go, which
        // takes the count from 3 to 1 and leaves the one held here.
        document = nullptr;
        EXPECT_EQ(buffer->getClient(), nullptr);
        EXPECT_EQ(buffer->getRefCount(), 1);
    });
}

// Ids, names and order are compared literally. Requests address members by these numbers, as 10793
// in the flush test shows, so a changed number here changes what is sent.
TEST(DocumentRequestBufferTest, HardwareClassesHaveTheirIdsParentsAndMembersInOrder) {
    modeltest::registeredModel();
    using Members = std::vector<std::pair<int, std::string>>;
    // The members that every kind of hardware control starts with.
    Members const touch = {{14, "managed_object_ID"},
                           {10766, "begin_touch_from_engine"},
                           {10767, "end_touch_from_engine"},
                           {10770, "begin_touch_from_application"},
                           {10771, "end_touch_from_application"}};
    // Takes the first list by value and appends to the copy, so `touch` and `continuous` stay
    // unchanged and can be used for several classes.
    auto with = [](Members members, Members const& more) {
        members.insert(members.end(), more.begin(), more.end());
        return members;
    };
    Members const continuous = with(touch, {{10752, "parameter_mappings"}});
    struct Case {
        ClassDefinition* definition;
        int id;
        char const* parent;
        bool abstract;
        Members members;
    };
    // A class lists inherited members first and its own after them. The relative control therefore
    // has ten: five from `touch`, then "parameter_mappings", then its own four.
    Case const cases[] = {
        {core::HardwareControllerClass::getInstance(), 3570, "engine_object", false,
         {{14, "managed_object_ID"}, {10777, "hardware_controls"}}},
        {core::HardwareControlClass::getInstance(), 3553, "engine_object", true, touch},
        {core::ContinuousHardwareControlClass::getInstance(), 3572, "hardware_control", true, continuous},
        {core::RelativeHardwareControlClass::getInstance(), 3554, "continuous_hardware_control", false,
         with(continuous, {{10760, "sensitivity"}, {10864, "step_size"}, {10793, "adjusted_from_engine"},
                           {10794, "adjusted_from_application"}})},
        {core::AbsoluteHardwareControlClass::getInstance(), 3555, "continuous_hardware_control", false,
         with(continuous, {{10750, "value"}, {10778, "should_take_over_immediately"}})},
        {core::ButtonHardwareControlClass::getInstance(), 3571, "hardware_control", false,
         with(touch, {{10788, "pressed_from_engine"}, {10789, "released_from_engine"},
                      {10790, "pressed_from_application"}, {10791, "released_from_application"}})},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.definition->getName()));
        EXPECT_EQ(c.definition->getId(), c.id);
        EXPECT_EQ(modeltest::text(c.definition->getParentClass()->getName()), c.parent);
        EXPECT_EQ(c.definition->isAbstract(), c.abstract);
        Members members;
        for (auto const& member : c.definition->getMemberDefinitions())
            members.emplace_back(member->getId(), modeltest::text(member->getName()));
        // Whole lists are compared, so an additional, missing or moved member fails as well as a
        // wrong id.
        EXPECT_EQ(members, c.members);
    }
    // The absolute control narrows its mappings to the absolute kind.
    EXPECT_EQ(modeltest::text(core::AbsoluteHardwareControlClass::getInstance()
                                      ->getParameterMappingsRelationshipDefinition()
                                      ->getToClass()
                                      ->getName()),
              "absolute_hardware_control_parameter_mapping");
    EXPECT_TRUE(core::HardwareControllerClass::getInstance()->getHardwareControlsRelationshipDefinition()->isTransient());
    EXPECT_FALSE(core::AbsoluteHardwareControlClass::getInstance()
                         ->getShouldTakeOverImmediatelyAttributeDefinition()
                         ->isSettable());
}

// The controls' nodes as MIDI input moves them: each reports its movement times its sensitivity, so a
// control with sensitivity 0 reports 0, which the buffer leaves out.
class DocumentRequestBufferNodeTest : public componenttest::NodeChangeFixture {};

// Control 21 keeps its sensitivity of 0 and control 22 gets 2. Movements of 1 and -3 on the first
// become zeros, while 0.25 on the second becomes 0.5, the only amount that reaches the buffer.
TEST_F(DocumentRequestBufferNodeTest, AControlWithSensitivityZeroSendsTheApplicationNothing) {
    Rig rig;
    // Set before the nodes are created, so that the node of control 22 starts out with sensitivity
    // 2.
    core::RelativeHardwareControlClass::getInstance()->getSensitivityAttributeDefinition()->initValue(
        rig.controls[1].get(), 2.0);
    std::unique_ptr<core::EngineObjectNode> still;
    std::unique_ptr<core::EngineObjectNode> moving;
    // createEngineObjectNode hands over a raw pointer that the unique_ptr takes ownership of. Both
    // nodes are made inside one change of the fixture.
    change([&] {
        still.reset(rig.controls[0]->createEngineObjectNode());
        moving.reset(rig.controls[1]->createEngineObjectNode());
    });
    auto* zero = dynamic_cast<core::RelativeHardwareControlNode*>(still.get());
    auto* two = dynamic_cast<core::RelativeHardwareControlNode*>(moving.get());
    ASSERT_TRUE(zero && two);
    // Confirms that the default sensitivity is 0. With another default, the expectation on the
    // buffer would no longer be about zero movements.
    EXPECT_EQ(zero->getSensitivity(), 0.0);
    onClientOf(rig.document.get(), [&](pindra::client::Client*) {
        zero->adjustValue(1.0, true);
        two->adjustValue(0.25, true);
        zero->adjustValue(-3.0, true);
        // The nodes' reports have to get through to the controls first, so the buffer is read only
        // after this.
        idle();
        // What the next flush sends: one "adjusted_from_engine" of the other control.
        EXPECT_EQ(rig.pending(), (Pending{{22, 0.5}}));
    });
}

} // namespace

namespace {

// The application's insert, remove and clear requests against a controller's controls: each is refused with
// a line on standard error, the list keeps its controls, and the engine goes on.
TEST(DocumentRequestBufferTest, TheApplicationsEditsOfAControllersControlsAreRefused) {
    Rig rig;
    auto* list = core::HardwareControllerClass::getInstance()->getHardwareControlsRelationshipDefinition();
    // The three requests below are turned down because of this property of the list, not because
    // of their ids or indexes: controller 20, index 0 and control 31 all exist.
    EXPECT_FALSE(list->canEditItems());
    int32_t const controlsId = list->getId();
    std::vector<SmartPtr<pindra::protocol::Request>> const requests = {
        pindra::protocol::RemoveAllItemsChangeRequest::create(20, controlsId),
        pindra::protocol::RemoveItemChangeRequest::create(20, controlsId, 0),
        // The control of the other controller, which would then have two owners.
        pindra::protocol::InsertItemWithIdChangeRequest::create(20, controlsId, 0, 31),
    };
    // Capturing starts before the client exists and ends with GetCapturedStderr, so the comparison
    // covers all that is written in between. Any other line on standard error would fail it too.
    testing::internal::CaptureStderr();
    onClientOf(rig.document.get(), [&](pindra::client::Client* client) {
        for (SmartPtr<pindra::protocol::Request> const& request : requests)
            request->applyToClient(client);
    });
    std::string const refusal = "Refused a change from the application: the items of hardware_controls cannot be edited\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), refusal + refusal + refusal);
    // Count, first and last item together show that neither the clear nor the removal at index 0
    // took effect.
    ASSERT_EQ(rig.first->getHardwareControlCount(), 3u);
    EXPECT_EQ(rig.first->getHardwareControlAt(0), rig.controls[0].get());
    EXPECT_EQ(rig.first->getHardwareControlAt(2), rig.button.get());
    ASSERT_EQ(rig.second->getHardwareControlCount(), 1u);
    EXPECT_EQ(rig.second->getHardwareControlAt(0), rig.controls[2].get());
    // The refused insert must not have changed the control's parent either, even though the list
    // of controller 30 still contains it.
    EXPECT_EQ(rig.controls[2]->getParent(), rig.second.get());
}

// Calling the list directly is stricter than sending a request: a request is refused and the
// process goes on, while these calls end it with an illegal state.
TEST(DocumentRequestBufferDeathTest, TheListOfAControllersControlsCannotBeEdited) {
    // The threadsafe style runs the test program again for each death check instead of only
    // forking. Forking is risky once a process has several threads, and other tests here start
    // client threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Rig rig;
    auto extra = make<RelativeHardwareControl>(core::RelativeHardwareControlClass::getInstance(), 40);
    auto* list = core::HardwareControllerClass::getInstance()->getHardwareControlsRelationshipDefinition();
    // Each statement runs in a child process, so the parent's rig is untouched and the next check
    // starts from the same lists. The text is matched against the child's standard error, so dying
    // for another reason does not pass.
    EXPECT_DEATH(list->doAddItem(rig.first.get(), extra.get(), 0), "Illegal state: Cannot edit items");
    EXPECT_DEATH(list->doRemoveItem(rig.first.get(), rig.controls[0].get(), 0, true), "Illegal state: Cannot edit items");
    EXPECT_DEATH(list->doRemoveAllItems(rig.second.get()), "Illegal state: Cannot edit items");
}

} // namespace
