// Hardware control nodes move their mapped parameters on the audio thread: absolute controls with the
// take-over modes, relative controls in steps or continuously with a remainder, touch reaching every
// mapped parameter, and the reports to the model objects.
#include "model-gen/mavro_core/AbsoluteHardwareControlClass.h"
#include "model-gen/mavro_core/AbsoluteHardwareControlParameterMappingClass.h"
#include "model-gen/mavro_core/ButtonHardwareControlClass.h"
#include "model-gen/mavro_core/HardwareControllerClass.h"
#include "model-gen/mavro_core/RelativeHardwareControlClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControl.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlNode.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlParameterMapping.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlParameterMappingNode.h"
#include "src/main/model-cpp/hardware/ButtonHardwareControl.h"
#include "src/main/model-cpp/hardware/ButtonHardwareControlNode.h"
#include "src/main/model-cpp/hardware/HardwareController.h"
#include "src/main/model-cpp/hardware/HardwareControllerNode.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControl.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControlNode.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControlParameterMappingNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

namespace core = mvr::core;
using Mapping = core::AbsoluteHardwareControlParameterMappingNode;

// A parameter that only holds its value, optionally stepped, and writes the steps it is asked for.
class FakeParameter : public core::HardwareControlledParameter, public core::EngineObjectNode {
public:
    // There is no model object behind this node, so the tests read its public counters directly.
    explicit FakeParameter(double value, bool stepped = false)
        : EngineObjectNode(nullptr), value(value), stepped(stepped) {}
    double getNormalizedValue() const override { return value; }
    // Counts every call, also one that repeats the present value. A count that stays the same
    // therefore shows that the mapping did not call at all.
    void setNormalizedValueFromController(core::HardwareControlNode*, double v) override {
        value = v;
        ++sets;
    }
    bool isSteppedForController() const override { return stepped; }
    // Adds up the signed step counts and ignores the bounds; value stays untouched. The tests see
    // what the mapping asked for, not what a real parameter would make of it.
    void adjustByStepsFromController(int n, double, double, core::HardwareControlNode*) override { steps += n; }
    void beginTouchByController(core::HardwareControlNode*) override { ++touches; }
    void endTouchByController(core::HardwareControlNode*) override { --touches; }

    double value;
    bool stepped;
    int sets = 0;
    int steps = 0;
    // Begins minus ends: 1 while touched once, 0 when balanced, and -1 after an end without a
    // begin.
    int touches = 0;
};

TEST(HardwareControlNodeTest, CatchTakesOverOnlyOnceTheFaderPassesTheValue) {
    FakeParameter parameter(0.5);
    Mapping mapping(nullptr, &parameter, 0.0, 1.0);
    core::AbsoluteHardwareControlNode control(nullptr, 0.0, false);
    struct Step {
        double fader;
        double parameterAfter;
        bool caught;
    };
    // Far below: nothing; still below: nothing; across the value: caught and set; then it follows.
    Step const steps[] = {{0.1, 0.5, false}, {0.3, 0.5, false}, {0.6, 0.6, true}, {0.2, 0.2, true}};
    for (Step const& s : steps) {
        SCOPED_TRACE(s.fader);
        mapping.hardwareControlMovedTo(&control, false, s.fader, Mapping::CATCH);
        EXPECT_DOUBLE_EQ(s.parameterAfter, parameter.value);
        EXPECT_EQ(s.caught, mapping.isCaught());
    }
    // Something else moves the parameter: caught no more until the fader comes within 0.05.
    parameter.value = 0.8;
    // The parameter is at 0.8, no longer at the 0.2 the mapping last set, so the catch is given
    // up. The move from 0.2 to 0.3 neither passes 0.8 nor comes near it.
    mapping.hardwareControlMovedTo(&control, false, 0.3, Mapping::CATCH);
    EXPECT_FALSE(mapping.isCaught());
    EXPECT_DOUBLE_EQ(0.8, parameter.value);
    // 0.76 is 0.04 below 0.8 and so within 0.05: the mapping catches again without passing the
    // value, and the parameter jumps to the fader.
    mapping.hardwareControlMovedTo(&control, false, 0.76, Mapping::CATCH);
    EXPECT_TRUE(mapping.isCaught());
    EXPECT_DOUBLE_EQ(0.76, parameter.value);
}

