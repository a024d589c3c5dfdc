// Hardware controls on real value-atom nodes: the take-over modes of absolute controls, relative controls
// continuously and in steps, touch reaching the parameters' model objects, the application and the
// track's recorder, and the reports that a moved parameter and a caught mapping send.
#include "model-gen/mavro_core/AbsoluteHardwareControlClass.h"
#include "model-gen/mavro_core/AbsoluteHardwareControlParameterMappingClass.h"
#include "model-gen/mavro_core/BooleanValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueAtomClass.h"
#include "model-gen/mavro_core/DecimalValueTypeBase.h"
#include "model-gen/mavro_core/DecimalValueTypeClass.h"
#include "model-gen/mavro_core/HardwareControlParameterMappingClass.h"
#include "model-gen/mavro_core/IndexedValueAtomClass.h"
#include "model-gen/mavro_core/IndexedValueItemBase.h"
#include "model-gen/mavro_core/IndexedValueItemClass.h"
#include "model-gen/mavro_core/IndexedValueTypeBase.h"
#include "model-gen/mavro_core/IndexedValueTypeClass.h"
#include "model-gen/mavro_core/RelativeHardwareControlClass.h"
#include "model-gen/mavro_core/RelativeHardwareControlParameterMappingClass.h"
#include "model-gen/mavro_core/TrackRecorderClass.h"
#include "model-gen/mavro_core/ValueAtomClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "src/main/cpp/test/RealtimeAllocationHook.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtom.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtom.h"
#include "src/main/model-cpp/atoms/values/IndexedValueAtomNode.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControl.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlNode.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlParameterMapping.h"
#include "src/main/model-cpp/hardware/AbsoluteHardwareControlParameterMappingNode.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControl.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControlNode.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControlParameterMapping.h"
#include "src/main/model-cpp/hardware/RelativeHardwareControlParameterMappingNode.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace core = mvr::core;
using base::core::SmartPtr;
using Lines = std::vector<std::string>;
using Mapping = core::AbsoluteHardwareControlParameterMappingNode;
using componenttest::make;

// The ids are fixed because the expected request lines spell them out, as in object_id=11 for the
// first mapping.
constexpr int32_t CONTROL_ID = 10;

// A value atom that writes the touches its node reports, under its id.
template <typename Atom>
class TouchHeard : public Atom {
public:
    // The line is written before the call goes on to the real class, so the atom still sends its
    // request to the application.
    void beginTouchByController() override {
        journal->push_back(std::to_string(this->getManagedObjectId()) + " begins");
        Atom::beginTouchByController();
    }
    void endTouchByController() override {
        journal->push_back(std::to_string(this->getManagedObjectId()) + " ends");
        Atom::endTouchByController();
    }
    // Not owned, and null until heard() sets it. A touch before that would write through a null
    // pointer.
    Lines* journal = nullptr;
};

// Sets defaults, id and journal, but attaches no value type, unlike decimal() below. That is
// enough for tests that only touch the atom.
template <typename Atom>
SmartPtr<TouchHeard<Atom>> heard(pindra::core::ClassDefinition* definition, int32_t id, Lines* journal) {
    SmartPtr<TouchHeard<Atom>> atom(new TouchHeard<Atom>());
    atom->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(atom.get());
    atom->initId(id);
    atom->journal = journal;
    return atom;
}
// absoluteControl() counts up from here, so a second mapping would get 12. The tests that give
// their atom the id 12 map one parameter each, which keeps the ids apart.
constexpr int32_t MAPPING_ID = 11;

class HardwareControlledParameterTest : public componenttest::NodeChangeFixture {
protected:
    // From the outside in: the control's node holds the mappings' nodes, and those point at the
    // parameters' nodes.
    void TearDown() override {
        controlNode.reset();
        nodes.clear();
        NodeChangeFixture::TearDown();
    }

