// The member message of forwarded attributes and the narrow int32 fields: the generated hook sends 0x40000000
// plus the member id, with the value as its kind travels, only when the application's change stores a different
// value; a narrow field refuses the application's change beyond its range.
#include "model-gen/mavro_core/NestedDeviceChainSlotClass.h"
#include "model-gen/mavro_core/NumericDomain.h"
#include "model-gen/mavro_core/SliceToDeviceOperationClass.h"
#include "model-gen/mavro_core/SumAtomClass.h"
#include "model-gen/mavro_preferences/AudioIoDeviceClass.h"
#include "model-gen/model_gen_test/SignalGadgetBase.h"
#include "model-gen/model_gen_test/SignalGadgetClass.h"
#include "model-gen/model_gen_test/WidgetClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/MessageRecordingNode.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using mvr::model_gen_test::SignalGadgetBase;
using mvr::model_gen_test::SignalGadgetClass;

using Gadget = componenttest::Recorded<SignalGadgetBase>;

class ForwardedMembers : public componenttest::NodeChangeFixture {
protected:
    // Walks the property definitions so that each member starts from its declared default. The
    // cases below rely on these: gain 0.5, enabled false and domain LINEAR are what makes a change
    // to the same value an equal one.
    base::core::SmartPtr<Gadget> gadget() {
        base::core::SmartPtr<Gadget> object(new Gadget);
        object->afterAllocation();
        for (auto* property : SignalGadgetClass::getInstance()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(object.get());
        return object;
    }
};

} // namespace

