// The messages between the hardware controls and mappings and their nodes, both ways: what each change
// hook and operation of the model sends its node, and what the model makes of each report of its node
// (operation invocations and attribute updates for the application, never a message back).
#include "model-gen/mavro_core/AbsoluteHardwareControlClass.h"
#include "model-gen/mavro_core/AbsoluteHardwareControlParameterMappingClass.h"
#include "model-gen/mavro_core/ButtonHardwareControlClass.h"
#include "model-gen/mavro_core/HardwareControllerClass.h"
#include "model-gen/mavro_core/RelativeHardwareControlClass.h"
#include "model-gen/mavro_core/RelativeHardwareControlParameterMappingClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControl.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlParameterMapping.h"
#include "src/main/model-cpp/hardware/ButtonHardwareControl.h"
#include "src/main/model-cpp/hardware/HardwareController.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControl.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControlParameterMapping.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace core = mvr::core;
using base::core::SmartPtr;
using componenttest::Journal;
using pindra::core::ModelObject;

// A node that writes down every message it receives ("id code <slot type> <value>...").
class ListeningNode : public core::EngineObjectNode {
public:
    ListeningNode(core::EngineObject const* object, Journal* journal) : EngineObjectNode(object), mJournal(journal) {}
    // A message ends here, as one line in the journal: nothing is handed on to the base class. A
    // message without a value is written as its bare id, such as "2".
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        mJournal->push_back(componenttest::describeMessage(message, arguments));
    }

private:
    Journal* const mJournal;
};

// The hand-written class with a listening node in place of its own.
template <typename T>
class Listening : public T {
public:
    // The node writes through a pointer to this object's own journal, so the object must outlive
    // its node.
    core::EngineObjectNode* doCreateNode() override { return new ListeningNode(this, &received); }
    Journal received;
};

// Makes a model object without a document: allocate, give every property of the class definition
// its default, then set the id. The definition has to be that of T, which nothing here checks.
template <typename T>
SmartPtr<Listening<T>> made(pindra::core::ClassDefinition* definition, int32_t id) {
    modeltest::registeredModel();
    SmartPtr<Listening<T>> object(new Listening<T>());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    object->initId(id);
    return object;
}

// A request per line as documenttest::describe writes it; an invocation followed by its arguments.
void describeWithArguments(ModelObject* request, std::vector<std::string>& out) {
    // Composites may be nested, so the walk goes down into each and keeps the order of the
    // requests. A composite itself leaves no line.
    if (auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(request)) {
        for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
            describeWithArguments(composite->getRequestAt(i), out);
        return;
    }
    // The arguments are attached to out.back() below, so this relies on describe having added a
    // line for the request.
    documenttest::describe(request, out);
    std::vector<std::string> invocation;
    documenttest::describeInvocations(request, invocation);
    // Cuts the invocation's text at the first space and attaches the rest: a text ending in " 1.0"
    // gives " arguments=1.0". Other requests, and invocations without arguments, keep their line
    // as it is.
    if (!invocation.empty() && invocation[0].find(' ') != std::string::npos)
        out.back() += " arguments=" + invocation[0].substr(invocation[0].find(' ') + 1);
}

// Controller 20 with the relative control 21, the absolute control 22 and the button 23; the relative
// control maps 24, the absolute control 25. Every object has a listening node.
class HardwareControlMessagesTest : public componenttest::NodeChangeFixture {
protected:
    // Objects first, then the lists that join them, and the nodes last, when the whole tree
    // exists. The ids given here are the object_id values that the second test expects.
    void SetUp() override {
        NodeChangeFixture::SetUp();
        controller = made<core::HardwareController>(core::HardwareControllerClass::getInstance(), 20);
        relative = made<core::RelativeHardwareControl>(core::RelativeHardwareControlClass::getInstance(), 21);
        absolute = made<core::AbsoluteHardwareControl>(core::AbsoluteHardwareControlClass::getInstance(), 22);
        button = made<core::ButtonHardwareControl>(core::ButtonHardwareControlClass::getInstance(), 23);
        relativeMapping = made<core::RelativeHardwareControlParameterMapping>(
            core::RelativeHardwareControlParameterMappingClass::getInstance(), 24);
        absoluteMapping = made<core::AbsoluteHardwareControlParameterMapping>(
            core::AbsoluteHardwareControlParameterMappingClass::getInstance(), 25);
        modeltest::addToList(relative.get(), "parameter_mappings", relativeMapping.get());
        modeltest::addToList(absolute.get(), "parameter_mappings", absoluteMapping.get());
        for (ModelObject* control :
             {static_cast<ModelObject*>(relative.get()), static_cast<ModelObject*>(absolute.get()),
              static_cast<ModelObject*>(button.get())})
            modeltest::addToList(controller.get(), "hardware_controls", control);
        // The listening node made by doCreateNode is bare, so a control's node brings no nodes for
        // its mappings. Each object in objects() is therefore asked for its own.
        change([&] {
            for (core::EngineObject* o : objects())
                nodes.emplace_back(o->createEngineObjectNode());
        });
    }
    void TearDown() override {
        // The nodes write into journals that are members of the model objects, so they go while
        // those objects are still alive.
        nodes.clear();
        NodeChangeFixture::TearDown();
    }