    // A decimal atom over 0..range at the normalized value, with its node.
    core::DecimalValueAtomNode* decimal(double normalized, double range = 1.0, int32_t id = 0) {
        // The type gets its bounds and is attached to the atom before the value is set and the
        // node is built.
        auto type = modeltest::withDefaults<core::DecimalValueTypeBase>(core::DecimalValueTypeClass::getInstance());
        type->doSetMin(0.0);
        type->doSetMax(range);
        auto atom = modeltest::withDefaults<core::DecimalValueAtom>(core::DecimalValueAtomClass::getInstance(), id);
        core::ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type.get());
        // The atom stores the plain value, not the normalized one: 0.25 over a range of 200 is
        // stored as 50.
        atom->doSetValue(normalized * range);
        types.push_back(type);
        return adopt<core::DecimalValueAtomNode>(atom);
    }
    // An indexed atom over `count` items, at index 0.
    core::IndexedValueAtomNode* indexed(int32_t count) {
        auto type = modeltest::withDefaults<core::IndexedValueTypeBase>(core::IndexedValueTypeClass::getInstance());
        for (int32_t i = 0; i < count; ++i) {
            auto item = modeltest::withDefaults<core::IndexedValueItemBase>(core::IndexedValueItemClass::getInstance());
            // The ids start at 100 so that they differ from the indices. The atom's value is an
            // item's id, while its node counts from 0, and a mix-up of the two would show at once.
            item->doSetId(100 + i);
            type->doAddItem(item.get(), type->getItemCount());
        }
        auto atom = modeltest::withDefaults<core::IndexedValueAtom>(core::IndexedValueAtomClass::getInstance());
        core::ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type.get());
        // 100 is the id of the first item, which is index 0 for the node.
        atom->doSetValue(100);
        types.push_back(type);
        return adopt<core::IndexedValueAtomNode>(atom);
    }
    core::BooleanValueAtomNode* boolean(int32_t id = 0) {
        auto atom = modeltest::withDefaults<core::BooleanValueAtom>(core::BooleanValueAtomClass::getInstance(), id);
        return adopt<core::BooleanValueAtomNode>(atom);
    }
    // Builds the node by hand and binds it to its atom, so that a mapping's node can find it
    // through the atom. Atoms and nodes are appended together: atoms[0] belongs to the first node
    // made. The fixture owns both, and the returned pointer is only a loan.
    template <typename Node, typename Atom>
    Node* adopt(SmartPtr<Atom> const& atom) {
        auto* node = new Node(atom.get());
        core::EngineObject::assignNodeCreatedInPlace(atom.get(), node);
        atoms.push_back(SmartPtr<core::ValueAtom>(atom.get()));
        nodes.emplace_back(node);
        return node;
    }

    // An absolute control whose mappings (range 0..1) move the given atoms, in order, with the control's
    // node built from the model.
    core::AbsoluteHardwareControlNode* absoluteControl(std::vector<core::ValueAtom*> const& parameters,
                                                       bool immediate = false) {
        // Replaces the former control while controlNode may still hold that control's node. The
        // tests that call this in a loop therefore reset controlNode at the end of each round.
        absolute = modeltest::withDefaults<core::AbsoluteHardwareControl>(
            core::AbsoluteHardwareControlClass::getInstance(), CONTROL_ID);
        core::AbsoluteHardwareControlClass::getInstance()->getShouldTakeOverImmediatelyAttributeDefinition()->initValue(
            absolute.get(), immediate);
        // Everything happens in one change, with the control's node built last: by then each
        // mapping has its parameter and its place in the list.
        change([&] {
            int32_t id = MAPPING_ID;
            for (core::ValueAtom* parameter : parameters) {
                auto mapping = modeltest::withDefaults<core::AbsoluteHardwareControlParameterMapping>(
                    core::AbsoluteHardwareControlParameterMappingClass::getInstance(), id++);
                mapping->doSetMaxNormalizedValue(1.0);
                // The parameter is set before the mapping joins the control, so the mapping's node
                // finds it when it is built.
                core::HardwareControlParameterMappingClass::getInstance()
                    ->getParameterRelationshipDefinition()
                    ->initValue(mapping.get(), parameter);
                absolute->doAddParameterMapping(mapping.get(), absolute->getParameterMappingCount());
            }
            controlNode.reset(absolute->createEngineObjectNode());
        });
        return dynamic_cast<core::AbsoluteHardwareControlNode*>(controlNode.get());
    }
    // Both casts are unchecked: absoluteControl() must have run, and i must be below the number of
    // its parameters.
    Mapping* absoluteMapping(size_t i) const {
        return static_cast<Mapping*>(
            static_cast<core::ContinuousHardwareControlNode*>(controlNode.get())->getMappings().getChildAt(i));
    }

    std::vector<SmartPtr<pindra::core::ModelObject>> types;
    std::vector<SmartPtr<core::ValueAtom>> atoms;
    // Owns the parameters' nodes. It is declared after atoms, so without the clearing in TearDown
    // the nodes would still be destroyed before their atoms.
    std::vector<std::unique_ptr<core::EngineObjectNode>> nodes;
    SmartPtr<core::AbsoluteHardwareControl> absolute;
    std::unique_ptr<core::EngineObjectNode> controlNode;
};