// With the flag off the mode is IMMEDIATE; with the flag on it is CATCH, so there the flag alone
// must skip the catching. The ends of the fader's travel, 0.0 and 1.0, land on the ends of the
// mapping's range, 0.2 and 0.6.
TEST(HardwareControlNodeTest, ImmediateModeOrFlagSetsAtOnceWithinTheRange) {
    for (bool flag : {false, true}) {
        FakeParameter parameter(0.5);
        Mapping mapping(nullptr, &parameter, 0.2, 0.6);
        core::AbsoluteHardwareControlNode control(nullptr, 0.0, flag);
        mapping.hardwareControlMovedTo(&control, flag, 0.0, flag ? Mapping::CATCH : Mapping::IMMEDIATE);
        EXPECT_DOUBLE_EQ(0.2, parameter.value);
        mapping.hardwareControlMovedTo(&control, flag, 1.0, flag ? Mapping::CATCH : Mapping::IMMEDIATE);
        EXPECT_DOUBLE_EQ(0.6, parameter.value);
    }
}

TEST(HardwareControlNodeTest, ValueScalingClosesTheGapInProportion) {
    struct Case {
        double from, to, expected;
    };
    // Up from 0.78 to 0.8 with the parameter at 0.4: (0.4 - 1) / (0.8 - 1) = 3 times 0.02. Down from
    // 0.82 to 0.8: 0.4 / 0.8 = 0.5 times -0.02.
    Case const cases[] = {{0.78, 0.8, 0.46}, {0.82, 0.8, 0.39}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.from);
        FakeParameter parameter(0.4);
        Mapping mapping(nullptr, &parameter, 0.0, 1.0);
        core::AbsoluteHardwareControlNode control(nullptr, 0.0, false);
        // Scaling works on the distance between two fader positions, so the first one is only
        // remembered and the parameter stays at 0.4.
        mapping.hardwareControlMovedTo(&control, false, c.from, Mapping::VALUE_SCALING);
        EXPECT_DOUBLE_EQ(0.4, parameter.value) << "no last hardware value yet";
        mapping.hardwareControlMovedTo(&control, false, c.to, Mapping::VALUE_SCALING);
        // 0.4 + 3 x 0.02 = 0.46 and 0.4 - 0.5 x 0.02 = 0.39. The factor is the parameter's
        // distance to the end it is heading for, divided by the fader's distance to that same end.
        EXPECT_NEAR(c.expected, parameter.value, 1e-12);
        // Scaling never needs a catch, so the flag stays off even though the parameter has moved.
        EXPECT_FALSE(mapping.isCaught());
    }
}