TEST_F(ForwardedMembers, AStoredChangeSendsTheMemberMessageAndNothingElseDoes) {
    auto* definition = SignalGadgetClass::getInstance();
    // Compares unequal to everything, itself included. Two cases expect silence, one with NaN as
    // the new value and one with it as the stored value, so a hook that decided with a plain !=
    // would send in both and fail.
    double const nan = std::nan("");
    // An empty journal means that nothing may be sent. A journal line starts with the message id
    // in decimal: 1073742364 is 0x40000000 (1073741824) plus 540 for gain, and enabled and domain
    // follow with 541 and 542.
    struct Case {
        char const* name;
        std::function<void(Gadget*)> before; // initValue, as a read stores
        std::function<void(Gadget*)> edit;   // the application's change
        componenttest::Journal sent;
    } const cases[] = {
        {"an equal double",
         nullptr,
         [&](Gadget* g) { definition->getGainAttributeDefinition()->doSetValue(g, 0.5); },
         {}},
        {"a NaN for a double", nullptr, [&](Gadget* g) { g->doSetGain(nan); }, {}},
        {"a double over a stored NaN",
         [&](Gadget* g) { definition->getGainAttributeDefinition()->initValue(g, nan); },
         [&](Gadget* g) { g->doSetGain(1.0); },
         {}},
        {"a different double",
         nullptr,
         [&](Gadget* g) { definition->getGainAttributeDefinition()->doSetValue(g, 0.25); },
         {"1073742364 code 5 0.250000"}},
        {"an equal bool", nullptr, [&](Gadget* g) { g->doSetEnabled(false); }, {}},
        {"a different bool",
         nullptr,
         [&](Gadget* g) { definition->getEnabledAttributeDefinition()->doSetValue(g, true); },
         {"1073742365 code 3 true"}},
        {"an enumeration value travels as its id",
         nullptr,
         [&](Gadget* g) { definition->getDomainAttributeDefinition()->doSetValue(g, mvr::core::NumericDomain::LOG); },
         {"1073742366 code 2 7"}},
        {"an equal enumeration value",
         nullptr,
         [&](Gadget* g) { g->doSetDomain(mvr::core::NumericDomain::LINEAR); },
         {}},
        {"an int32 is stored only",
         nullptr,
         [&](Gadget* g) { definition->getStepsAttributeDefinition()->doSetValue(g, 12); },
         {}},
        {"initValue runs no hook",
         nullptr,
         [&](Gadget* g) {
             // Both values differ from the defaults and the node already exists, so the silence
             // comes from the way of storing and not from an equal value.
             definition->getGainAttributeDefinition()->initValue(g, 0.75);
             definition->getEnabledAttributeDefinition()->initValue(g, true);
         },
         {}},
        {"the engine's change only stores",
         nullptr,
         [&](Gadget* g) {
             // The plain setters stand against the doSet ones: these values differ from the
             // defaults too, yet no message may follow.
             g->setGain(0.125);
             g->setEnabled(true);
             g->setDomain(mvr::core::NumericDomain::PITCH);
         },
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object for each case, since a value or journal left by an earlier case would
        // decide whether the next change counts as different.
        auto g = gadget();
        // Most cases leave this null, and calling an empty std::function throws.
        if (c.before)
            c.before(g.get());
        std::unique_ptr<mvr::core::EngineObjectNode> node;
        // The node is built in a change of its own, after the case's preparation and before its
        // edit, so the edit meets an object that already has its node.
        change([&] { node.reset(g->createEngineObjectNodeHierarchy()); });
        change([&] { c.edit(g.get()); });
        // Compares the whole journal, so a surplus message fails a case just as a missing one
        // does.
        EXPECT_EQ(g->sent, c.sent);
        // Released by hand so that idle() runs after the node is gone and while the object is
        // still alive.
        node.reset();
        idle();
    }
    // No node is created for this object: the changes have to be stored even when there is none,
    // and steps, which sends nothing, is stored like the others.
    auto g = gadget();
    g->doSetGain(0.25);
    g->doSetDomain(mvr::core::NumericDomain::LOG);
    g->doSetSteps(12);
    g->setEnabled(true);
    EXPECT_EQ(g->getGain(), 0.25);
    EXPECT_EQ(g->getDomain(), mvr::core::NumericDomain::LOG);
    EXPECT_EQ(g->getSteps(), 12);
    EXPECT_TRUE(g->getEnabled());
    EXPECT_EQ(SignalGadgetBase::GAIN_MESSAGE, 0x40000000u + 540u);
}

// A narrow field holds its whole declared range; the application's change beyond it is refused with a line on
// standard error and leaves the value, where storing would truncate it.
TEST(NarrowFields, TheDeclaredRangeFitsAndAChangeBeyondItIsRefused) {
    modeltest::registeredModel();
    auto* definition = SignalGadgetClass::getInstance();
    base::core::SmartPtr<Gadget> g(new Gadget);
    g->afterAllocation();
    // The narrow storage must not show in the getter's type: callers get a full int32_t whatever
    // the field's width.
    EXPECT_EQ(sizeof(g->getSteps()), sizeof(int32_t)) << "read widened";
    // Values go in through the definition and come back through the object's own getter, so a
    // field too narrow for its range shows up as a different number. Steps and offset fit in eight
    // bits, span needs sixteen, and count uses the whole int32 range.
    struct Case {
        pindra::core::Int32AttributeDefinition* member;
        std::function<int32_t()> get;
        int32_t low, high;
    } const cases[] = {
        {definition->getStepsAttributeDefinition(), [&] { return g->getSteps(); }, 1, 64},
        {definition->getOffsetAttributeDefinition(), [&] { return g->getOffset(); }, -100, 100},
        {definition->getSpanAttributeDefinition(), [&] { return g->getSpan(); }, 1, 10000},
        {definition->getCountAttributeDefinition(), [&] { return g->getCount(); }, INT32_MIN, INT32_MAX},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.member->getName()));
        // Takes both ends through both ways of storing. For steps, 1 is initialised and changed to
        // 64, then 64 is initialised and changed to 1.
        for (int32_t extreme : {c.low, c.high}) {
            c.member->initValue(g.get(), extreme);
            EXPECT_EQ(c.get(), extreme);
            c.member->doSetValue(g.get(), c.low == extreme ? c.high : c.low);
            EXPECT_EQ(c.get(), c.low == extreme ? c.high : c.low);
        }
    }
    // 10 lies inside both ranges and is the value that the refused changes below must leave in
    // place.
    definition->getStepsAttributeDefinition()->initValue(g.get(), 10);
    definition->getSpanAttributeDefinition()->initValue(g.get(), 10);
    testing::internal::CaptureStderr();
    definition->getStepsAttributeDefinition()->doSetValue(g.get(), 65);
    // 266 is 256 + 10, so a check made after narrowing would see the stored value and stay silent.
    // The expected line shows that the range is tested on the full int32.
    definition->getStepsAttributeDefinition()->doSetValue(g.get(), 266); // 10 once cut to eight bits
    definition->getSpanAttributeDefinition()->doSetValue(g.get(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: 65 is outside the range 1 to 64 of steps\n"
              "Refused a change from the application: 266 is outside the range 1 to 64 of steps\n"
              "Refused a change from the application: 0 is outside the range 1 to 10000 of span\n");
    EXPECT_EQ(g->getSteps(), 10);
    EXPECT_EQ(g->getSpan(), 10);
}