TEST_F(HardwareControlledParameterTest, EveryValueNodeButATimeSignatureIsAControlledParameter) {
    core::DecimalValueAtomNode* d = decimal(0.25, 200.0);
    core::IndexedValueAtomNode* i = indexed(5);
    core::BooleanValueAtomNode* b = boolean();
    // The order here gives the mappings their indices, so absoluteMapping(k) below belongs to
    // cases[k].
    absoluteControl({atoms[0].get(), atoms[1].get(), atoms[2].get()});
    struct Case {
        char const* name;
        core::EngineObjectNode* node;
        bool stepped;
        double normalized;
    } const cases[] = {{"decimal", d, false, 0.25}, {"indexed", i, true, 0.0}, {"boolean", b, true, 0.0}};
    for (size_t k = 0; k < std::size(cases); ++k) {
        Case const& c = cases[k];
        SCOPED_TRACE(c.name);
        // The mapping's node was given the parameter's node by the model.
        core::HardwareControlledParameter* parameter = absoluteMapping(k)->getParameter();
        ASSERT_NE(nullptr, parameter);
        // The node reaches the interface through a cross cast, since a node and a controlled
        // parameter are separate bases. The two pointers must name the same interface object.
        EXPECT_EQ(dynamic_cast<core::HardwareControlledParameter*>(c.node), parameter);
        EXPECT_EQ(c.stepped, parameter->isSteppedForController());
        // The decimal atom holds 50 of 200 and reports 0.25: the range is already divided out.
        EXPECT_DOUBLE_EQ(c.normalized, parameter->getNormalizedValue());
    }
}