TEST(HardwareControlNodeTest, RelativeStepsKeepTheRemainder) {
    FakeParameter stepped(0.5, true);
    core::RelativeHardwareControlParameterMappingNode mapping(nullptr, &stepped, 0.0, 1.0, 1.0);
    core::RelativeHardwareControlNode control(nullptr, 1.0, 0.1);
    // 0.25 / 0.1 holds 2 whole steps. The 0.05 left over waits for the next turn in the same
    // direction.
    mapping.hardwareControlAdjusted(&control, 0.25, 0.1);
    EXPECT_EQ(2, stepped.steps);
    EXPECT_NEAR(0.05, mapping.getRemainder(), 1e-12);
    // Turning back drops the remainder first.
    mapping.hardwareControlAdjusted(&control, -0.1, 0.1);
    // The 0.05 left from turning up is dropped, so -0.1 is a full step down and the total goes
    // from 2 to 1. Had it been added, -0.05 would not reach a step and the total would stay at 2.
    EXPECT_EQ(1, stepped.steps);
    EXPECT_NEAR(0.0, mapping.getRemainder(), 1e-12);
    // A step size of 0 moves nothing.
    mapping.hardwareControlAdjusted(&control, 0.3, 0.0);
    EXPECT_EQ(1, stepped.steps);

    // Continuous: sensitivity 0.5 of the control and 0.5 of the mapping; an inverted range reverses.
    FakeParameter continuous(0.5);
    core::RelativeHardwareControlParameterMappingNode inverted(nullptr, &continuous, 1.0, 0.0, 0.5);
    core::RelativeHardwareControlNode encoder(nullptr, 0.5, 0.0);
    encoder.addChildNode(core::ContinuousHardwareControlNode::MAPPINGS, &inverted, 0);
    // 0.1 x 0.5 x 0.5 = 0.025, and the range from 1.0 down to 0.0 turns the sign: 0.5 - 0.025 =
    // 0.475.
    encoder.adjustValue(0.1, false);
    EXPECT_NEAR(0.475, continuous.value, 1e-12);
    // A turn of 0 must not even call the parameter: sets stays at 1 from the turn before.
    encoder.adjustValue(0.0, false);
    EXPECT_EQ(1, continuous.sets);
    // The mapping lives on the stack, so it is taken out of the control's list before the two go
    // out of scope.
    encoder.removeChildNode(core::ContinuousHardwareControlNode::MAPPINGS, &inverted, 0);
}

TEST(HardwareControlNodeTest, AnUnchangedAbsoluteValueDoesNothing) {
    FakeParameter parameter(0.5);
    // Allocated with new and left in the control's list, unlike the stack mappings of the other
    // tests, which are taken out again.
    auto* mapping = new Mapping(nullptr, &parameter, 0.0, 1.0);
    // The control starts at 0.3 and takes over immediately, so nothing but the comparison with its
    // own value can hold back the first setValue.
    core::AbsoluteHardwareControlNode control(nullptr, 0.3, true);
    control.addChildNode(core::ContinuousHardwareControlNode::MAPPINGS, mapping, 0);
    control.setValue(0.3, false);
    EXPECT_EQ(0, parameter.sets);
    control.setValue(0.7, false);
    EXPECT_EQ(1, parameter.sets);
    EXPECT_DOUBLE_EQ(0.7, parameter.value);
    // Messages from the model: the range and a value without a report.
    std::unique_ptr<engine::Arguments> max(engine::Arguments::createWithDouble(0.5));
    // The message changes only the upper bound. The next value then runs through the new range:
    // 1.0 becomes 0.5 for the parameter, while the control itself keeps 1.0.
    mapping->onMessage(core::HardwareControlParameterMappingNode::SET_MAX_NORMALIZED_VALUE, max.get());
    std::unique_ptr<engine::Arguments> value(engine::Arguments::createWithDouble(1.0));
    control.onMessage(core::AbsoluteHardwareControlNode::SET_VALUE, value.get());
    EXPECT_DOUBLE_EQ(0.5, parameter.value);
    EXPECT_DOUBLE_EQ(1.0, control.getValue());
}

// No mappings are attached here: the step size and the touched state belong to the control's node
// itself. The touch messages carry no arguments, so null is passed.
TEST(HardwareControlNodeTest, RelativeControlsTakeTheirStepSizeAndTouchTracksTheMappings) {
    core::RelativeHardwareControlNode control(nullptr, 1.0, 0.1);
    std::unique_ptr<engine::Arguments> step(engine::Arguments::createWithDouble(0.25));
    control.onMessage(core::RelativeHardwareControlNode::SET_STEP_SIZE, step.get());
    EXPECT_DOUBLE_EQ(0.25, control.getStepSize());
    control.onMessage(core::HardwareControlNode::BEGIN_TOUCH_FROM_APPLICATION, nullptr);
    EXPECT_TRUE(control.isTouched());
    control.onMessage(core::HardwareControlNode::END_TOUCH_FROM_APPLICATION, nullptr);
    EXPECT_FALSE(control.isTouched());
}