// The generator narrows a field from its declared range alone: members of the real modules that name no
// storage of their own keep their extremes, in the object and in compact binary, where they still travel as
// int32, and refuse the application's change beyond them.
TEST(NarrowFields, FieldsNarrowedFromTheirRangeAloneKeepItAndRefuseWhatLiesBeyond) {
    // The ranges differ in what they need: 0 to 9 fits in eight bits of either sign, 0 to 128 is
    // one more than a signed eight-bit field can hold, and -2048 to 2048 needs more than eight
    // bits.
    struct Case {
        pindra::core::ClassDefinition* type;
        char const* member;
        int32_t low, high;
        bool readBack = true; // false: the object alone lacks required members, so its bytes are not read
    } const cases[] = {
        {mvr::core::SumAtomClass::getInstance(), "inputs", 0, 99},
        {mvr::core::NestedDeviceChainSlotClass::getInstance(), "subtrack_sends_count", 0, 9},
        {mvr::core::SliceToDeviceOperationClass::getInstance(), "max_slices_to_create", 0, 128, false},
        {mvr::preferences::AudioIoDeviceClass::getInstance(), "recording_correction_offset", -2048, 2048},
        {mvr::model_gen_test::WidgetClass::getInstance(), "level", 0, 10},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.member);
        auto object = modeltest::withDefaults<pindra::core::ModelObject>(c.type, 77);
        ASSERT_NE(object.get(), nullptr);
        // The cast gives null for a member that is not an int32 attribute. The assertion then ends
        // the whole test, not just this case, before the pointer is used.
        auto* member = dynamic_cast<pindra::core::Int32AttributeDefinition*>(
            c.type->getPropertyDefinition(base::core::String(c.member)));
        ASSERT_NE(member, nullptr);
        for (int32_t extreme : {c.low, c.high}) {
            member->initValue(object.get(), extreme);
            EXPECT_EQ(member->getInt32Value(object.get()), extreme);
            // The object is written in every case, even where the bytes are not read back.
            std::vector<unsigned char> bytes =
                modeltest::bytesOf(object.get(), pindra::core::WriteOptions::ALL_PROPERTIES);
            if (!c.readBack)
                continue;
            auto read = modeltest::registeredModel()->readObject(bytes, pindra::core::ReadOptions::ALL_PROPERTIES);
            ASSERT_NE(read.get(), nullptr);
            EXPECT_EQ(member->getInt32Value(read.get()), extreme);
        }
        // 0 and -1 differ in every bit: in exactly four consecutive bytes when the member travels as an int32.
        std::vector<unsigned char> written[2];
        for (size_t i = 0; i < 2; ++i) {
            // Stores 0 and then -1. This has to be initValue, because -1 lies below most of these
            // ranges and doSetValue would refuse it. A field that kept -1 as an unsigned byte
            // would write 255 and differ from 0 in one byte only.
            member->initValue(object.get(), -static_cast<int32_t>(i));
            written[i] = modeltest::bytesOf(object.get(), pindra::core::WriteOptions::ALL_PROPERTIES);
        }
        // Equal sizes are needed before the loop may use one index for both vectors.
        ASSERT_EQ(written[0].size(), written[1].size());
        std::vector<size_t> differing;
        for (size_t i = 0; i < written[0].size(); ++i)
            if (written[0][i] != written[1][i])
                differing.push_back(i);
        // The count comes first, since front and back need a non-empty vector. Four ascending
        // positions whose ends lie 3 apart can only be consecutive.
        ASSERT_EQ(differing.size(), 4u);
        EXPECT_EQ(differing.back() - differing.front(), 3u);
        // The loop above left -1 in the field, so an in-range value is restored for the refusals
        // to preserve. For inputs the three attempts are 100, -1 and 355, and 355 cut to eight
        // bits is 99, the value already stored.
        member->initValue(object.get(), c.high);
        testing::internal::CaptureStderr();
        member->doSetValue(object.get(), c.high + 1);
        member->doSetValue(object.get(), c.low - 1);
        member->doSetValue(object.get(), c.high + 256); // what an eight-bit field would take as the stored value
        std::string const range = " is outside the range " + std::to_string(c.low) + " to " + std::to_string(c.high) +
                                  " of " + c.member + "\n";
        // The text is compared as a whole, so the three refusals must appear in the order of the
        // calls, with nothing else on standard error.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Refused a change from the application: " + std::to_string(c.high + 1) + range +
                      "Refused a change from the application: " + std::to_string(c.low - 1) + range +
                      "Refused a change from the application: " + std::to_string(c.high + 256) + range);
        EXPECT_EQ(member->getInt32Value(object.get()), c.high);
    }
}