TEST_F(HardwareControlledParameterTest, AbsoluteControlsTakeOverADecimalParameterByMode) {
    struct Step {
        double fader;
        double parameter; // normalized, after the move
        bool caught;
    };
    struct Case {
        char const* name;
        int mode;
        bool immediate;
        std::vector<Step> steps;
    } const cases[] = {
        // Far below, still below, across the value (caught), then it follows.
        {"catch, passing over",
         Mapping::CATCH,
         false,
         {{0.1, 0.5, false}, {0.3, 0.5, false}, {0.6, 0.6, true}, {0.2, 0.2, true}}},
        // Coming within 0.05 from above without passing.
        {"catch, close enough", Mapping::CATCH, false, {{0.9, 0.5, false}, {0.54, 0.54, true}, {0.7, 0.7, true}}},
        {"immediate mode", Mapping::IMMEDIATE, false, {{0.1, 0.1, true}, {0.9, 0.9, true}}},
        {"take over immediately", Mapping::CATCH, true, {{0.1, 0.1, true}, {0.9, 0.9, true}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Nodes before atoms, as each node refers to its atom. Afterwards the new atom is atoms[0]
        // again.
        nodes.clear();
        atoms.clear();
        core::DecimalValueAtomNode* parameter = decimal(0.5, 200.0);
        core::AbsoluteHardwareControlNode* control = absoluteControl({atoms[0].get()}, c.immediate);
        Mapping* mapping = absoluteMapping(0);
        for (Step const& s : c.steps) {
            SCOPED_TRACE(s.fader);
            // The mapping is called directly, with flag and mode as arguments, so each row tries
            // its combination without going through the control's own setting.
            mapping->hardwareControlMovedTo(control, c.immediate, s.fader, c.mode);
            EXPECT_NEAR(s.parameter, parameter->getNormalizedValue(), 1e-6);
            EXPECT_NEAR(s.parameter * 200.0, parameter->getCurrentValue(), 1e-4);
            EXPECT_EQ(s.caught, mapping->isCaught());
        }
        // The old mapping's node goes before the next round clears the parameter's node that it
        // points at.
        controlNode.reset();
    }
}

// Catches at 0.52, which is 0.02 from 0.5, then lets the document set 0.9. The next fader move,
// from 0.52 to 0.3, neither passes 0.9 nor comes within 0.05 of it, so the mapping lets go and the
// document's value stands.
TEST_F(HardwareControlledParameterTest, ACaughtFaderLetsGoOnceTheDocumentChangesTheParameter) {
    core::DecimalValueAtomNode* parameter = decimal(0.5);
    core::AbsoluteHardwareControlNode* control = absoluteControl({atoms[0].get()});
    Mapping* mapping = absoluteMapping(0);
    mapping->hardwareControlMovedTo(control, false, 0.52, Mapping::CATCH);
    ASSERT_TRUE(mapping->isCaught());
    auto* atom = static_cast<core::DecimalValueAtom*>(atoms[0].get());
    // Inside change(), so the node has the new value before the fader moves again.
    change([&] { atom->doSetValue(0.9); });
    ASSERT_FLOAT_EQ(0.9f, parameter->getCurrentValue());
    mapping->hardwareControlMovedTo(control, false, 0.3, Mapping::CATCH);
    EXPECT_FALSE(mapping->isCaught());
    EXPECT_FLOAT_EQ(0.9f, parameter->getCurrentValue());
}

TEST_F(HardwareControlledParameterTest, ValueScalingClosesTheGapInProportion) {
    struct Case {
        double from, to, expected;
    };
    // Up from 0.78 to 0.8 with the parameter at 0.4: 3 times 0.02; down from 0.82: 0.5 times -0.02.
    Case const cases[] = {{0.78, 0.8, 0.46}, {0.82, 0.8, 0.39}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.from);
        nodes.clear();
        atoms.clear();
        core::DecimalValueAtomNode* parameter = decimal(0.4);
        core::AbsoluteHardwareControlNode* control = absoluteControl({atoms[0].get()});
        Mapping* mapping = absoluteMapping(0);
        // The first position is only remembered. The tolerance is 1e-6, wider than with the fake
        // parameter, because the atom keeps its value as a float.
        mapping->hardwareControlMovedTo(control, false, c.from, Mapping::VALUE_SCALING);
        EXPECT_NEAR(0.4, parameter->getNormalizedValue(), 1e-6);
        mapping->hardwareControlMovedTo(control, false, c.to, Mapping::VALUE_SCALING);
        EXPECT_NEAR(c.expected, parameter->getNormalizedValue(), 1e-6);
        EXPECT_FALSE(mapping->isCaught());
        controlNode.reset();
    }
}

TEST_F(HardwareControlledParameterTest, RelativeControlsMoveContinuousParametersAndKeepWhatTheRangeRefuses) {
    core::DecimalValueAtomNode* parameter = decimal(0.5);
    // The mapping's sensitivity of 0.8 and the control's 0.5 multiply, so 0.4 of each turn reaches
    // the parameter.
    core::RelativeHardwareControlParameterMappingNode mapping(nullptr, parameter, 0.0, 1.0, 0.8);
    core::RelativeHardwareControlNode control(nullptr, 0.5, 0.0);
    control.addChildNode(core::ContinuousHardwareControlNode::MAPPINGS, &mapping, 0);
    struct Step {
        double turn;
        double parameter;
    } const steps[] = {
        {0.1, 0.54},  // 0.1 x 0.5 x 0.8
        {1.0, 0.94},  // 0.4 more
        {0.4, 1.0},   // 0.16 wanted, 0.06 taken: the range's end refuses the rest
        {0.25, 1.0},  // still at the end
        {-0.25, 0.9}, // turning back moves at once, by the whole amount
        {0.0, 0.9},   // no turn, no change
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(s.turn);
        // The rows share one parameter and build on each other, so their order matters. The step
        // size is 0, which is no obstacle here because a decimal parameter is not stepped.
        control.adjustValue(s.turn, false);
        EXPECT_NEAR(s.parameter, parameter->getNormalizedValue(), 1e-6);
        // The parameter takes every value within the range: what is left over is its rounding only.
        EXPECT_NEAR(0.0, mapping.getRemainder(), 1e-6);
    }
    control.removeChildNode(core::ContinuousHardwareControlNode::MAPPINGS, &mapping, 0);
}

// The rows run on one atom and start from wherever the one before ended. Bounds are normalized and
// are turned into indices: with ten items, 0.5 as the upper bound ends at index 5, and 0.45 as the
// lower bound begins at index 4.
TEST_F(HardwareControlledParameterTest, SteppedParametersMoveWithinTheMappingsRange) {
    core::IndexedValueAtomNode* ten = indexed(10);
    struct Step {
        int steps;
        double lo, hi;
        int32_t index;
    } const steps[] = {{1, 0.0, 0.5, 1},  {1, 0.0, 0.5, 2},   {3, 0.0, 0.5, 5}, {1, 0.0, 0.5, 5},
                       {-2, 0.0, 0.5, 3}, {-1, 0.45, 1.0, 4}, {9, 0.0, 1.0, 9}, {-20, 0.0, 1.0, 0}};
    for (Step const& s : steps) {
        // The result is held within the bounds even if it started outside. From index 3, one step
        // down within 0.45 to 1.0 gives 4 and not 2, and nine steps up from 4 end at 9.
        ten->adjustByStepsFromController(s.steps, s.lo, s.hi, nullptr);
        EXPECT_EQ(s.index, ten->getValue()) << s.steps << " in " << s.lo << ".." << s.hi;
    }
    ten->setNormalizedValueFromController(nullptr, 0.55);
    EXPECT_EQ(5, ten->getValue());
    ten->setNormalizedValueFromController(nullptr, 1.0);
    EXPECT_EQ(9, ten->getValue());
    // Index 9 of ten items reads back as exactly 1.0, so the top of the range is the last item,
    // not the count.
    EXPECT_DOUBLE_EQ(1.0, ten->getNormalizedValue());

    core::BooleanValueAtomNode* b = boolean();
    struct Switch {
        bool stepsUp;
        bool on;
    } const switches[] = {{true, true}, {true, true}, {false, false}};
    for (Switch const& s : switches) {
        // A step sets the state rather than toggling it: the second step up leaves the switch on.
        b->adjustByStepsFromController(s.stepsUp ? 1 : -1, 0.0, 1.0, nullptr);
        EXPECT_EQ(s.on, b->getValue());
    }
    // The border belongs to the upper half: 0.5 switches on and 0.49 switches off.
    b->setNormalizedValueFromController(nullptr, 0.5);
    EXPECT_TRUE(b->getValue());
    b->setNormalizedValueFromController(nullptr, 0.49);
    EXPECT_FALSE(b->getValue());

    // Through a relative mapping (sensitivity 1, step size 0.1): 0.25 is 2 steps and 0.05 left over.
    core::IndexedValueAtomNode* five = indexed(5);
    core::RelativeHardwareControlParameterMappingNode mapping(nullptr, five, 0.0, 1.0, 1.0);
    core::RelativeHardwareControlNode control(nullptr, 1.0, 0.1);
    control.addChildNode(core::ContinuousHardwareControlNode::MAPPINGS, &mapping, 0);
    control.adjustValue(0.25, false);
    EXPECT_EQ(2, five->getValue());
    EXPECT_NEAR(0.05, mapping.getRemainder(), 1e-9);
    // The mapping is a local, so it leaves the control's list before either of them is destroyed.
    control.removeChildNode(core::ContinuousHardwareControlNode::MAPPINGS, &mapping, 0);
}

TEST_F(HardwareControlledParameterTest, AMovedParameterAndACaughtMappingReportToTheirModelObjects) {
    // The id 12 lets the expected lines tell the parameter's request from that of the mapping,
    // which is 11.
    core::DecimalValueAtomNode* parameter = decimal(0.5, 1.0, 12);
    core::AbsoluteHardwareControlNode* control = absoluteControl({atoms[0].get()});
    Lines const sent = documenttest::sentBy(absolute.get(), [&](pindra::client::Client*) {
        // Close enough: caught and set; then followed (no second report of the flag).
        absoluteMapping(0)->hardwareControlMovedTo(control, false, 0.53, Mapping::CATCH);
        // Already caught, so this move only sets the value.
        absoluteMapping(0)->hardwareControlMovedTo(control, false, 0.6, Mapping::CATCH);
        // The nodes' reports must reach the model while sentBy is still collecting, so idle() runs
        // inside it.
        idle();
    });
    // The parameter's two moves reach the application as one "set_document_value_from_engine".
    EXPECT_EQ(sent, (Lines{"bool_value_change_request object_id=11 property_id=10754 value=true",
                           "invoke_operation_request object_id=12 operation_id=9800"}));
    // The report also changes the model object itself, not only the application's copy.
    EXPECT_TRUE(static_cast<core::AbsoluteHardwareControlParameterMapping*>(absolute->getParameterMappingAt(0))
                    ->getHasBeenCaught());
    EXPECT_FLOAT_EQ(0.6f, parameter->getCurrentValue());
}

TEST_F(HardwareControlledParameterTest, TouchReachesEveryMappedParameterInOrderAndEndsItsRecording) {
    Lines journal;
    // The ids 21 and 22 appear both in the journal and in the requests, which makes the order of
    // the mappings visible.
    auto first = heard<core::DecimalValueAtom>(core::DecimalValueAtomClass::getInstance(), 21, &journal);
    auto second = heard<core::BooleanValueAtom>(core::BooleanValueAtomClass::getInstance(), 22, &journal);
    core::DecimalValueAtomNode* firstNode = adopt<core::DecimalValueAtomNode>(first);
    adopt<core::BooleanValueAtomNode>(second);
    auto recorderModel = modeltest::withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    core::TrackRecorderNode recorder(recorderModel.get(), nullptr);
    // Only the first node gets a recorder, so that the single entry checked below can come from
    // that parameter alone.
    firstNode->setTrackRecorderNode(&recorder);
    core::AbsoluteHardwareControlNode* control = absoluteControl({first.get(), second.get()});

    // The application hears of the first parameter's touch (the second belongs to no client here).
    Lines const began = documenttest::sentBy(first.get(), [&](pindra::client::Client*) {
        control->beginTouch(false);
        idle();
    });
    // Both atoms hear of the touch, in the order of the mappings, although only the first one's
    // request is collected.
    EXPECT_EQ(journal, (Lines{"21 begins", "22 begins"}));
    EXPECT_EQ(began, (Lines{"invoke_operation_request object_id=21 operation_id=10744"}));
    // Beginning a touch leaves nothing with the recorder; the entry comes when the touch ends.
    EXPECT_EQ(0u, recorder.getPendingAutomationChangeCount());
    // Touching again while touched changes nothing.
    control->beginTouch(false);
    idle();
    // Still the two lines from the first touch: the node knows that it is touched and does not
    // pass a second begin on.
    EXPECT_EQ(2u, journal.size());

    journal.clear();
    Lines const ended = documenttest::sentBy(first.get(), [&](pindra::client::Client*) {
        control->endTouch(false);
        idle();
    });
    EXPECT_EQ(journal, (Lines{"21 ends", "22 ends"}));
    EXPECT_EQ(ended, (Lines{"invoke_operation_request object_id=21 operation_id=10745"}));
    // Only the first parameter's track has a recorder.
    ASSERT_EQ(1u, recorder.getPendingAutomationChangeCount());
    core::TrackRecorderNode::PendingAutomationValueChange const& entry = recorder.getPendingAutomationChange(0);
    // Entries name the atom through its base class, so the pointer is converted before the
    // comparison. Time and both values are 0, as the entry marks an end of touch and not a
    // movement.
    EXPECT_EQ(static_cast<core::ValueAtom*>(first.get()), entry.atom);
    EXPECT_EQ(0, entry.time);
    EXPECT_EQ(0.0, entry.newValue);
    EXPECT_EQ(0.0, entry.previousValue);
    EXPECT_EQ(3, int(entry.type));
}

// Touches and moves three kinds of parameter on the path the audio thread takes and counts
// allocations meanwhile. A recorder is attached to each node, so its bookkeeping is counted too.
TEST_F(HardwareControlledParameterTest, MovingAndTouchingAllocateNothingOnTheAudioThread) {
    core::DecimalValueAtomNode* d = decimal(0.5);
    core::IndexedValueAtomNode* i = indexed(8);
    core::BooleanValueAtomNode* b = boolean();
    auto recorderModel = modeltest::withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    core::TrackRecorderNode recorder(recorderModel.get(), nullptr);
    for (core::ValueAtomNode* node : {static_cast<core::ValueAtomNode*>(d), static_cast<core::ValueAtomNode*>(i),
                                      static_cast<core::ValueAtomNode*>(b)})
        node->setTrackRecorderNode(&recorder);
    // Takes over immediately, so each move reaches the parameters without a catch first.
    core::AbsoluteHardwareControlNode* control =
        absoluteControl({atoms[0].get(), atoms[1].get(), atoms[2].get()}, true);
    // Makes this thread stand in for the audio thread: the nodes work with the current manager. It
    // is set back to null before the final idle().
    mvr::core::NodeManager::setCurrent(&manager);
    // Once, so that whatever is made at first use exists.
    control->beginTouch(true);
    control->setValue(0.1, true);
    control->endTouch(true);
    idle();
    // Counting starts only after one complete round and an idle(), so that things made once at
    // first use are not counted.
    enginetest::startCountingAllocations();
    for (int k = 0; k < 20; ++k) {
        control->beginTouch(true);
        // Alternates between 0.9 and 0.2 because an unchanged value does nothing. With one fixed
        // value, the rounds after the first would measure no movement at all.
        control->setValue(k % 2 == 0 ? 0.9 : 0.2, true);
        control->endTouch(true);
    }
    // The count is taken before anything else runs: idle() and the checks may allocate as they
    // like.
    long const allocations = enginetest::stopCountingAllocations();
    mvr::core::NodeManager::setCurrent(nullptr);
    idle();
    EXPECT_EQ(allocations, 0);
    // Every touch ends once per parameter; each value a controller moved is a plain value change
    // beside it (no automation plays here).
    size_t touchEnds = 0, valueChanges = 0;
    for (size_t k = 0; k < recorder.getPendingAutomationChangeCount(); ++k) {
        auto const type = recorder.getPendingAutomationChange(k).type;
        touchEnds += type == core::TrackRecorderNode::TOUCH_ENDED ? 1 : 0;
        valueChanges += type == core::TrackRecorderNode::VALUE_CHANGE ? 1 : 0;
    }
    // One round before the counting and 20 during it, each with three parameters: 21 x 3 = 63 ends
    // of touch.
    EXPECT_EQ(21u * 3u, touchEnds);
    // The two kinds must add up to the whole, so no entry of a third kind has slipped in.
    EXPECT_EQ(recorder.getPendingAutomationChangeCount(), touchEnds + valueChanges);
    EXPECT_GT(valueChanges, 0u);
}

TEST_F(HardwareControlledParameterTest, TakeOverRowsMoveTheParameterAndReportTheCaughtState) {
    // Shared by the rows. The mapping's state is sent as an attribute update and the parameter's
    // movement as an operation, so several moves within one row still make a single line each.
    std::string const caught = "bool_value_change_request object_id=11 property_id=10754 value=true";
    std::string const moved = "invoke_operation_request object_id=12 operation_id=9800";
    struct Case {
        char const* name;
        double start;
        int mode;
        std::vector<double> positions;
        // One entry for each position, in the same order; the loop below uses one index for both.
        std::vector<double> after; // normalized, after each position
        bool caught;
        Lines sent;
    } const cases[] = {
        {"catch: the move from 0.6 to 0.8 passes 0.7",
         0.7,
         Mapping::CATCH,
         {0.1, 0.3, 0.6, 0.8},
         {0.7, 0.7, 0.7, 0.8},
         true,
         {caught, moved}},
        {"catch: 0.68 is close enough to 0.7", 0.7, Mapping::CATCH, {0.68}, {0.68}, true, {caught, moved}},
        // 0.8 + (-0.2 / -0.6) x 0.2.
        {"value scaling: the first position is only remembered",
         0.8,
         Mapping::VALUE_SCALING,
         {0.2, 0.4},
         {0.8, 0.8 + 0.2 / 3.0},
         false,
         {moved}},
        // The ordinal 2 names no mode: nothing is moved, caught or reported, also at the parameter's value.
        {"mode 2", 0.5, 2, {0.1, 0.5, 0.9}, {0.5, 0.5, 0.5}, false, {}},
    };
    // Each row gets a fresh parameter and control, because a mapping remembers the last fader
    // position and whether it is caught. Either would carry over into the next row.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        nodes.clear();
        atoms.clear();
        core::DecimalValueAtomNode* parameter = decimal(c.start, 1.0, 12);
        // The control does not take over immediately, so the mode of the row decides.
        core::AbsoluteHardwareControlNode* control = absoluteControl({atoms[0].get()});
        Lines const sent = documenttest::sentBy(absolute.get(), [&](pindra::client::Client*) {
            for (size_t i = 0; i < c.positions.size(); ++i) {
                // The value is checked after each move and not only at the end. The first row
                // therefore shows that 0.6, which is 0.1 short of 0.7, does not catch yet.
                absoluteMapping(0)->hardwareControlMovedTo(control, false, c.positions[i], c.mode);
                EXPECT_NEAR(c.after[i], parameter->getNormalizedValue(), 1e-6) << c.positions[i];
            }
            idle();
        });
        EXPECT_EQ(c.caught, absoluteMapping(0)->isCaught());
        EXPECT_EQ(sent, c.sent);
        controlNode.reset();
    }
}