TEST(HardwareControlNodeTest, ARelativeControlMovesOnlyItsRelativeMappings) {
    FakeParameter moved(0.5);
    FakeParameter kept(0.5);
    core::RelativeHardwareControlParameterMappingNode relative(nullptr, &moved, 0.0, 1.0, 1.0);
    Mapping absolute(nullptr, &kept, 0.0, 1.0);
    core::RelativeHardwareControlNode control(nullptr, 1.0, 0.25);
    // The model keeps an absolute mapping in a relative control's list; its node stays in the list too.
    control.addChildNode(core::ContinuousHardwareControlNode::MAPPINGS, &absolute, 0);
    control.addChildNode(core::ContinuousHardwareControlNode::MAPPINGS, &relative, 1);
    EXPECT_EQ(nullptr, absolute.asRelativeMapping());
    EXPECT_EQ(&relative, relative.asRelativeMapping());
    // 0.25 x 1.0 x 1.0 moves the parameter from 0.5 to 0.75. The control's step size of 0.25 plays
    // no part, since this parameter is not stepped.
    control.adjustValue(0.25, false);
    EXPECT_DOUBLE_EQ(0.75, moved.value);
    EXPECT_EQ(0, kept.sets);
    EXPECT_FALSE(absolute.isCaught());
    // Touch is not a movement: it reaches both parameters.
    control.beginTouch(false);
    EXPECT_EQ(1, moved.touches);
    EXPECT_EQ(1, kept.touches);
    control.endTouch(false);
    // Taken out from the back, so that index 0 is still right for the mapping that remains.
    control.removeChildNode(core::ContinuousHardwareControlNode::MAPPINGS, &relative, 1);
    control.removeChildNode(core::ContinuousHardwareControlNode::MAPPINGS, &absolute, 0);
}

// Zero and NaN are both unusable as step sizes: dividing by either gives no count of steps. The
// mapping must then neither step nor fall back to setting a continuous value, which the last two
// checks cover.
TEST(HardwareControlNodeTest, ASteppedParameterIsNeverAdjustedWithoutAStepSize) {
    for (double stepSize : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(stepSize);
        FakeParameter stepped(0.5, true);
        core::RelativeHardwareControlParameterMappingNode mapping(nullptr, &stepped, 0.0, 1.0, 1.0);
        core::RelativeHardwareControlNode control(nullptr, 1.0, stepSize);
        // One call with a valid step size first: 0.3 / 0.25 is 1 step and leaves 0.05, so that
        // there is a remainder to keep or to drop.
        mapping.hardwareControlAdjusted(&control, 0.3, 0.25);
        ASSERT_NEAR(0.05, mapping.getRemainder(), 1e-12);
        // The remainder keeps what it had, only a turn back drops it.
        mapping.hardwareControlAdjusted(&control, 0.6, stepSize);
        EXPECT_NEAR(0.05, mapping.getRemainder(), 1e-12);
        // The opposite direction drops the 0.05, and the -0.6 is not stored in its place. The
        // remainder is exactly 0, hence the comparison without a tolerance.
        mapping.hardwareControlAdjusted(&control, -0.6, stepSize);
        EXPECT_EQ(0.0, mapping.getRemainder());
        EXPECT_EQ(1, stepped.steps);
        EXPECT_EQ(0, stepped.sets);
    }
}

// 0.5 / 1e-300 is far beyond an int, and converting such a double to int is undefined in C++. The
// count has to be limited first, to the largest int upwards and the smallest downwards.
TEST(HardwareControlNodeTest, AStepSizeTooSmallForAnIntsCountOfStepsMovesByTheLargestCount) {
    for (double amount : {0.5, -0.5}) {
        SCOPED_TRACE(amount);
        FakeParameter stepped(0.5, true);
        core::RelativeHardwareControlParameterMappingNode mapping(nullptr, &stepped, 0.0, 1.0, 1.0);
        core::RelativeHardwareControlNode control(nullptr, 1.0, 1e-300);
        mapping.hardwareControlAdjusted(&control, amount, 1e-300);
        EXPECT_EQ(amount > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min(), stepped.steps);
    }
}