    // The controller is left out: it gets no node here and has no part in the comparisons.
    std::vector<core::EngineObject*> objects() const {
        return {relative.get(), absolute.get(), button.get(), relativeMapping.get(), absoluteMapping.get()};
    }
    // Joins the journals object by object, not in order of arrival. If one journal matches a row's
    // expectation and the joined list matches it too, the four others must be empty.
    Journal everythingReceived() const {
        Journal all;
        for (Journal const* journal : {&relative->received, &absolute->received, &button->received,
                                       &relativeMapping->received, &absoluteMapping->received})
            all.insert(all.end(), journal->begin(), journal->end());
        return all;
    }
    void forgetReceived() {
        for (Journal* journal : {&relative->received, &absolute->received, &button->received,
                                 &relativeMapping->received, &absoluteMapping->received})
            journal->clear();
    }

    SmartPtr<Listening<core::HardwareController>> controller;
    SmartPtr<Listening<core::RelativeHardwareControl>> relative;
    SmartPtr<Listening<core::AbsoluteHardwareControl>> absolute;
    SmartPtr<Listening<core::ButtonHardwareControl>> button;
    SmartPtr<Listening<core::RelativeHardwareControlParameterMapping>> relativeMapping;
    SmartPtr<Listening<core::AbsoluteHardwareControlParameterMapping>> absoluteMapping;
    std::vector<std::unique_ptr<core::EngineObjectNode>> nodes;
};