TEST_F(HardwareControlledParameterTest, AParameterMovedElsewhereAfterACatchIsReportedUncaughtAtTheNextMovement) {
    // The returned node is not needed; the fixture owns it, and atoms[0] leads to its atom.
    decimal(0.5, 1.0, 12);
    core::AbsoluteHardwareControlNode* control = absoluteControl({atoms[0].get()});
    Mapping* mapping = absoluteMapping(0);
    Lines const first = documenttest::sentBy(absolute.get(), [&](pindra::client::Client*) {
        mapping->hardwareControlMovedTo(control, false, 0.52, Mapping::CATCH);
        idle();
    });
    EXPECT_EQ(first, (Lines{"bool_value_change_request object_id=11 property_id=10754 value=true",
                            "invoke_operation_request object_id=12 operation_id=9800"}));
    auto* atom = static_cast<core::DecimalValueAtom*>(atoms[0].get());
    Lines const second = documenttest::sentBy(absolute.get(), [&](pindra::client::Client*) {
        // The document's change sends nothing by itself, and the mapping does not notice it yet.
        // The catch is compared with the parameter only when the fader moves, so the report
        // follows the next line.
        change([&] { atom->doSetValue(0.9); });
        // From 0.52 to 0.3 the fader stays far from 0.9, so there is no new catch. The parameter
        // is left alone, which is why no operation of object 12 is expected.
        mapping->hardwareControlMovedTo(control, false, 0.3, Mapping::CATCH);
        idle();
    });
    EXPECT_EQ(second, (Lines{"bool_value_change_request object_id=11 property_id=10754 value=false"}));
    EXPECT_FALSE(static_cast<core::AbsoluteHardwareControlParameterMapping*>(absolute->getParameterMappingAt(0))
                     ->getHasBeenCaught());
}