TEST(HardwareControlNodeTest, AMappingWhoseParameterLeftTheTreeMovesAndTouchesNothing) {
    struct Case {
        char const* name;
        // Takes the owning pointer by reference, so that one case can destroy the parameter and
        // the other can leave it alive.
        std::function<void(std::unique_ptr<FakeParameter>&)> leave;
    } const cases[] = {
        {"its delete record applied", [](std::unique_ptr<FakeParameter>& p) { p->releaseControllers(); }},
        {"destroyed", [](std::unique_ptr<FakeParameter>& p) { p.reset(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto parameter = std::make_unique<FakeParameter>(0.5, false);
        core::AbsoluteHardwareControlNode fader(nullptr, 0.0, true);
        core::RelativeHardwareControlNode encoder(nullptr, 1.0, 0.0);
        // Two mappings of different kinds point at the same parameter, and both have to lose their
        // pointer when it leaves.
        Mapping absolute(nullptr, parameter.get(), 0.0, 1.0);
        core::RelativeHardwareControlParameterMappingNode relative(nullptr, parameter.get(), 0.0, 1.0, 1.0);
        absolute.hardwareControlMovedTo(&fader, true, 0.25, Mapping::IMMEDIATE);
        ASSERT_EQ(1, parameter->sets);
        c.leave(parameter);
        // The parameter itself clears the mappings' pointers as it leaves. A mapping has no other
        // way to learn of it, and with a null pointer the calls below do nothing.
        EXPECT_EQ(nullptr, absolute.getParameter());
        EXPECT_EQ(nullptr, relative.getParameter());
        // Under the address sanitizer a call into a destroyed parameter would stop here.
        absolute.hardwareControlMovedTo(&fader, true, 0.75, Mapping::IMMEDIATE);
        relative.hardwareControlAdjusted(&encoder, 0.1, 0.0);
        absolute.parameterTouchBegins(&fader);
        relative.parameterTouchEnds(&encoder);
        // Only the released parameter still exists to be looked at. Its one set is the move to
        // 0.25 from before, and touches would be -1 had the lone end of touch come through.
        if (parameter) {
            EXPECT_EQ(1, parameter->sets);
            EXPECT_DOUBLE_EQ(0.25, parameter->value);
            EXPECT_EQ(0, parameter->touches);
        }
    }
}

} // namespace

namespace {

class HardwareControlModelTest : public componenttest::NodeChangeFixture {};

// Adds two mappings while the control's node exists, clears them, and checks that the node's list
// followed both ways. The mapping objects are released afterwards, in a change of their own, when
// the control's node no longer lists their nodes.
TEST_F(HardwareControlModelTest, ClearingMappingsTakesTheirNodesOutFirst) {
    auto control =
        componenttest::make<core::AbsoluteHardwareControl>(core::AbsoluteHardwareControlClass::getInstance());
    ASSERT_TRUE(control);
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(control->createEngineObjectNode()); });
    auto* controlNode = dynamic_cast<core::AbsoluteHardwareControlNode*>(node.get());
    ASSERT_NE(nullptr, controlNode);
    std::vector<base::core::SmartPtr<core::AbsoluteHardwareControlParameterMapping>> mappings;
    change([&] {
        for (uint64_t i = 0; i < 2; ++i) {
            mappings.push_back(componenttest::make<core::AbsoluteHardwareControlParameterMapping>(
                core::AbsoluteHardwareControlParameterMappingClass::getInstance()));
            control->doAddParameterMapping(mappings.back().get(), i);
        }
    });
    EXPECT_EQ(2u, controlNode->getMappings().getChildCount());
    change([&] { control->doClearParameterMappings(); });
    EXPECT_EQ(0u, controlNode->getMappings().getChildCount());
    EXPECT_EQ(0u, control->getParameterMappingCount());
    change([&] { mappings.clear(); });
    idle();
    // The control's node must still take messages after its mappings' nodes have gone.
    change([&] { control->doSetValue(0.25); });
    EXPECT_DOUBLE_EQ(0.25, controlNode->getValue());
    node.reset();
}

TEST_F(HardwareControlModelTest, ARelativeControlsNodeHearsOfANewStepSize) {
    auto control =
        componenttest::make<core::RelativeHardwareControl>(core::RelativeHardwareControlClass::getInstance());
    ASSERT_TRUE(control);
    std::unique_ptr<core::EngineObjectNode> node;
    change([&] { node.reset(control->createEngineObjectNode()); });
    auto* controlNode = dynamic_cast<core::RelativeHardwareControlNode*>(node.get());
    ASSERT_NE(nullptr, controlNode);
    // Three changes in one go: each reaches the node as its own message, and all must have arrived
    // by the time change() returns.
    change([&] {
        control->doSetStepSize(0.125);
        control->doSetSensitivity(2.0);
        control->beginTouchFromApplication();
    });
    EXPECT_DOUBLE_EQ(0.125, controlNode->getStepSize());
    EXPECT_DOUBLE_EQ(2.0, controlNode->getSensitivity());
    EXPECT_TRUE(controlNode->isTouched());
    change([&] { control->endTouchFromApplication(); });
    EXPECT_FALSE(controlNode->isTouched());
    // The node goes before expectPoolsBack, which would otherwise find it still in use.
    node.reset();
    expectPoolsBack();
}

TEST_F(HardwareControlModelTest, TheControllerNodeBuildsItsControlsNodesOnce) {
    auto controller = componenttest::make<core::HardwareController>(core::HardwareControllerClass::getInstance());
    auto fader = componenttest::make<core::AbsoluteHardwareControl>(core::AbsoluteHardwareControlClass::getInstance());
    auto button = componenttest::make<core::ButtonHardwareControl>(core::ButtonHardwareControlClass::getInstance());
    auto mapping = componenttest::make<core::AbsoluteHardwareControlParameterMapping>(
        core::AbsoluteHardwareControlParameterMappingClass::getInstance());
    ASSERT_TRUE(controller && fader && button && mapping);
    // Added before any node exists, so the fader's node has to pick the mapping up when it is
    // built, not from a later message.
    fader->doAddParameterMapping(mapping.get(), 0);
    // As reading gives them: the list cannot be edited afterwards.
    auto* list = core::HardwareControllerClass::getInstance()->getHardwareControlsRelationshipDefinition();
    for (pindra::core::ModelObject* control :
         {static_cast<pindra::core::ModelObject*>(fader.get()), static_cast<pindra::core::ModelObject*>(button.get())})
        list->addInitItem(controller.get(), list->getFieldPointer(controller.get()), control);
    std::unique_ptr<core::EngineObjectNode> node;
    // Only the controller is asked for a node. The nodes of both controls and of the mapping must
    // come out of this one call.
    change([&] { node.reset(controller->createEngineObjectNode()); });
    auto* controllerNode = dynamic_cast<core::HardwareControllerNode*>(node.get());
    ASSERT_NE(nullptr, controllerNode);
    ASSERT_EQ(2u, controllerNode->getControls().getChildCount());
    auto* faderNode = dynamic_cast<core::AbsoluteHardwareControlNode*>(controllerNode->getControls().getChildAt(0));
    ASSERT_NE(nullptr, faderNode);
    // The node in the controller's list is the very one the fader knows as its own, so later
    // changes to the fader reach it. A second node for the same fader would fail here.
    EXPECT_EQ(faderNode, fader->getNode());
    EXPECT_EQ(1u, faderNode->getMappings().getChildCount());
    EXPECT_NE(nullptr, dynamic_cast<core::ButtonHardwareControlNode*>(controllerNode->getControls().getChildAt(1)));
    node.reset();
}

} // namespace