// Each row is one act inside change(), followed by two comparisons. A message that also reaches a
// wrong node passes the first and fails the second.
TEST_F(HardwareControlMessagesTest, EveryHookAndOperationSendsItsNodeItsMessage) {
    struct Case {
        char const* name;
        std::function<void()> act;
        Journal* received;
        Journal expected; // by the node of the object acted on
    };
    // The leading number is the message id, and its meaning depends on the class: 4 is the
    // sensitivity for the relative control but the value for the absolute one, and 6 is an
    // adjustment for the relative control but a press for the button.
    Case const cases[] = {
        {"relative: begin touch", [&] { relative->beginTouchFromApplication(); }, &relative->received, {"2"}},
        {"relative: end touch", [&] { relative->endTouchFromApplication(); }, &relative->received, {"3"}},
        {"relative: sensitivity, the same again too",
         [&] {
             // The second call repeats 0.5 and must still send: the hook does not compare with the
             // stored value. Filtering unchanged values here would leave one line and fail the
             // row.
             relative->doSetSensitivity(0.5);
             relative->doSetSensitivity(0.5);
         },
         &relative->received,
         {"4 code 5 0.500000", "4 code 5 0.500000"}},
        {"relative: step size", [&] { relative->doSetStepSize(0.25); }, &relative->received, {"5 code 5 0.250000"}},
        {"relative: adjusted",
         [&] { relative->adjustedFromApplication(-0.125); },
         &relative->received,
         {"6 code 5 -0.125000"}},
        {"absolute: begin touch", [&] { absolute->beginTouchFromApplication(); }, &absolute->received, {"2"}},
        {"absolute: value, the same again too",
         [&] {
             absolute->doSetValue(0.75);
             absolute->doSetValue(0.75);
         },
         &absolute->received,
         {"4 code 5 0.750000", "4 code 5 0.750000"}},
        {"button: pressed", [&] { button->pressedFromApplication(); }, &button->received, {"6"}},
        {"button: released", [&] { button->releasedFromApplication(); }, &button->received, {"7"}},
        {"button: end touch", [&] { button->endTouchFromApplication(); }, &button->received, {"3"}},
        {"relative mapping: bounds and sensitivity",
         [&] {
             // Three changes in one act arrive as three messages in call order. Nothing is merged
             // on the way to the node, unlike attribute updates towards the application.
             relativeMapping->doSetMinNormalizedValue(0.25);
             relativeMapping->doSetMaxNormalizedValue(0.75);
             relativeMapping->doSetSensitivity(2.0);
         },
         &relativeMapping->received,
         {"0 code 5 0.250000", "1 code 5 0.750000", "2 code 5 2.000000"}},
        // "has_been_caught" from the application is only stored.
        {"absolute mapping: bounds, and the caught flag sends nothing",
         [&] {
             // A lower bound of 1.0 with an upper bound of 0.0 is an inverted range. Both go out
             // as given, neither swapped nor clamped.
             absoluteMapping->doSetMinNormalizedValue(1.0);
             absoluteMapping->doSetHasBeenCaught(true);
             absoluteMapping->doSetMaxNormalizedValue(0.0);
         },
         &absoluteMapping->received,
         {"0 code 5 1.000000", "1 code 5 0.000000"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The objects are shared by all rows, so whatever an earlier row left in the journals
        // would count against this one.
        forgetReceived();
        change(c.act);
        EXPECT_EQ(*c.received, c.expected);
        EXPECT_EQ(everythingReceived(), c.expected) << "no other node hears of it";
    }
    EXPECT_TRUE(absoluteMapping->getHasBeenCaught());
}

TEST_F(HardwareControlMessagesTest, TheNodesReportsReachTheApplicationAndNothingGoesBack) {
    auto withDouble = [](double value) {
        return std::unique_ptr<engine::Arguments>(engine::Arguments::createWithDouble(value));
    };
    auto withBool = [](bool value) {
        return std::unique_ptr<engine::Arguments>(engine::Arguments::createWithBool(value));
    };
    // The arguments are destroyed when deliver returns, so the model object has to take what it
    // needs during the call. Touch reports pass null.
    auto deliver = [](core::EngineObject* to, unsigned int message, std::unique_ptr<engine::Arguments> arguments) {
        to->onMessage(message, arguments.get());
    };
    struct Case {
        char const* name;
        std::function<void()> act;
        Journal sent;
    };
    Case const cases[] = {
        {"touch reports of every kind of control",
         [&] {
             // Report 0 becomes operation 10766 and report 1 operation 10767, whatever the kind of
             // control. Only object_id tells the controls apart.
             deliver(relative.get(), 0, nullptr);
             deliver(relative.get(), 1, nullptr);
             deliver(absolute.get(), 0, nullptr);
             deliver(button.get(), 1, nullptr);
         },
         {"invoke_operation_request object_id=21 operation_id=10766",
          "invoke_operation_request object_id=21 operation_id=10767",
          "invoke_operation_request object_id=22 operation_id=10766",
          "invoke_operation_request object_id=23 operation_id=10767"}},
        {"an absolute control's value is an attribute update",
         [&] { deliver(absolute.get(), 4, withDouble(0.75)); },
         {"double_value_change_request object_id=22 property_id=10750 value=0.75"}},
        {"a button's press and release carry the pressure",
         [&] {
             deliver(button.get(), 4, withDouble(1.0));
             deliver(button.get(), 5, withDouble(0.5));
         },
         {"invoke_operation_request object_id=23 operation_id=10788 arguments=1.0",
          "invoke_operation_request object_id=23 operation_id=10789 arguments=0.5"}},
        {"an absolute mapping's caught state is an attribute update",
         [&] {
             // Both states fall into one act, so the update to true is replaced and only false is
             // sent.
             deliver(absoluteMapping.get(), 2, withBool(true));
             deliver(absoluteMapping.get(), 2, withBool(false));
         },
         {"bool_value_change_request object_id=25 property_id=10754 value=false"}},
        {"updates of one attribute are reduced to the newest, invocations never",
         [&] {
             // Four reports make three requests: the update to 0.5 gives way to the one to 0.25,
             // while both touches stay. The surviving update comes out after the second touch
             // although it was delivered before it.
             deliver(absolute.get(), 4, withDouble(0.5));
             deliver(absolute.get(), 0, nullptr);
             deliver(absolute.get(), 4, withDouble(0.25));
             deliver(absolute.get(), 0, nullptr);
         },
         {"invoke_operation_request object_id=22 operation_id=10766",
          "invoke_operation_request object_id=22 operation_id=10766",
          "double_value_change_request object_id=22 property_id=10750 value=0.25"}},
        {"other ids are ignored",
         [&] {
             // Ids 4, 5 and 6 are what the model sends to a relative control's node; coming the
             // other way they mean nothing. Id 2 is a report for the absolute mapping but not for
             // the relative one.
             deliver(relative.get(), 4, withDouble(1.0));
             deliver(relative.get(), 5, withDouble(1.0));
             deliver(relative.get(), 6, withDouble(1.0));
             deliver(absolute.get(), 2, nullptr);
             deliver(absolute.get(), 7, withDouble(1.0));
             deliver(button.get(), 6, nullptr);
             deliver(button.get(), 7, nullptr);
             deliver(relativeMapping.get(), 2, withBool(true));
             deliver(absoluteMapping.get(), 0, withDouble(0.5));
             deliver(controller.get(), 0, nullptr);
         },
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        forgetReceived();
        // The controller is the root of the tree: the controls hang below it and the mappings
        // below them, so one call collects the requests of every object in the rows.
        Journal const sent = documenttest::sentBy(
            controller.get(), [&](pindra::client::Client*) { change(c.act); }, describeWithArguments);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(everythingReceived(), Journal{}) << "the model sends its nodes nothing back";
    }
    // 0.25 is the last report of id 4 to the absolute control. The ignored id 7 with 1.0 must not
    // have changed it.
    EXPECT_EQ(absolute->getValue(), 0.25);
    EXPECT_FALSE(absoluteMapping->getHasBeenCaught());
}

} // namespace