// Calls the mappings directly, so the turn arrives without being added to the control's list. The
// control's sensitivity is 1.0, and the step size comes with each call.
TEST_F(HardwareControlledParameterTest, RelativeRowsWithBoundsAnInvertedRangeAndSteps) {
    // Bounds 0.2 to 0.8 from 0.5: +0.1 gives 0.6, +0.3 stops at 0.8 and keeps nothing of the rest.
    core::DecimalValueAtomNode* bounded = decimal(0.5);
    core::RelativeHardwareControlParameterMappingNode within(nullptr, bounded, 0.2, 0.8, 1.0);
    core::RelativeHardwareControlNode encoder(nullptr, 1.0, 0.0);
    within.hardwareControlAdjusted(&encoder, 0.1, 0.0);
    EXPECT_NEAR(0.6, bounded->getNormalizedValue(), 1e-6);
    // 0.6 + 0.3 would be 0.9, above the bound. The parameter stops at 0.8 and the 0.1 beyond it is
    // gone, not put aside for a later turn.
    within.hardwareControlAdjusted(&encoder, 0.3, 0.0);
    EXPECT_NEAR(0.8, bounded->getNormalizedValue(), 1e-6);
    EXPECT_NEAR(0.0, within.getRemainder(), 1e-6);
    // Inverted bounds: up moves down.
    core::DecimalValueAtomNode* inverted = decimal(0.5);
    // The bounds are given the wrong way round, 0.8 first: 0.5 - 0.1 = 0.4.
    core::RelativeHardwareControlParameterMappingNode downwards(nullptr, inverted, 0.8, 0.2, 1.0);
    downwards.hardwareControlAdjusted(&encoder, 0.1, 0.0);
    EXPECT_NEAR(0.4, inverted->getNormalizedValue(), 1e-6);

    // Step size 0.25: three times +0.1 make one step and leave 0.05; -0.1 drops that and keeps -0.1.
    core::IndexedValueAtomNode* stepped = indexed(10);
    // The rows share one mapping, so the remainder runs on: 0.1, 0.2, then 0.3, which is one step
    // of 0.25 and 0.05 over. The last row turns back, drops the 0.05 and stays short of a step, so
    // the index stays at 1.
    core::RelativeHardwareControlParameterMappingNode steps(nullptr, stepped, 0.0, 1.0, 1.0);
    struct Step {
        double amount;
        int32_t index;
        double remainder;
    } const rows[] = {{0.1, 0, 0.1}, {0.1, 0, 0.2}, {0.1, 1, 0.05}, {-0.1, 1, -0.1}};
    for (Step const& row : rows) {
        // The step size of 0.25 comes with the call and is the one that counts; the control was
        // built with 0.
        steps.hardwareControlAdjusted(&encoder, row.amount, 0.25);
        EXPECT_EQ(row.index, stepped->getValue()) << row.amount;
        EXPECT_NEAR(row.remainder, steps.getRemainder(), 1e-9) << row.amount;
    }
    // A hair below a whole step counts as the step.
    core::IndexedValueAtomNode* hair = indexed(10);
    core::RelativeHardwareControlParameterMappingNode almost(nullptr, hair, 0.0, 1.0, 1.0);
    // 0.24995 / 0.25 is 0.9998. Sums of small turns often end just short like this through
    // rounding, and simply cutting off the fraction would lose the step. The remainder is then
    // exactly 0, not slightly negative.
    almost.hardwareControlAdjusted(&encoder, 0.24995, 0.25);
    EXPECT_EQ(1, hair->getValue());
    EXPECT_EQ(0.0, almost.getRemainder());
}

TEST_F(HardwareControlledParameterTest, MappingsOfAParameterWhoseNodeLeftTheTreeMoveNothing) {
    // Built by hand instead of with decimal(), because that one puts the node into the fixture's
    // list. Here the node has to belong to the atom, so that it can be deleted through the model.
    auto type = modeltest::withDefaults<core::DecimalValueTypeBase>(core::DecimalValueTypeClass::getInstance());
    type->doSetMax(1.0);
    auto atom = modeltest::withDefaults<core::DecimalValueAtom>(core::DecimalValueAtomClass::getInstance(), 12);
    core::ValueAtomClass::getInstance()->getValueTypeRelationshipDefinition()->initValue(atom.get(), type.get());
    atom->doSetValue(0.5);
    // The atom's own node, which the node manager retires.
    change([&] { atom->createEngineObjectNode(); });
    ASSERT_NE(nullptr, dynamic_cast<core::DecimalValueAtomNode*>(atom->getNode()));
    // Takes over immediately, so the single move below reaches the parameter without a catch.
    core::AbsoluteHardwareControlNode* control = absoluteControl({atom.get()}, true);
    auto* node = static_cast<core::DecimalValueAtomNode*>(atom->getNode());
    // Shows first that the mapping works; without this the silence afterwards would prove nothing.
    control->setValue(0.25, false);
    EXPECT_NEAR(0.25, node->getNormalizedValue(), 1e-6);
    // Applying the delete record lets the mappings go, before the node comes back to be destroyed.
    change([&] { atom->deleteEngineObjectNode(); });
    // The pointer is already null before idle() runs, that is, before the old node is destroyed.
    // There is no moment in which a moving control could reach a dead node.
    EXPECT_EQ(nullptr, absoluteMapping(0)->getParameter());
    idle();
    // Only after idle() has the atom let go of its node. The local pointer node is dangling from
    // here on and must not be used again.
    EXPECT_EQ(nullptr, atom->getNode());
    // Under the address sanitizer a call into the retired node would stop here.
    control->setValue(0.75, true);
    // Moves and touches both go through the mapping's parameter pointer, so each path is tried
    // after the parameter has left.
    control->beginTouch(true);
    control->endTouch(true);
    idle();
}

} // namespace
