// The readout classes as the application sees them: their members' defaults, limits and narrow fields,
// which changes reach their nodes (recording nodes on the real node manager) and which the model refuses,
// the VU meter's operation, and the nodes configured from the model writing their records into a
// segment that a python3 process creates and reads, only while the application asks for them.
#include "base/core/SharedMemory.h"
#include "model-gen/mavro_core/AnalysisAtomClass.h"
#include "model-gen/mavro_core/BooleanObserverAtomClass.h"
#include "model-gen/mavro_core/ChannelCount.h"
#include "model-gen/mavro_core/CyclicBufferAnalysisComponentClass.h"
#include "model-gen/mavro_core/CyclicBufferType.h"
#include "model-gen/mavro_core/EngineAnalysisHelperClass.h"
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/EventPortObserverClass.h"
#include "model-gen/mavro_core/FftOrder.h"
#include "model-gen/mavro_core/GainChangeMeterAtomClass.h"
#include "model-gen/mavro_core/GroupModuleClass.h"
#include "model-gen/mavro_core/IntObserverAtomClass.h"
#include "model-gen/mavro_core/LedAtomClass.h"
#include "model-gen/mavro_core/LightweightOscilloscopeAtomClass.h"
#include "model-gen/mavro_core/NoteLedAtomClass.h"
#include "model-gen/mavro_core/NumericDomain.h"
#include "model-gen/mavro_core/OscilloscopeAtomClass.h"
#include "model-gen/mavro_core/PolyphonicObserverAtomClass.h"
#include "model-gen/mavro_core/PortObserverClass.h"
#include "model-gen/mavro_core/ScopeObserverComponentClass.h"
#include "model-gen/mavro_core/SpectrumAnalyserComponentClass.h"
#include "model-gen/mavro_core/SpectrumReadoutComponentClass.h"
#include "model-gen/mavro_core/TriggerLedAtomClass.h"
#include "model-gen/mavro_core/ValueLedAtomClass.h"
#include "model-gen/mavro_core/VuMeterAtomClass.h"
#include "model-gen/mavro_core/VuMeterDataClass.h"
#include "model-gen/mavro_core/WindowFunction.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/SharedMemoryApplication.h"
#include "pindra/core/BoolAttributeDefinition.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/DoubleAttributeDefinition.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/FloatAttributeDefinition.h"
#include "pindra/core/Int32AttributeDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/analysis/BooleanObserverAtom.h"
#include "src/main/model-cpp/analysis/BooleanObserverAtomNode.h"
#include "src/main/model-cpp/analysis/CyclicBufferAnalysisComponent.h"
#include "src/main/model-cpp/analysis/CyclicBufferAnalysisComponentNode.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelperNode.h"
#include "src/main/model-cpp/analysis/GainChangeMeterAtom.h"
#include "src/main/model-cpp/analysis/IntObserverAtom.h"
#include "src/main/model-cpp/analysis/IntObserverAtomNode.h"
#include "src/main/model-cpp/analysis/LightweightOscilloscopeAtom.h"
#include "src/main/model-cpp/analysis/LightweightOscilloscopeNode.h"
#include "src/main/model-cpp/analysis/NoteLedAtom.h"
#include "src/main/model-cpp/analysis/OscilloscopeAtom.h"
#include "src/main/model-cpp/analysis/OscilloscopeNode.h"
#include "src/main/model-cpp/analysis/PolyphonicObserverAtom.h"
#include "src/main/model-cpp/analysis/PolyphonicObserverAtomNode.h"
#include "src/main/model-cpp/analysis/ScopeObserverComponent.h"
#include "src/main/model-cpp/analysis/ScopeObserverComponentNode.h"
#include "src/main/model-cpp/analysis/SpectrumAnalyserComponent.h"
#include "src/main/model-cpp/analysis/SpectrumAnalyserComponentNode.h"
#include "src/main/model-cpp/analysis/SpectrumReadoutComponent.h"
#include "src/main/model-cpp/analysis/SpectrumReadoutComponentNode.h"
#include "src/main/model-cpp/analysis/TriggerLedAtom.h"
#include "src/main/model-cpp/analysis/TriggerLedAtomNode.h"
#include "src/main/model-cpp/analysis/ValueLedAtom.h"
#include "src/main/model-cpp/analysis/ValueLedAtomNode.h"
#include "src/main/model-cpp/analysis/VuMeterAtom.h"
#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"
#include "src/main/model-cpp/component/GroupModule.h"
#include "src/main/model-cpp/port/EventPortObserver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using base::core::SmartPtr;
using pindra::core::ModelObject;
namespace core = mvr::core;

// --- members as the application sees them ---

TEST(ReadoutMembers, NumbersStartAtTheirDefaultsAndTheNarrowFieldsHoldTheirWholeRange) {
    modeltest::registeredModel();
    struct Case {
        pindra::core::ClassDefinition* type;
        pindra::core::Int32AttributeDefinition* member;
        int32_t value, minimum, maximum;
    };
    // The two members of the integer observer share this definition; the other two cases fetch
    // theirs in place.
    auto* ints = core::IntObserverAtomClass::getInstance();
    Case const cases[] = {
        {ints, ints->getValueAttributeDefinition(), 0, INT32_MIN, INT32_MAX},
        {ints, ints->getValueCountAttributeDefinition(), 16, 2, 64},
        {core::PolyphonicObserverAtomClass::getInstance(),
         core::PolyphonicObserverAtomClass::getInstance()->getDimensionsAttributeDefinition(), 2, 1, 3},
        {core::LightweightOscilloscopeAtomClass::getInstance(),
         core::LightweightOscilloscopeAtomClass::getInstance()->getSignalsCountAttributeDefinition(), 1, 1, 4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.member->getName()));
        auto object = modeltest::withDefaults<ModelObject>(c.type);
        EXPECT_EQ(c.member->getInt32Value(object.get()), c.value);
        // The limits are read as doubles. A double holds each 32-bit integer exactly, so even
        // INT32_MIN and INT32_MAX compare without rounding.
        EXPECT_EQ(c.member->getMinValue()->getDoubleValue(), c.minimum);
        EXPECT_EQ(c.member->getMaxValue()->getDoubleValue(), c.maximum);
        // The application's changes at both ends come back whole from the field.
        for (int32_t end : {c.minimum, c.maximum}) {
            c.member->doSetValue(object.get(), end);
            EXPECT_EQ(c.member->getInt32Value(object.get()), end);
        }
    }
    auto* analyser = core::SpectrumAnalyserComponentClass::getInstance();
    auto spectrum = modeltest::withDefaults<core::SpectrumAnalyserComponent>(analyser);
    EXPECT_EQ(spectrum->getOverlap(), 0.0);
    EXPECT_EQ(analyser->getOverlapAttributeDefinition()->getMinValue()->getDoubleValue(), 0.0);
    EXPECT_EQ(analyser->getOverlapAttributeDefinition()->getMaxValue()->getDoubleValue(), 0.9);
    // The loop sees both classes as plain class definitions, so the member is found by name. The
    // cast to a float attribute is unchecked and rests on the member being declared as one in both
    // classes.
    for (auto* led : {static_cast<pindra::core::ClassDefinition*>(core::TriggerLedAtomClass::getInstance()),
                      static_cast<pindra::core::ClassDefinition*>(core::NoteLedAtomClass::getInstance())}) {
        auto* hold = static_cast<pindra::core::FloatAttributeDefinition*>(
            led->getPropertyDefinition(base::core::String("hold_milliseconds")));
        EXPECT_EQ(hold->getId(), 169);
        // The temporary smart pointer lives until the end of the whole expression, so the raw
        // pointer stays valid while the value is read.
        EXPECT_EQ(hold->getFloatValue(modeltest::withDefaults<ModelObject>(led).get()), 100.0f);
    }
}

TEST(ReadoutMembers, EnumerationsStartAtTheirIdZeroValueAndTheBufferTypeHasNoDefault) {
    modeltest::registeredModel();
    auto scope = modeltest::withDefaults<core::OscilloscopeAtom>(core::OscilloscopeAtomClass::getInstance());
    EXPECT_FALSE(scope->getIsFrozen());
    EXPECT_EQ(scope->getADomain(), core::NumericDomain::LINEAR);
    EXPECT_EQ(scope->getBDomain(), core::NumericDomain::LINEAR);
    auto spectrum =
        modeltest::withDefaults<core::SpectrumAnalyserComponent>(core::SpectrumAnalyserComponentClass::getInstance());
    EXPECT_EQ(spectrum->getWindowFunction(), core::WindowFunction::RECTANGULAR);
    EXPECT_EQ(spectrum->getFftOrder(), core::FftOrder::PARENT);
    auto* cyclic = core::CyclicBufferAnalysisComponentClass::getInstance();
    // Without defaults a component has no usable size and type until initValue has set both, which
    // the cyclic buffer tests below do before they create a node.
    EXPECT_FALSE(cyclic->getBufferTypeAttributeDefinition()->hasADefaultValue());
    EXPECT_FALSE(cyclic->getBufferSizeAttributeDefinition()->hasADefaultValue());
    // The casts to the common base give the list one element type, which the loop needs.
    for (pindra::core::AttributeDefinition* fixed :
         {static_cast<pindra::core::AttributeDefinition*>(cyclic->getBufferSizeAttributeDefinition()),
          static_cast<pindra::core::AttributeDefinition*>(cyclic->getBufferTypeAttributeDefinition())}) {
        EXPECT_TRUE(fixed->isTransient());
        // Not settable means that a later change by the application is refused; the test of the
        // cyclic buffer further down checks the message and that the old values stay.
        EXPECT_FALSE(fixed->isSettable());
    }
}

TEST(ReadoutMembers, ThePolyphonicObserverAndTheScopeObserverOwnASharedMemoryHelperOfTheirOwn) {
    modeltest::registeredModel();
    auto* polyphonic =
        core::PolyphonicObserverAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition();
    auto* scope = core::ScopeObserverComponentClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition();
    // Each of the two classes declares a helper relationship with an id of its own instead of
    // using the one of AnalysisAtomClass. That is why the record tests attach their helpers by
    // hand and do not go through analysisAtom.
    EXPECT_EQ(polyphonic->getId(), 6534);
    EXPECT_EQ(scope->getId(), 7098);
    for (auto* helper : {static_cast<pindra::core::RelationshipDefinition*>(polyphonic),
                         static_cast<pindra::core::RelationshipDefinition*>(scope)}) {
        EXPECT_EQ(helper->getToClass(), core::EngineSharedMemoryHelperClass::getInstance());
        EXPECT_EQ(modeltest::text(helper->getToClass()->getName()), "engine_shared_memory_helper");
    }
    auto atom = modeltest::withDefaults<core::PolyphonicObserverAtom>(core::PolyphonicObserverAtomClass::getInstance());
    // The atom offers no processor. Its test among the records drives it through the process
    // method of its node.
    EXPECT_EQ(atom->getProcessorCreator().getSingleton(), nullptr);
    EXPECT_FALSE(atom->shouldCreateProcessors());
}

TEST(ReadoutMembers, AbstractReadoutsCannotBeAllocatedAndVuMeterDataIsOnlyAnIdentity) {
    modeltest::registeredModel();
    for (pindra::core::ClassDefinition* abstract :
         {static_cast<pindra::core::ClassDefinition*>(core::LedAtomClass::getInstance()),
          static_cast<pindra::core::ClassDefinition*>(core::PortObserverClass::getInstance())}) {
        SCOPED_TRACE(modeltest::text(abstract->getName()));
        EXPECT_TRUE(abstract->isAbstract());
        // EXPECT_DEATH runs the statement in a child process, so the abort ends the child and not
        // the test. The text is matched as a regular expression against what the child wrote to
        // stderr.
        EXPECT_DEATH(abstract->allocate(), "Illegal state: Cannot allocate an instance of a class that is abstract");
    }
    auto* data = core::VuMeterDataClass::getInstance();
    SmartPtr<ModelObject> object(data->allocate());
    EXPECT_NE(object.get(), nullptr);
    // The one entry is the managed object's id, so the class adds no data of its own.
    EXPECT_EQ(modeltest::memberList(data), (std::vector<std::string>{"14 managed_object_ID"}));
}

TEST(ReadoutMembers, APortObserverKeepsItsObjectIndexAndHelperAndWritesTheHelperNowhere) {
    modeltest::registeredModel();
    auto* observers = core::PortObserverClass::getInstance();
    EXPECT_EQ(modeltest::memberList(core::EventPortObserverClass::getInstance(), 1),
              (std::vector<std::string>{"6459 engine_object", "6460 port_index", "6461 engine_shared_memory_helper"}));
    // Two members are kept when an observer is written and the helper is not; the round trip at
    // the end of the test depends on these three flags.
    EXPECT_FALSE(observers->getEngineObjectRelationshipDefinition()->isTransient());
    EXPECT_FALSE(observers->getPortIndexAttributeDefinition()->isTransient());
    EXPECT_TRUE(observers->getEngineSharedMemoryHelperRelationshipDefinition()->isTransient());

    auto observer = modeltest::withDefaults<core::EventPortObserver>(core::EventPortObserverClass::getInstance(), 40);
    auto observed = modeltest::withDefaults<core::VuMeterAtom>(core::VuMeterAtomClass::getInstance(), 41);
    auto helper =
        modeltest::withDefaults<core::EngineSharedMemoryHelper>(core::EngineSharedMemoryHelperClass::getInstance(), 42);
    auto other =
        modeltest::withDefaults<core::EngineSharedMemoryHelper>(core::EngineSharedMemoryHelperClass::getInstance(), 43);
    // initValue is the way in for members that refuse later changes. The values set by these three
    // calls are the ones that must still be there after the doSetValue calls below.
    observers->getEngineObjectRelationshipDefinition()->initValue(observer.get(), observed.get());
    observers->getPortIndexAttributeDefinition()->initValue(observer.get(), 3);
    observers->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(observer.get(), helper.get());

    // Later changes from the application are refused one by one, and the engine goes on.
    testing::internal::CaptureStderr();
    // The capture has to be running before the first refusal. Each refused call writes one line
    // and returns, so the captured text has three lines in the order of the calls.
    observers->getEngineObjectRelationshipDefinition()->doSetValue(observer.get(), nullptr);
    observers->getPortIndexAttributeDefinition()->doSetValue(observer.get(), 7);
    // A different helper is offered, not the same one again, so that an accepted change would show
    // in the pointer compared below.
    observers->getEngineSharedMemoryHelperRelationshipDefinition()->doSetValue(observer.get(), other.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: engine_object is not settable\n"
              "Refused a change from the application: The value of the port_index attribute cannot be changed\n"
              "Refused a change from the application: engine_shared_memory_helper is not settable\n");
    EXPECT_EQ(observer->getEngineObject(), observed.get());
    EXPECT_EQ(observer->getPortIndex(), 3);
    EXPECT_EQ(observer->getEngineSharedMemoryHelper(), helper.get());

    // The default writing leaves the transient helper out; what it writes reads back without one.
    std::vector<unsigned char> const all =
        modeltest::bytesOf(observer.get(), pindra::core::WriteOptions::ALL_PROPERTIES);
    std::vector<unsigned char> const written = modeltest::bytesOf(observer.get());
    // The sizes show that something was left out; the null helper after reading shows what it was.
    EXPECT_LT(written.size(), all.size());
    SmartPtr<ModelObject> read =
        modeltest::registeredModel()->readObject(written, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
    // readObject returns a plain model object, so the cast also checks that the concrete class
    // survived the round trip.
    auto* back = dynamic_cast<core::EventPortObserver*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getPortIndex(), 3);
    EXPECT_EQ(back->getEngineSharedMemoryHelper(), nullptr);
}

// --- changes on their way to the nodes ---

// A node that writes down every message that reaches it: its number, then its values.
class RecordingNode : public core::EngineObjectNode {
public:
    RecordingNode(core::EngineObject const* object, componenttest::Journal* log)
        : EngineObjectNode(object), mLog(log) {}
    // Turns one message into a line: the number, then one word per argument, written according to
    // its slot type. Message 4 with the double 0.75 becomes "4 0.75", and message 2 without
    // arguments becomes "2". The expected journals in the tests below are written in this form.
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        std::string line = std::to_string(message);
        // A message may come with a null argument pointer, which is tested before the count is
        // read; such a message leaves just its number.
        for (int i = 0; arguments != nullptr && i < arguments->getCount(); ++i) {
            switch (arguments->getSlotType(size_t(i))) {
            case engine::Arguments::BOOL:
                line += arguments->getBool(size_t(i)) ? " true" : " false";
                break;
            case engine::Arguments::INT:
                line += " " + std::to_string(arguments->getInt(size_t(i)));
                break;
            case engine::Arguments::DOUBLE: {
                char text[32];
                // With %g trailing zeros go away, so 0.0 is logged as "0" and 0.75 as "0.75". The
                // longest text this format gives for a double fits well into 32 characters.
                std::snprintf(text, sizeof text, " %g", arguments->getDouble(size_t(i)));
                line += text;
                break;
            }
            // An argument of another type is logged as a question mark, so the comparison fails
            // instead of passing over it.
            default:
                line += " ?";
            }
        }
        mLog->push_back(line);
    }

private:
    // Borrowed from the fixture, which has to outlive the node. The fixture's heard function
    // destroys the node before it returns.
    componenttest::Journal* mLog;
};

// A model class whose node is replaced by a recording one. The handling of changes is still that
// of T, so the tests see what the real class sends and replace just the receiving end.
template <typename T>
class Recorded : public T {
public:
    explicit Recorded(componenttest::Journal* log) : mLog(log) {}
    // The caller takes ownership of the new node; heard puts it into a unique_ptr.
    core::EngineObjectNode* doCreateNode() override { return new RecordingNode(this, mLog); }

private:
    componenttest::Journal* mLog;
};

class ReadoutMessages : public componenttest::NodeChangeFixture {
protected:
    componenttest::Journal log;

    // Builds a journaling object of the class and sets its properties to their defaults. The cases
    // named "unchanged" need this: they set a member to the value it already has, and that value
    // must be the default.
    template <typename T>
    SmartPtr<ModelObject> recorded() {
        auto object = componenttest::makeJournaling<Recorded<T>>(&log);
        for (pindra::core::PropertyDefinition* property : object->getDefinition()->getPropertyDefinitions())
            property->initWithDefaultInitialValue(object.get());
        return SmartPtr<ModelObject>(object.get());
    }
    // What the node hears of `edit` (the application's change), with a node or without one.
    componenttest::Journal heard(SmartPtr<ModelObject> const& object, std::function<void(ModelObject*)> const& edit,
                                 bool withNode = true) {
        // Whatever was logged while the object was built or in an earlier run is dropped, so the
        // result belongs to this edit alone.
        log.clear();
        auto* engineObject = dynamic_cast<core::EngineObject*>(object.get());
        // The node is created before the change and dropped after it, so it is there when the
        // change is delivered. Without a node the pointer stays null and the edit runs on the
        // model object alone.
        std::unique_ptr<core::EngineObjectNode> node(withNode ? engineObject->createEngineObjectNode() : nullptr);
        change([&] { edit(object.get()); });
        node.reset();
        return log;
    }
};

TEST_F(ReadoutMessages, ChangesReachTheNodesAsTheirNumberedMessagesAlsoWhenUnchanged) {
    auto* scopes = core::OscilloscopeAtomClass::getInstance();
    auto* light = core::LightweightOscilloscopeAtomClass::getInstance();
    auto* analysers = core::SpectrumAnalyserComponentClass::getInstance();
    auto* ints = core::IntObserverAtomClass::getInstance();
    auto* poly = core::PolyphonicObserverAtomClass::getInstance();
    auto* trigger = core::TriggerLedAtomClass::getInstance();
    auto* notes = core::NoteLedAtomClass::getInstance();
    // The object comes from a function, not as a ready value, because each case needs two fresh
    // objects: one for the run with a node and one for the run without.
    struct Case {
        char const* what;
        std::function<SmartPtr<ModelObject>()> make;
        std::function<void(ModelObject*)> edit;
        componenttest::Journal expected;
    };
    auto scope = [this] { return recorded<core::OscilloscopeAtom>(); };
    auto analyser = [this] { return recorded<core::SpectrumAnalyserComponent>(); };
    // The expected lines begin with the message number. An empty list means that the change is
    // stored in the model but sends nothing to the node, as for the two domains, the FFT order,
    // the observer's value and count, the dimensions and the hold times.
    std::vector<Case> const cases = {
        {"unchanged is_frozen",
         scope,
         [&](ModelObject* o) { scopes->getIsFrozenAttributeDefinition()->doSetValue(o, false); },
         {"3 false"}},
        {"is_frozen",
         scope,
         [&](ModelObject* o) { scopes->getIsFrozenAttributeDefinition()->doSetValue(o, true); },
         {"3 true"}},
        {"a_domain",
         scope,
         [&](ModelObject* o) { scopes->getADomainAttributeDefinition()->doSetValue(o, core::NumericDomain::DECIBEL); },
         {}},
        {"b_domain",
         scope,
         [&](ModelObject* o) { scopes->getBDomainAttributeDefinition()->doSetValue(o, core::NumericDomain::PITCH); },
         {}},
        {"unchanged signals_count",
         [this] { return recorded<core::LightweightOscilloscopeAtom>(); },
         [&](ModelObject* o) { light->getSignalsCountAttributeDefinition()->doSetValue(o, 1); },
         {"2 1"}},
        {"unchanged window",
         analyser,
         [&](ModelObject* o) {
             // The rectangular window has the id 0, so the message carries 0. It is sent although
             // the window was already rectangular.
             analysers->getWindowFunctionAttributeDefinition()->doSetValue(o, core::WindowFunction::RECTANGULAR);
         },
         {"3 0"}},
        // Its id, not its position (3).
        {"Hanning window",
         analyser,
         [&](ModelObject* o) {
             // Enumerations travel as the id of the value. A node that took the number for a
             // position in the list would pick another window.
             analysers->getWindowFunctionAttributeDefinition()->doSetValue(o, core::WindowFunction::HANNING);
         },
         {"3 4"}},
        {"unchanged overlap",
         analyser,
         [&](ModelObject* o) { analysers->getOverlapAttributeDefinition()->doSetValue(o, 0.0); },
         {"4 0"}},
        {"overlap",
         analyser,
         [&](ModelObject* o) { analysers->getOverlapAttributeDefinition()->doSetValue(o, 0.75); },
         {"4 0.75"}},
        {"fft_order",
         analyser,
         [&](ModelObject* o) { analysers->getFftOrderAttributeDefinition()->doSetValue(o, core::FftOrder::K1024); },
         {}},
        {"value",
         [this] { return recorded<core::IntObserverAtom>(); },
         [&](ModelObject* o) { ints->getValueAttributeDefinition()->doSetValue(o, 5); },
         {}},
        {"value_count",
         [this] { return recorded<core::IntObserverAtom>(); },
         [&](ModelObject* o) { ints->getValueCountAttributeDefinition()->doSetValue(o, 32); },
         {}},
        {"dimensions",
         [this] { return recorded<core::PolyphonicObserverAtom>(); },
         [&](ModelObject* o) { poly->getDimensionsAttributeDefinition()->doSetValue(o, 3); },
         {}},
        {"trigger hold_milliseconds",
         [this] { return recorded<core::TriggerLedAtom>(); },
         [&](ModelObject* o) { trigger->getHoldMillisecondsAttributeDefinition()->doSetValue(o, 50.0f); },
         {}},
        {"note hold_milliseconds",
         [this] { return recorded<core::NoteLedAtom>(); },
         [&](ModelObject* o) { notes->getHoldMillisecondsAttributeDefinition()->doSetValue(o, 50.0f); },
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(heard(c.make(), c.edit), c.expected);
        // The same edit on a second fresh object: with no node there is nobody to hear it, and it
        // must still go through.
        EXPECT_EQ(heard(c.make(), c.edit, false), componenttest::Journal{}) << "without a node";
    }
    // Stored all the same, also where nothing is sent.
    auto spectrum = analyser();
    // The returned journal is ignored; this run is made for the value that stays in the object.
    heard(spectrum,
          [&](ModelObject* o) { analysers->getFftOrderAttributeDefinition()->doSetValue(o, core::FftOrder::K1024); });
    EXPECT_EQ(static_cast<core::SpectrumAnalyserComponent*>(spectrum.get())->getFftOrder(), core::FftOrder::K1024);
    expectPoolsBack();
}

TEST_F(ReadoutMessages, TheVuMeterSendsItsNumberOfChannelsForEveryCountAlsoUnchanged) {
    struct Case {
        core::ChannelCount* count;
        char const* expected;
    };
    // The message carries a number of channels, not the id of the enumeration value. PARENT counts
    // as 2 here, SCALAR and MONO both as 1, and SURROUND_5_1 comes out as 0, so a node has to cope
    // with a count of zero.
    Case const cases[] = {{core::ChannelCount::PARENT, "3 2"}, {core::ChannelCount::SCALAR, "3 1"},
                          {core::ChannelCount::MONO, "3 1"},   {core::ChannelCount::STEREO, "3 2"},
                          {core::ChannelCount::QUAD, "3 4"},   {core::ChannelCount::SURROUND_5_1, "3 0"},
                          {core::ChannelCount::OCTA, "3 8"}};
    auto* definition = core::VuMeterAtomClass::getInstance()->getChannelCountAttributeDefinition();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        auto meter = recorded<core::VuMeterAtom>();
        auto set = [&](ModelObject* o) { definition->doSetValue(o, c.count); };
        // The count is set twice in one change. The second call finds its value already stored and
        // must still send the same message again.
        EXPECT_EQ(heard(meter,
                        [&](ModelObject* o) {
                            set(o);
                            set(o);
                        }),
                  (componenttest::Journal{c.expected, c.expected}));
    }
    expectPoolsBack();
}

TEST_F(ReadoutMessages, ResettingThePeakHoldSendsAnEmptyMessageOrReturnsTheBlock) {
    pindra::core::OperationDefinition* operation = nullptr;
    // The operation is found by its id among the definitions of the class. Its name is checked
    // afterwards, so an id that moved to another operation would be noticed.
    for (auto* candidate : core::VuMeterAtomClass::getInstance()->getOperationDefinitions())
        if (candidate->getId() == 4823)
            operation = candidate;
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(modeltest::text(operation->getName()), "tell_engine_to_reset_peak_hold_value");
    for (bool withNode : {false, true}) {
        SCOPED_TRACE(withNode ? "with a node" : "without a node");
        auto meter = recorded<core::VuMeterAtom>();
        SmartPtr<base::core::Object> result;
        // The operation is invoked inside the change, like an edit of a member, and gives no
        // result object. With a node its message is the bare number 2; without one nothing is
        // logged.
        componenttest::Journal const seen = heard(
            meter, [&](ModelObject* o) { result = operation->invoke(o, {}); }, withNode);
        EXPECT_EQ(result.get(), nullptr);
        EXPECT_EQ(seen, withNode ? componenttest::Journal{"2"} : componenttest::Journal{});
        // Checked after both rounds, because the round without a node has no receiver that could
        // give the message's block back.
        expectPoolsBack();
    }
}

TEST_F(ReadoutMessages, TheCyclicBufferTakesItsSizeAndTypeOnceAndRefusesLaterChanges) {
    auto* cyclic = core::CyclicBufferAnalysisComponentClass::getInstance();
    auto component = componenttest::make<core::CyclicBufferAnalysisComponent>(cyclic);
    // Type and size have no defaults, so both are set before the node is created, which takes them
    // over: FLOAT arrives as id 3 with 4 bytes per value.
    cyclic->getBufferTypeAttributeDefinition()->initValue(component.get(), core::CyclicBufferType::FLOAT);
    cyclic->getBufferSizeAttributeDefinition()->initValue(component.get(), 512);
    std::unique_ptr<core::CyclicBufferAnalysisComponentNode> node(
        static_cast<core::CyclicBufferAnalysisComponentNode*>(component->createEngineObjectNode()));
    EXPECT_EQ(node->getBufferTypeId(), 3);
    EXPECT_EQ(node->getBufferSize(), 512);
    EXPECT_EQ(node->getDataTypeSize(), 4u);
    testing::internal::CaptureStderr();
    change([&] {
        cyclic->getBufferSizeAttributeDefinition()->doSetValue(component.get(), 64);
        cyclic->getBufferTypeAttributeDefinition()->doSetValue(component.get(), core::CyclicBufferType::SHORT);
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Refused a change from the application: The value of the buffer_size attribute cannot be changed\n"
              "Refused a change from the application: The value of the buffer_type attribute cannot be changed\n");
    // The refusals must leave the model as it was, not just print their messages.
    EXPECT_EQ(component->getBufferSize(), 512);
    EXPECT_EQ(component->getBufferType(), core::CyclicBufferType::FLOAT);
    node.reset();
}

// --- nodes writing their records, read by the application ---

constexpr unsigned FRAMES = 64;

// Plays both sides of the shared memory: the application's process creates the segment and reads
// it, and the engine's client writes into it. Block b starts at byte b x 16,384; its first 8 bytes
// hold the block's size and the record follows, so the record of block 1 starts at byte 16,392. A
// test makes a model object with its helper, creates the node, connects ports, calls process and
// then reads the record back with word and real.
class ReadoutRecords : public componenttest::NodeChangeFixture {
protected:
    // Room for the largest record here, the oscilloscope's 10,820 bytes.
    static constexpr int BLOCK_SIZE = 16384, BLOCKS = 8;
    // The same byte eight times, so a write at any offset shows, and a 32-bit word that nobody
    // wrote reads 0x5A5A5A5A.
    static constexpr uint64_t UNTOUCHED = 0x5A5A5A5A5A5A5A5Aull;

    // The process id keeps test programs that run side by side from using the same segment.
    std::string const name = "quenda-readout-records-" + std::to_string(getpid());
    std::unique_ptr<sharedmemorytest::Application> application;
    // Keeps the model objects until TearDown. Nodes are local variables of the tests and are gone
    // by then, so a node does not outlive the object it was made for.
    std::vector<SmartPtr<ModelObject>> objects;
    engine::test::TestEngine engine{FRAMES, 48000};
    engine::Context context = engine::test::makeContext(FRAMES);

    void SetUp() override {
        NodeChangeFixture::SetUp();
        // The segment and the sizes in the block headers are in place before the client is made
        // for the same name. Each header first states the full 16,384 bytes; tests that need a
        // smaller block overwrite it before they create their node.
        application = std::make_unique<sharedmemorytest::Application>(name);
        application->createChunk(0, BLOCK_SIZE * BLOCKS);
        for (int block = 0; block < BLOCKS; ++block)
            application->put(0, uint64_t(block) * BLOCK_SIZE, BLOCK_SIZE);
        // A global through which the nodes reach the segment, so it has to be set before a test
        // creates one.
        base::core::engineSharedMemoryClient =
            new base::core::SharedMemoryClient(base::core::String(name.c_str()), BLOCK_SIZE, BLOCKS);
        // Without polling a value LED leaves its record alone, as its test below shows, so the
        // default for these tests is on.
        context.setShouldPoll(true);
    }
    // Takes things down in the reverse order: the model objects go while the client is still
    // there, then the client, then the application with its segment, and the base fixture last.
    void TearDown() override {
        objects.clear();
        base::core::engineSharedMemoryClient = nullptr;
        application.reset();
        NodeChangeFixture::TearDown();
    }
    // The helper of a readout in block `block`, watched by the application or not.
    SmartPtr<core::EngineSharedMemoryHelper> helper(int block, bool watched) {
        auto made =
            modeltest::withDefaults<core::EngineSharedMemoryHelper>(core::EngineSharedMemoryHelperClass::getInstance());
        // The id of a block is its byte offset in the segment, so block 2 has the id 32,768. Block
        // 0 has the id 0, which is a valid place; a test below uses -1 for no block.
        core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
            made.get(), block * BLOCK_SIZE);
        // Decides whether the node writes at all. It is given before the node exists; tests that
        // switch it later do so through change.
        core::EngineAnalysisHelperClass::getInstance()->getShouldBeUpdatedByEngineAttributeDefinition()->initValue(
            made.get(), watched);
        objects.push_back(SmartPtr<ModelObject>(made.get()));
        return made;
    }
    // A shared-memory analysis atom of the class with every member at its default.
    template <typename T>
    SmartPtr<T> analysisAtom(pindra::core::ClassDefinition* definition, int block, bool watched = true) {
        // For classes that use the helper relationship of AnalysisAtomClass. The helper is
        // attached before the caller creates the node, which looks for its block through it.
        auto atom = modeltest::withDefaults<T>(definition);
        core::AnalysisAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
            atom.get(), helper(block, watched).get());
        objects.push_back(SmartPtr<ModelObject>(atom.get()));
        return atom;
    }
    // The application's view of the record of `block`: the 32-bit word at `offset`.
    uint32_t word(int block, uint64_t offset) {
        // The application reads aligned 64-bit words, so the address is rounded down and the
        // wanted half is shifted into place. word(1, 4) asks for byte 16,396: the word at 16,392
        // is fetched and shifted right by 32 bits. Offsets are meant to be multiples of 4; a word
        // that crosses an 8-byte boundary would lose its upper part.
        uint64_t const at = uint64_t(block) * BLOCK_SIZE + 8 + offset;
        return uint32_t(application->get(0, at & ~uint64_t(7)) >> ((at & 7) * 8));
    }
    float real(int block, uint64_t offset) {
        // The bits are copied, not converted, so 0x3F000000 reads as 0.5.
        uint32_t const bits = word(block, offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Fills the record of a block with the pattern in steps of 8 bytes and leaves the header with
    // the block's size as it is. A length that is no multiple of 8 is rounded up.
    void scribble(int block, uint64_t bytes) {
        for (uint64_t at = 0; at < bytes; at += 8)
            application->put(0, uint64_t(block) * BLOCK_SIZE + 8 + at, UNTOUCHED);
    }
    // The counterpart of scribble, with the same start and the same rounding, so both should be
    // called with the same length.
    bool untouched(int block, uint64_t bytes) {
        for (uint64_t at = 0; at < bytes; at += 8)
            if (application->get(0, uint64_t(block) * BLOCK_SIZE + 8 + at) != UNTOUCHED)
                return false;
        return true;
    }
    // The caller owns the node. The cast is unchecked: N has to be the class that the object
    // really creates.
    template <typename N>
    std::unique_ptr<N> nodeOf(core::EngineObject* object) {
        return std::unique_ptr<N>(static_cast<N*>(object->createEngineObjectNode()));
    }
};

// Gives a whole chunk of 64 samples one value. The samples are written directly into the buffer,
// and afterWrite tells the buffer about it, as the tests that write their samples by hand also do.
void fill(engine::AudioOutport& port, float value) {
    engine::AudioBuffer* buffer = port.getBuffer();
    for (unsigned f = 0; f < FRAMES; ++f)
        buffer->data()[f] = value;
    buffer->afterWrite(false);
}

TEST_F(ReadoutRecords, ValueLedsStartAtTheirResetValueAndWriteOnlyMovesAboveTheThreshold) {
    auto led = analysisAtom<core::ValueLedAtom>(core::ValueLedAtomClass::getInstance(), 1);
    auto gain = analysisAtom<core::GainChangeMeterAtom>(core::GainChangeMeterAtomClass::getInstance(), 2);
    auto ledNode = nodeOf<core::ValueLedAtomNode>(led.get());
    auto gainNode = nodeOf<core::ValueLedAtomNode>(gain.get());
    // Both classes use the same node class and differ in the value it starts from and returns to:
    // 0 for the LED, 1 for the gain change meter.
    EXPECT_EQ(ledNode->getValue(), 0.0f);
    EXPECT_EQ(ledNode->getResetValue(), 0.0f);
    EXPECT_EQ(gainNode->getValue(), 1.0f);
    EXPECT_EQ(gainNode->getResetValue(), 1.0f);
    engine::AudioOutport input{1024, 1};
    ledNode->connectInport(0, &input);
    ASSERT_TRUE(ledNode->getProcessFunc().hasFunction());
    struct Step {
        float input;
        bool poll;
        float shown;
    };
    // The second step moves by just 0.001, too little to be written, so the record keeps 0.5. The
    // third moves far enough but comes in a chunk without polling. The fourth repeats the same
    // input with polling and is shown.
    Step const steps[] = {{0.5f, true, 0.5f}, {0.501f, true, 0.5f}, {0.6f, false, 0.5f}, {0.6f, true, 0.6f}};
    for (Step const& s : steps) {
        fill(input, s.input);
        context.setShouldPoll(s.poll);
        ledNode->process(&context);
        EXPECT_EQ(real(1, 0), s.shown) << s.input;
    }
    // This node has had no input at all. Stopping it writes its reset value into block 2.
    gainNode->stopProcessing();
    EXPECT_EQ(real(2, 0), 1.0f) << "a stopped meter shows unity gain";
}

TEST_F(ReadoutRecords, TheTriggerLedIsLitForATenthOfASecondAfterTheLastTrigger) {
    auto led = analysisAtom<core::TriggerLedAtom>(core::TriggerLedAtomClass::getInstance(), 1);
    auto node = nodeOf<core::TriggerLedAtomNode>(led.get());
    engine::EventOutport triggers(8, 8);
    node->connectInport(0, &triggers);
    // This test uses chunks of 128 samples instead of the fixture's 64; the numbers below depend
    // on that.
    engine::Context chunk = engine::test::makeContext(128);
    engine::Event event;
    // Event times count in 1/256 of a sample, so this trigger lies at sample 10.
    event.time = 10 * 256;
    static_cast<engine::EventBuffer<engine::Event>*>(triggers.getEventBuffer())->addEvent(event);
    node->process(&chunk);
    // The hold of 100 ms is 4,800 samples at 48,000 Hz. Added to it are the 118 samples from the
    // trigger at sample 10 to the end of the chunk of 128.
    EXPECT_EQ(node->getCountdown(), 4918.0f);
    EXPECT_EQ(word(1, 0), 1u);
    // Without this the same trigger would be seen in each of the following chunks and the LED
    // would not go out.
    triggers.getEventBuffer()->clear();
    int dark = 0;
    // Stops at the first dark chunk. The limit of 40 ends the loop when the LED stays lit, and
    // dark then keeps its 0 and fails the check.
    for (int i = 1; i <= 40 && dark == 0; ++i) {
        node->process(&chunk);
        if (word(1, 0) == 0)
            dark = i;
    }
    // 38 chunks count off 4,864 of the 4,918 samples and leave 54, which the 39th uses up.
    EXPECT_EQ(dark, 39);
}

TEST_F(ReadoutRecords, TheIntegerObserverShowsTheValueInForceOrTheLastEvent) {
    auto observer = analysisAtom<core::IntObserverAtom>(core::IntObserverAtomClass::getInstance(), 1);
    auto node = nodeOf<core::IntObserverAtomNode>(observer.get());
    // The same observer reads two kinds of port differently. On a parameter port the value at the
    // chunk's start counts, on a plain event port the last event of the chunk.
    engine::DiscreteParameterOutport discrete(24, 8);
    engine::EventOutport plain(24, 8);
    auto* parameter = static_cast<engine::EventBuffer<engine::IntEvent>*>(discrete.getEventBuffer());
    // An event at INT32_MIN stands for a value set before this chunk. The one at 256 comes a
    // sample after the chunk's start, so the 9 is not shown yet.
    parameter->addEvent(engine::IntEvent{INT32_MIN, 7});
    parameter->addEvent(engine::IntEvent{256, 9});
    node->connectInport(0, &discrete);
    node->process(&context);
    EXPECT_EQ(int32_t(word(1, 0)), 7) << "the value in force at the chunk's start";
    auto* events = static_cast<engine::EventBuffer<engine::IntEvent>*>(plain.getEventBuffer());
    events->addEvent(engine::IntEvent{0, -3});
    events->addEvent(engine::IntEvent{512, -4});
    // Connecting another port to the same input is enough to change how the node reads it; the
    // node is not made anew.
    node->connectInport(0, &plain);
    node->process(&context);
    EXPECT_EQ(int32_t(word(1, 0)), -4) << "the chunk's last event";
    events->clear();
    node->process(&context);
    // On a plain event port the observer falls back to 0 and does not hold the last value, -4.
    EXPECT_EQ(word(1, 0), 0u) << "a chunk without events";
}

TEST_F(ReadoutRecords, ASpectrumOfParentOrderTakesTheEnclosingModulesOrder) {
    auto module = componenttest::make<core::GroupModule>(core::GroupModuleClass::getInstance());
    objects.push_back(SmartPtr<ModelObject>(module.get()));
    struct Case {
        core::FftOrder* own;
        core::FftOrder* module; // null: the spectrum is in no module
        int order;
    };
    // A spectrum with an order of its own keeps it, here 8 for 256 samples, whatever the module
    // says. With PARENT it takes the module's 11, and with no module around it the order is 10,
    // for 1,024 samples.
    Case const cases[] = {{core::FftOrder::PARENT, nullptr, 10},
                          {core::FftOrder::PARENT, core::FftOrder::K2048, 11},
                          {core::FftOrder::K256, core::FftOrder::K2048, 8}};
    for (Case const& c : cases) {
        auto spectrum =
            analysisAtom<core::SpectrumReadoutComponent>(core::SpectrumReadoutComponentClass::getInstance(), 1);
        spectrum->doSetFftOrder(c.own);
        if (c.module != nullptr) {
            // The spectrum is put into its module before the node is created, so that the node can
            // find the module's order.
            module->doSetFftOrder(c.module);
            module->doAddChildComponent(spectrum.get(), 0);
        }
        auto node = nodeOf<core::SpectrumReadoutComponentNode>(spectrum.get());
        EXPECT_EQ(node->getOrder(), c.order);
        // 4 bytes for the counter and a float for each of the N/2 bins: order 10 gives 4 + 2,048 =
        // 2,052 bytes.
        EXPECT_EQ(node->getRecordBytes(), 4u + (4u << c.order) / 2);
        node.reset();
        // The module is shared by the cases and is emptied, so the next spectrum can again go in
        // at position 0 as the single child.
        if (c.module != nullptr)
            module->doClearChildComponents();
    }
}

TEST_F(ReadoutRecords, TheSpectrumAnalyserSmoothsThePowerOfEachFrameIntoItsBins) {
    auto analyser =
        analysisAtom<core::SpectrumAnalyserComponent>(core::SpectrumAnalyserComponentClass::getInstance(), 1);
    // With an order of 6 a frame has 64 samples, exactly one chunk, so without an overlap each
    // call of process completes one spectrum.
    analyser->doSetFftOrder(core::FftOrder::K64);
    auto node = nodeOf<core::SpectrumAnalyserComponentNode>(analyser.get());
    EXPECT_EQ(node->getOrder(), 6);
    EXPECT_EQ(node->getKeep(), 0u);
    engine::AudioOutport input{1024, 1};
    node->connectInport(0, &input);
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    // A constant 0.5 under the rectangular window: all its power, 0.25, in bin 0.
    fill(input, 0.5f);
    node->process(&context);
    EXPECT_EQ(word(1, 0), 0u) << "no spectrum before this one";
    EXPECT_FLOAT_EQ(real(1, 4), 0.25f);
    EXPECT_FLOAT_EQ(real(1, 8), 0.0f);
    // With an overlap of 0.75 a frame keeps 48 samples: the first full frame comes after 64 new samples,
    // the next ones after 16 each, so the following chunk brings four. Each is smoothed against the bin:
    // power x 0.25 + previous x 0.75.
    change([&] { analyser->doSetOverlap(0.75); });
    // 0.75 of 64 samples.
    EXPECT_EQ(node->getKeep(), 48u);
    fill(input, 1.0f);
    node->process(&context);
    EXPECT_EQ(word(1, 0), 1u);
    EXPECT_FLOAT_EQ(real(1, 4), 1.0f * 0.25f + 0.25f * 0.75f);
    node->process(&context);
    // This was the sixth spectrum: one without overlap, one in the chunk before and four in this
    // one. The record counts those that came before the last.
    EXPECT_EQ(word(1, 0), 5u);
    change([&] { analyser->doSetWindowFunction(core::WindowFunction::HANNING); });
    // The node holds the id of the window, 4, the same number that the message carries in the
    // tests above.
    EXPECT_EQ(node->getWindowId(), 4);
}

TEST_F(ReadoutRecords, ACyclicRingThatDoesNotFitItsBlockTakesNoValues) {
    auto* cyclic = core::CyclicBufferAnalysisComponentClass::getInstance();
    struct Case {
        int32_t size;
        core::CyclicBufferType* type;
        bool writes;
    };
    // The block holds BLOCK_SIZE - 8 bytes after its header: 4 for the index, then the ring.
    Case const cases[] = {{3, core::CyclicBufferType::SHORT, true},
                          {0, core::CyclicBufferType::SHORT, false},
                          {-1, core::CyclicBufferType::SHORT, false},
                          {(BLOCK_SIZE - 12) / 2, core::CyclicBufferType::SHORT, true},
                          {(BLOCK_SIZE - 12) / 2 + 1, core::CyclicBufferType::SHORT, false},
                          {INT32_MAX, core::CyclicBufferType::SHORT, false},
                          {3, core::CyclicBufferType::DOUBLE, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.size);
        // Covers the index and the first 12 bytes of the ring, which is where the values below
        // would land.
        scribble(1, 16);
        auto component = analysisAtom<core::CyclicBufferAnalysisComponent>(cyclic, 1);
        cyclic->getBufferTypeAttributeDefinition()->initValue(component.get(), c.type);
        cyclic->getBufferSizeAttributeDefinition()->initValue(component.get(), c.size);
        auto node = nodeOf<core::CyclicBufferAnalysisComponentNode>(component.get());
        for (int16_t value : {11, 22, 33, 44})
            node->write(value);
        if (!c.writes) {
            EXPECT_TRUE(untouched(1, 16));
            continue;
        }
        // The fourth value went to slot 0 again: the index shows the slot written last.
        EXPECT_EQ(word(1, 0), c.size == 3 ? 0u : 3u);
        // Two shorts share a word, the lower slot in the lower half. In the ring of 3 the fourth
        // value, 44, replaced 11 in slot 0, next to the 22 in slot 1; in the large ring slot 0
        // still holds 11.
        EXPECT_EQ(word(1, 4), c.size == 3 ? (22u << 16 | 44u) : (22u << 16 | 11u));
    }
}

// While the application does not watch a readout its block stays as the application left it; once it
// does, the record appears.
TEST_F(ReadoutRecords, NothingIsWrittenUntilTheApplicationSwitchesTheReadoutOn) {
    engine::AudioOutport audio{1024, 1};
    fill(audio, 0.5f);
    engine::EventOutport triggers(8, 8);
    static_cast<engine::EventBuffer<engine::Event>*>(triggers.getEventBuffer())->addEvent(engine::Event{0, 0});
    engine::DiscreteParameterOutport booleans(25, 8);
    engine::BoolEvent on;
    on.value = true;
    static_cast<engine::EventBuffer<engine::BoolEvent>*>(booleans.getEventBuffer())->addEvent(on);
    // The function makes the readout unwatched in the given block. Offset and word say where its
    // value must appear once it is switched on.
    struct Case {
        char const* what;
        std::function<SmartPtr<core::EngineObject>(int block)> make;
        engine::Outport const* input;
        uint64_t offset;
        uint32_t shown; // the word at offset once switched on
    };
    auto analyserOf = [this](int block) {
        auto made = analysisAtom<core::SpectrumAnalyserComponent>(core::SpectrumAnalyserComponentClass::getInstance(),
                                                                  block, false);
        // With 64 samples a frame, the single chunk processed after switching on is enough for a
        // spectrum.
        made->doSetFftOrder(core::FftOrder::K64);
        return SmartPtr<core::EngineObject>(made.get());
    };
    float const quarter = 0.25f, half = 0.5f;
    uint32_t quarterBits, halfBits;
    // The record is compared as raw words, so the two expected floats are turned into their bits.
    // 0.25 is the power of the constant 0.5 in bin 0.
    std::memcpy(&quarterBits, &quarter, 4);
    std::memcpy(&halfBits, &half, 4);
    std::vector<Case> const cases = {
        {"spectrum analyser", analyserOf, &audio, 4, quarterBits},
        {"value LED",
         [this](int block) {
             return SmartPtr<core::EngineObject>(
                 analysisAtom<core::ValueLedAtom>(core::ValueLedAtomClass::getInstance(), block, false).get());
         },
         &audio, 0, halfBits},
        {"trigger LED",
         [this](int block) {
             return SmartPtr<core::EngineObject>(
                 analysisAtom<core::TriggerLedAtom>(core::TriggerLedAtomClass::getInstance(), block, false).get());
         },
         &triggers, 0, 1},
        {"boolean observer",
         [this](int block) {
             // The boolean takes a single byte of the record: the expected word has 01 in its
             // lowest byte, and the other three still hold the pattern.
             return SmartPtr<core::EngineObject>(
                 analysisAtom<core::BooleanObserverAtom>(core::BooleanObserverAtomClass::getInstance(), block, false)
                     .get());
         },
         &booleans, 0, 0x5A5A5A01},
    };
    // Each case gets a block of its own, 1 to 4, so a record left by one cannot pass for that of
    // the next.
    int block = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        scribble(block, 64);
        SmartPtr<core::EngineObject> atom = c.make(block);
        std::unique_ptr<core::EngineObjectNode> made(atom->createEngineObjectNode());
        auto* node = static_cast<core::ComponentNode*>(made.get());
        node->connectInport(0, c.input);
        // Several chunks with a connected input: being called and having something to show must
        // not be enough to write.
        for (int i = 0; i < 3; ++i)
            node->process(&context);
        EXPECT_FALSE(node->getProcessFunc().hasFunction());
        EXPECT_TRUE(untouched(block, 64)) << "byte for byte as the application left it";
        // The case knows its object just as an engine object, so the way to the helper goes
        // through two checked casts.
        auto* helper = dynamic_cast<core::EngineSharedMemoryHelper*>(
            dynamic_cast<core::AnalysisAtomBase*>(atom.get())->getEngineAnalysisHelper());
        // The helper reports the switch to the node, which then gets its process function without
        // being connected again.
        change([&] { helper->doSetShouldBeUpdatedByEngine(true); });
        ASSERT_TRUE(node->getProcessFunc().hasFunction());
        node->process(&context);
        EXPECT_EQ(word(block, c.offset), c.shown);
        // The node goes before the case's pointer to its model object does.
        made.reset();
        ++block;
    }
}

TEST_F(ReadoutRecords, TheScopeObserverEmbedsItsHelperAndRingsPointsOfItsEnvelope) {
    auto component =
        modeltest::withDefaults<core::ScopeObserverComponent>(core::ScopeObserverComponentClass::getInstance());
    auto watched = helper(1, false);
    // The component has a helper relationship of its own, so it is attached here and not by
    // analysisAtom.
    core::ScopeObserverComponentClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
        component.get(), watched.get());
    objects.push_back(SmartPtr<ModelObject>(component.get()));
    scribble(1, 16);
    auto node = nodeOf<core::ScopeObserverComponentNode>(component.get());
    // The helper's model object has to know the node embedded in the component's node; otherwise
    // the switch below would not reach it.
    EXPECT_EQ(watched->getNode(), node->getHelperNode()) << "registered as the helper's node";
    EXPECT_EQ(node->getPointLength(), 266);
    engine::AudioOutport input{1024, 1};
    node->connectInport(0, &input);
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    change([&] { watched->doSetShouldBeUpdatedByEngine(true); });
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    EXPECT_TRUE(node->preventsSleeping());
    // Clears the pattern from the index, so that a 1 below means one finished point. The write
    // covers 8 bytes and so also clears the first point's minimum.
    application->put(0, BLOCK_SIZE + 8, 0);
    // 266 samples a point: after 320, the first point lies in the ring and the index moved on.
    fill(input, 0.25f);
    // Five chunks are 320 samples, past the 266 of the first point and short of the 532 that two
    // need.
    for (int i = 0; i < 5; ++i)
        node->process(&context);
    EXPECT_EQ(word(1, 0), 1u);
    // A point is a pair of floats, the minimum at offset 4 and the maximum at 8. They are equal
    // because the input is constant.
    EXPECT_EQ(real(1, 4), 0.25f);
    EXPECT_EQ(real(1, 8), 0.25f);
    node.reset();
}

TEST_F(ReadoutRecords, ThePolyphonicObserverWritesItsDimensionsOfTheFirstVoice) {
    auto atom = modeltest::withDefaults<core::PolyphonicObserverAtom>(core::PolyphonicObserverAtomClass::getInstance());
    auto watched = helper(1, true);
    core::PolyphonicObserverAtomClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
        atom.get(), watched.get());
    // The number of dimensions is set before the node is made, because it decides how many inports
    // the node has.
    core::PolyphonicObserverAtomClass::getInstance()->getDimensionsAttributeDefinition()->initValue(atom.get(), 3);
    objects.push_back(SmartPtr<ModelObject>(atom.get()));
    auto node = nodeOf<core::PolyphonicObserverAtomNode>(atom.get());
    EXPECT_EQ(node->getDimensions(), 3);
    EXPECT_EQ(node->getNumInPorts(), 3u);
    EXPECT_EQ(watched->getNode(), node->getHelperNode());
    // Only the first and third inports get a signal. The second stays open and must read as 0
    // without keeping the others from being written.
    engine::AudioOutport first{1024, 1}, third{1024, 1};
    fill(first, 0.25f);
    fill(third, -1.0f);
    node->connectInport(0, &first);
    node->connectInport(2, &third);
    // Called by hand once the ports are connected; the check after it expects the node to be ready
    // although one inport is open.
    node->configureProcessFunc();
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    node->process(&context);
    // The record starts with the number of voices, followed by one float per dimension at 4, 8 and
    // 12.
    EXPECT_EQ(word(1, 0), 1u);
    EXPECT_EQ(real(1, 4), 0.25f);
    EXPECT_EQ(real(1, 8), 0.0f) << "unconnected";
    EXPECT_EQ(real(1, 12), -1.0f);
    // Switched off, the record shows no voice.
    change([&] { watched->doSetShouldBeUpdatedByEngine(false); });
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
    EXPECT_EQ(word(1, 0), 0u);
    node.reset();
}

TEST_F(ReadoutRecords, TheOscilloscopeTakesItsFreezeAndHandsFreeRunningCapturesToTheReader) {
    auto scope = analysisAtom<core::OscilloscopeAtom>(core::OscilloscopeAtomClass::getInstance(), 1);
    auto node = nodeOf<core::OscilloscopeNode>(scope.get());
    EXPECT_FALSE(node->isFrozen());
    EXPECT_EQ(node->getNumInPorts(), 11u);
    engine::AudioOutport a{1024, 1}, b{1024, 1};
    engine::DiscreteParameterOutport mode(24, 8);
    static_cast<engine::EventBuffer<engine::IntEvent>*>(mode.getEventBuffer())
        ->addEvent(engine::IntEvent{INT32_MIN, core::OscilloscopeNode::FREE_RUNNING});
    fill(a, 0.5f);
    fill(b, -0.5f);
    node->connectInport(core::OscilloscopeNode::TRIGGER_MODE, &mode);
    // One signal is not enough: the node has no process function until both A and B are connected.
    node->connectInport(0, &a);
    EXPECT_FALSE(node->getProcessFunc().hasFunction()) << "signal B missing";
    node->connectInport(1, &b);
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    // A zero in the state word means that the reader holds no capture, so the scope may offer one.
    application->put(0, BLOCK_SIZE + 8, 0);
    node->process(&context);
    // One sample per point at 440 Hz: the free-running scope offered its whole ring at the first point.
    EXPECT_EQ(node->getStep(), 256);
    EXPECT_EQ(word(1, 0) & 0xFF, 2u) << "capture ready";
    EXPECT_EQ(word(1, 16), 675u);
    // A point is a pair of floats. The 675 points of A start at byte 20 and take 5,400 bytes, so
    // those of B start at 5,420; point 674 is the last of each. The check of B reads the second
    // float of its pair.
    EXPECT_EQ(real(1, 20 + 674 * 8), 0.5f) << "the newest point of A last";
    EXPECT_EQ(real(1, 5420 + 674 * 8 + 4), -0.5f);
    // Frozen, the scope keeps the capture.
    change([&] { scope->doSetIsFrozen(true); });
    EXPECT_TRUE(node->isFrozen());
    // Frozen, the node gives up its process function, so a capture cannot be overwritten by
    // further calls.
    EXPECT_FALSE(node->getProcessFunc().hasFunction());
}

TEST_F(ReadoutRecords, TheLightweightScopeOffersAsManyPointsAsFitItsBlockAndTheReaderWants) {
    auto scope =
        analysisAtom<core::LightweightOscilloscopeAtom>(core::LightweightOscilloscopeAtomClass::getInstance(), 1);
    core::LightweightOscilloscopeAtomClass::getInstance()->getSignalsCountAttributeDefinition()->initValue(scope.get(),
                                                                                                           2);
    auto node = nodeOf<core::LightweightOscilloscopeNode>(scope.get());
    EXPECT_EQ(node->getSignalsCount(), 2);
    // The signals come first and three control inports follow, so two signals make five inports
    // and the controls sit at 2, 3 and 4. With a single signal they move to 1, 2 and 3, as in the
    // tests further down.
    EXPECT_EQ(node->getNumInPorts(), 5u);
    EXPECT_EQ(node->getInPortType(2), 25u);
    EXPECT_EQ(node->getInPortType(3), 8u);
    EXPECT_EQ(node->getInPortType(4), 24u);
    // A block of 1040 bytes, its header included: 1032 for the record, whose 16 bytes leave room for 63
    // points of two signals. The reader wants 100.
    application->put(0, BLOCK_SIZE, 1040);
    // Covers 8 bytes more than the 1,032 of the record, so a write past the block would show as
    // well.
    scribble(1, 1040);
    // The upper half of the first 8 bytes is the reader's request at offset 4; the lower half, the
    // state, becomes 0.
    application->put(0, BLOCK_SIZE + 8, uint64_t(100) << 32);
    engine::AudioOutport a{1024, 1}, b{1024, 1};
    fill(a, 0.5f);
    fill(b, -0.25f);
    engine::DiscreteParameterOutport perPoint(24, 8);
    static_cast<engine::EventBuffer<engine::IntEvent>*>(perPoint.getEventBuffer())
        ->addEvent(engine::IntEvent{INT32_MIN, 1});
    // The samples per point are given before the signals, so the scope has them when it becomes
    // ready.
    node->connectInport(4, &perPoint);
    node->connectInport(0, &a);
    EXPECT_FALSE(node->getProcessFunc().hasFunction()) << "the second signal is missing";
    node->connectInport(1, &b);
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    // The first point waits for the 128 samples of the point that was under way; the reader takes every
    // capture.
    for (int i = 0; i < 3; ++i) {
        // Clears the state and repeats the request, which is how a reader hands a capture back.
        // Without it the first capture would stay and the points checked below would not arrive.
        application->put(0, BLOCK_SIZE + 8, uint64_t(100) << 32);
        node->process(&context);
    }
    // The low byte 2 says that a capture is ready, the next byte 1 that the scope runs freely.
    EXPECT_EQ(word(1, 0) & 0xFFFF, 0x0102u) << "ready, free running";
    // 1,032 bytes less 16 leave 1,016, and a point of two signals takes 16 bytes: 63 whole points,
    // although the reader wants 100.
    EXPECT_EQ(word(1, 8), 63u);
    // Each signal has a pair of floats in a point, so A is at bytes 0 and 4 of the point and B at
    // 8 and 12.
    EXPECT_EQ(real(1, 16 + 62 * 16), 0.5f) << "the newest point, signal A";
    EXPECT_EQ(real(1, 16 + 62 * 16 + 12), -0.25f) << "the newest point, signal B";
    // The record ends inside the block; the application's bytes after it stay.
    EXPECT_EQ(application->get(0, BLOCK_SIZE + 8 + 1024), UNTOUCHED);
    EXPECT_EQ(application->get(0, BLOCK_SIZE + 8 + 1032), UNTOUCHED) << "nothing past the block";
    change([&] { scope->doSetSignalsCount(1); });
    EXPECT_EQ(node->getSignalsCount(), 1);
    // Changing the number of signals on a living node changes its inports too: one signal and
    // three controls.
    EXPECT_EQ(node->getNumInPorts(), 4u);
}

// --- the scopes ---

TEST(OscilloscopeTimeBase, TwoPeriodsOfTheFrequencySpan675PointsOfAtLeastOneSample) {
    // 20 bytes of header and two signals of 675 points with 8 bytes each.
    EXPECT_EQ(core::OscilloscopeNode::RECORD_BYTES, 10820u);
    // The step is 2 x 48,000 / hz / 675 samples in units of 1/256, cut to a whole number. 20 Hz
    // gives 4,800 / 675 = 7.11 samples and so 1,820; 1 Hz gives 36,408. At 440 Hz it would be
    // about a third of a sample and is raised to one, 256. A frequency of zero or below gives 256
    // as well.
    struct Case {
        float hz;
        int32_t step;
    } const cases[] = {{440.0f, 256}, {20.0f, 1820}, {1.0f, 36408}, {0.0f, 256}, {-5.0f, 256}};
    modeltest::registeredModel();
    auto atom = modeltest::withDefaults<core::OscilloscopeAtom>(core::OscilloscopeAtomClass::getInstance());
    core::OscilloscopeNode node(atom.get());
    for (Case const& c : cases) {
        node.setFreq(c.hz, 48000.0);
        EXPECT_EQ(node.getStep(), c.step) << c.hz;
    }
}

// The scope's inputs, one sample a point at 440 Hz.
struct ScopeInputs {
    engine::AudioOutport a{1024, 1}, b{1024, 1}, level{1024, 1}, frequency{1024, 1}, valueA{1024, 1};
    engine::DiscreteParameterOutport mode{24, 8}, slope{24, 8}, flag{24, 8};

    // The value in force (an event at the chunk's start: one that arrived in this chunk, at time 0).
    static void set(engine::DiscreteParameterOutport& port, int32_t value, int32_t time = INT32_MIN) {
        // The port keeps its events until they are cleared, so the old value has to go for the new
        // one to be the single event.
        port.getEventBuffer()->clear();
        static_cast<engine::EventBuffer<engine::IntEvent>*>(port.getEventBuffer())
            ->addEvent(engine::IntEvent{time, value});
    }
    // The controls go in before the two signals. The node becomes ready with the last signal and
    // then already knows its mode, slope, level and flag.
    void connect(core::OscilloscopeNode& node) {
        node.connectInport(core::OscilloscopeNode::TRIGGER_MODE, &mode);
        node.connectInport(core::OscilloscopeNode::TRIGGER_SLOPE, &slope);
        node.connectInport(core::OscilloscopeNode::TRIGGER_LEVEL, &level);
        node.connectInport(core::OscilloscopeNode::FLAG, &flag);
        node.connectInport(core::OscilloscopeNode::VALUE_A, &valueA);
        node.connectInport(0, &a);
        node.connectInport(1, &b);
    }
};

TEST_F(ReadoutRecords, ASignalTriggerNeedsThePointBeforeOnOneSideOfTheLevelAndTheLastOnTheOther) {
    struct Case {
        int slope;
        float before, last;
        bool triggers;
    } const cases[] = {
        {0, -0.5f, 0.5f, true},  {0, 0.0f, 0.5f, true},   {0, -0.5f, 0.0f, false},
        {0, 0.5f, -0.5f, false}, {1, 0.5f, -0.5f, true},  {1, 0.0f, -0.5f, true},
        {1, 0.5f, 0.0f, false},  {1, -0.5f, 0.5f, false}, {0, -0.5f, -0.25f, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.slope) + ": " + std::to_string(c.before) + " then " + std::to_string(c.last));
        auto scope = analysisAtom<core::OscilloscopeAtom>(core::OscilloscopeAtomClass::getInstance(), 1);
        auto node = nodeOf<core::OscilloscopeNode>(scope.get());
        ScopeInputs in;
        ScopeInputs::set(in.mode, core::OscilloscopeNode::TRIGGER_A);
        ScopeInputs::set(in.slope, c.slope);
        ScopeInputs::set(in.flag, 1);
        fill(in.level, 0.0f);
        fill(in.b, 0.0f);
        // The level and value A must be present in this setup but carry zeros, so signal A alone
        // decides whether the trigger comes.
        fill(in.valueA, 0.0f);
        in.connect(*node);
        ASSERT_TRUE(node->getProcessFunc().hasFunction());
        // One point a sample: the chunk's last two samples are the points the test looks at.
        engine::AudioBuffer* a = in.a.getBuffer();
        // The first 63 samples hold the value before and the last one the value after, so a
        // crossing can happen just at the chunk's final sample.
        for (unsigned f = 0; f < FRAMES; ++f)
            a->data()[f] = f + 1 < FRAMES ? c.before : c.last;
        a->afterWrite(false);
        node->process(&context);
        // The trigger comes with the last sample, so the capture has just started and cannot be
        // complete yet; without a trigger the scope stays armed.
        EXPECT_EQ(node->getState(), c.triggers ? core::OscilloscopeNode::CAPTURING : core::OscilloscopeNode::ARMED);
    }
}

TEST_F(ReadoutRecords, AFreeRunningScopeKeepsItsFirstCaptureUntilReadButAlwaysShowsItsValues) {
    auto scope = analysisAtom<core::OscilloscopeAtom>(core::OscilloscopeAtomClass::getInstance(), 1);
    auto node = nodeOf<core::OscilloscopeNode>(scope.get());
    ScopeInputs in;
    ScopeInputs::set(in.mode, core::OscilloscopeNode::FREE_RUNNING);
    ScopeInputs::set(in.flag, 1);
    fill(in.a, 0.5f);
    fill(in.b, -0.5f);
    fill(in.valueA, 0.75f);
    in.connect(*node);
    application->put(0, BLOCK_SIZE + 8, 0);
    node->process(&context);
    // The low byte is the state, 2 for a capture that is ready, and the next byte carries the
    // flag.
    ASSERT_EQ(word(1, 0) & 0xFFFF, 0x0102u) << "capture ready, flag 1";
    EXPECT_EQ(real(1, 8), 0.75f);
    EXPECT_EQ(word(1, 16), 675u);
    // The reader never releases it: new points and values arrive, the capture stays.
    fill(in.a, 0.25f);
    fill(in.valueA, -2.0f);
    // Time 0 makes this an event of the current chunk, not a value already in force. The flag has
    // to follow it as well.
    ScopeInputs::set(in.flag, 0, 0);
    // The application does not clear the state during these chunks, so the scope may not offer
    // another capture, while the flag and the two values are still refreshed.
    for (int i = 0; i < 20; ++i)
        node->process(&context);
    EXPECT_TRUE(node->getProcessFunc().hasFunction()) << "the scope keeps running";
    EXPECT_EQ(word(1, 0) & 0xFFFF, 0x0002u) << "the flag follows input 9";
    EXPECT_EQ(real(1, 8), -2.0f);
    EXPECT_EQ(real(1, 12), 1.0f) << "value B unconnected keeps its initial 1.0";
    // The first capture was offered at the first point: only the newest point had the signal.
    EXPECT_EQ(real(1, 20 + 674 * 8), 0.5f);
    // The point before the newest had no signal yet, so it holds 0. This shows that the capture
    // was not replaced by a fuller one during the 20 chunks.
    EXPECT_EQ(real(1, 20 + 673 * 8), 0.0f);
    // Released, the next point brings the new signal.
    application->put(0, BLOCK_SIZE + 8, 0);
    // The state word was cleared, which lets the scope write its ring again in this chunk.
    node->process(&context);
    EXPECT_EQ(word(1, 0) & 0xFF, 2u);
    EXPECT_EQ(real(1, 20 + 674 * 8), 0.25f);
}

TEST_F(ReadoutRecords, AFrozenScopeKeepsItsLastCapture) {
    auto scope = analysisAtom<core::OscilloscopeAtom>(core::OscilloscopeAtomClass::getInstance(), 1);
    auto node = nodeOf<core::OscilloscopeNode>(scope.get());
    ScopeInputs in;
    ScopeInputs::set(in.mode, core::OscilloscopeNode::FREE_RUNNING);
    fill(in.a, 0.5f);
    fill(in.b, -0.5f);
    in.connect(*node);
    application->put(0, BLOCK_SIZE + 8, 0);
    node->process(&context);
    ASSERT_EQ(real(1, 20 + 674 * 8), 0.5f);
    // Frozen before the input changes, so the new signal must not find its way into the record.
    change([&] { scope->doSetIsFrozen(true); });
    ASSERT_FALSE(node->getProcessFunc().hasFunction());
    fill(in.a, 0.25f);
    // Calling process on a node without a process function has to leave the record as it is.
    for (int i = 0; i < 4; ++i)
        node->process(&context);
    // State and points are both checked: the capture is still offered, and it is still the old
    // signal.
    EXPECT_EQ(word(1, 0) & 0xFF, 2u);
    EXPECT_EQ(real(1, 20 + 674 * 8), 0.5f);
    // Thawed, it runs again and offers the new signal once the reader took the old capture.
    change([&] { scope->doSetIsFrozen(false); });
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    application->put(0, BLOCK_SIZE + 8, 0);
    node->process(&context);
    EXPECT_EQ(real(1, 20 + 674 * 8), 0.25f);
}

TEST_F(ReadoutRecords, TheLightweightScopesPointsAreBoundByItsBlockAndTheReadersRequest) {
    struct Case {
        int signals;
        uint64_t block;
        uint32_t request;
        int32_t points;
    };
    // The block's size counts its 8-byte header: 1,040 bytes leave 1,032 for the record.
    Case const cases[] = {{2, 1040, 100, 63}, {2, 1048, 100, 64}, {1, 1040, 100, 100}, {1, 1040, 200, 127},
                          {4, 1040, 100, 31}, {2, 1040, 10, 10},  {2, 1040, 0, 0},     {1, 24, 100, 0}};
    auto* definition = core::LightweightOscilloscopeAtomClass::getInstance();
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.signals) + " signals, " + std::to_string(c.block) + " bytes, " +
                     std::to_string(c.request) + " wanted");
        // The size of the block is written before the node is made, because the node measures its
        // ring by it.
        application->put(0, BLOCK_SIZE, c.block);
        scribble(1, 1040);
        // The request is written after the pattern, which would otherwise stand in the state and
        // request words.
        application->put(0, BLOCK_SIZE + 8, uint64_t(c.request) << 32);
        auto scope = analysisAtom<core::LightweightOscilloscopeAtom>(definition, 1);
        definition->getSignalsCountAttributeDefinition()->initValue(scope.get(), c.signals);
        auto node = nodeOf<core::LightweightOscilloscopeNode>(scope.get());
        // The ring is counted in pairs of 8 bytes, whatever the number of signals: 1,040 bytes
        // give 127. The condition keeps the unsigned subtraction from being evaluated for small
        // blocks.
        EXPECT_EQ(node->getRingItems(), c.block >= 32 ? (c.block - 8 - 16) / 8 : 0u) << "sized with the node";
        // Held by pointer so that an outport keeps its address while the vector grows; the node
        // stays connected to it.
        std::vector<std::unique_ptr<engine::AudioOutport>> signals;
        for (int s = 0; s < c.signals; ++s) {
            signals.push_back(std::make_unique<engine::AudioOutport>(1024, 1));
            fill(*signals.back(), 0.5f);
            node->connectInport(unsigned(s), signals.back().get());
        }
        ASSERT_TRUE(node->getProcessFunc().hasFunction());
        node->process(&context);
        EXPECT_EQ(node->getCapacity(), c.points);
        if (c.points > 0) {
            EXPECT_EQ(word(1, 0) & 0xFF, 2u);
        } else {
            // With no room or no request the state stays at the 0 that the application wrote.
            EXPECT_EQ(word(1, 0), 0u) << "nothing to offer, nothing written";
        }
        // Nothing past the record's room in the block.
        for (uint64_t at = c.block - 8; at < 1040; at += 8)
            EXPECT_EQ(application->get(0, BLOCK_SIZE + 8 + at), UNTOUCHED) << at;
        // Local variables go in reverse order, so the outports would be destroyed before the node
        // that is connected to them. Dropping the node here avoids that.
        node.reset();
    }
}

TEST_F(ReadoutRecords, TheLightweightScopeGetsANewRingWhenItsBlockChanges) {
    // The two blocks get different sizes, so the number of ring items tells which of them the node
    // has measured: 1,040 bytes give 127, 528 give 63.
    application->put(0, BLOCK_SIZE, 1040);
    application->put(0, 2 * BLOCK_SIZE, 528);
    auto scope =
        analysisAtom<core::LightweightOscilloscopeAtom>(core::LightweightOscilloscopeAtomClass::getInstance(), 1);
    auto node = nodeOf<core::LightweightOscilloscopeNode>(scope.get());
    EXPECT_EQ(node->getRingItems(), 127u);
    auto* helper = dynamic_cast<core::EngineSharedMemoryHelper*>(scope->getEngineAnalysisHelper());
    ASSERT_NE(helper, nullptr);
    // The helper passes the new block on to the living node, which must replace its ring at once
    // and not with the next chunk.
    change([&] { helper->doSetSharedMemoryId(2 * BLOCK_SIZE); });
    EXPECT_EQ(node->getRingItems(), 63u);
    engine::AudioOutport signal{1024, 1};
    fill(signal, 0.5f);
    node->connectInport(0, &signal);
    // Asks for far more than fits, so the capacity below is set by the new ring and not by the
    // request.
    application->put(0, 2 * BLOCK_SIZE + 8, uint64_t(1000) << 32);
    node->process(&context);
    EXPECT_EQ(node->getCapacity(), 63);
    change([&] { helper->doSetSharedMemoryId(-1); });
    EXPECT_EQ(node->getRingItems(), 0u) << "no block, no ring";
    // There is no block to write to any more, and the signal is still connected; processing must
    // get through this without a ring.
    node->process(&context);
    node.reset();
    idle();
}

TEST_F(ReadoutRecords, TheLightweightScopeRestartsWithANewGenerationAndPointsOf128SamplesByDefault) {
    auto scope =
        analysisAtom<core::LightweightOscilloscopeAtom>(core::LightweightOscilloscopeAtomClass::getInstance(), 1);
    auto node = nodeOf<core::LightweightOscilloscopeNode>(scope.get());
    engine::AudioOutport signal{1024, 1};
    engine::DiscreteParameterOutport perPoint(24, 8);
    // One signal, so the samples per point arrive at inport 3.
    ScopeInputs::set(perPoint, 4);
    node->connectInport(0, &signal);
    node->connectInport(3, &perPoint);
    fill(signal, 0.5f);
    application->put(0, BLOCK_SIZE + 8, uint64_t(16) << 32);
    node->process(&context);
    EXPECT_EQ(node->getSamplesPerPoint(), 4);
    // A null outport disconnects the input, and the node returns to its default instead of keeping
    // the 4.
    node->connectInport(3, nullptr);
    EXPECT_EQ(node->getSamplesPerPoint(), 128) << "disconnected";
    struct Case {
        char const* what;
        std::function<void()> restart;
    };
    engine::EventOutport triggers(8, 8);
    // The cases run one after the other on the same node, and their order matters: the trigger at
    // the end leaves the scope capturing, which the check after the loop needs.
    std::vector<Case> const cases = {
        {"clearBuffers", [&] { node->clearBuffers(); }},
        {"startProcessing", [&] { node->startProcessing(); }},
        {"reset", [&] { node->reset(); }},
        {"a signal disconnected", [&] { node->connectInport(0, nullptr); }},
        {"a trigger while waiting", [&] { node->trigger(); }},
    };
    for (Case const& c : cases) {
        int32_t const before = node->getGeneration();
        c.restart();
        // The generation just has to differ; by how much it moves is left open.
        EXPECT_NE(node->getGeneration(), before) << c.what;
    }
    int32_t const capturing = node->getGeneration();
    // A capture under way is not restarted by a second trigger, so a reader sees one generation
    // per capture.
    node->trigger();
    EXPECT_EQ(node->getGeneration(), capturing) << "a trigger while capturing changes nothing";
    // One signal: inports 0 to 3; beyond them is a programming error.
    EXPECT_DEATH(node->getInPortType(4), "Illegal state: Invalid port index");
    EXPECT_DEATH(node->connectInport(4, &signal), "Illegal state: Invalid port index");
}

TEST_F(ReadoutRecords, TheTriggeredLightweightScopeWaitsCapturesAndCompletes) {
    auto scope =
        analysisAtom<core::LightweightOscilloscopeAtom>(core::LightweightOscilloscopeAtomClass::getInstance(), 1);
    auto node = nodeOf<core::LightweightOscilloscopeNode>(scope.get());
    engine::AudioOutport signal{1024, 1};
    engine::DiscreteParameterOutport freeRunning(25, 8), perPoint(24, 8);
    engine::EventOutport triggers(8, 8);
    engine::BoolEvent off;
    // In force before the first chunk, so that the scope runs in triggered mode from the start.
    off.time = INT32_MIN;
    off.value = false;
    static_cast<engine::EventBuffer<engine::BoolEvent>*>(freeRunning.getEventBuffer())->addEvent(off);
    ScopeInputs::set(perPoint, 1);
    node->connectInport(1, &freeRunning);
    node->connectInport(2, &triggers);
    node->connectInport(3, &perPoint);
    node->connectInport(0, &signal);
    engine::AudioBuffer* samples = signal.getBuffer();
    // A ramp in which sample f has the value f, so the value of a point says which sample it was
    // taken from.
    for (unsigned f = 0; f < FRAMES; ++f)
        samples->data()[f] = float(f);
    samples->afterWrite(false);
    // The reader asks for four points, and the state word is 0, so a capture may be offered.
    application->put(0, BLOCK_SIZE + 8, uint64_t(4) << 32);
    // The ring sized for the reader's four points starts a capture at once (its first point after the 128
    // samples of the point under way): capturing, complete, then offered and waiting.
    std::vector<int> states;
    // Runs until the scope waits for a trigger, and for 8 chunks at most, so a scope that does not
    // get there fails the comparison instead of hanging the test.
    for (int i = 0; i < 8 && (states.empty() || states.back() != core::LightweightOscilloscopeNode::WAITING); ++i) {
        node->process(&context);
        states.push_back(node->getState());
    }
    // Two chunks of capturing are the 128 samples of the first wait; the third chunk completes the
    // four points and the fourth offers them.
    EXPECT_EQ(states, (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(word(1, 0) & 0xFF, 2u);
    // Takes the first capture and repeats the request, so that the triggered one can be offered.
    application->put(0, BLOCK_SIZE + 8, uint64_t(4) << 32);
    // A trigger at sample 10: four points of one sample, then complete; a short capture waits for the next
    // chunk to be offered.
    engine::Event at10;
    at10.time = 10 << 8;
    static_cast<engine::EventBuffer<engine::Event>*>(triggers.getEventBuffer())->addEvent(at10);
    int32_t const before = node->getGeneration();
    node->process(&context);
    // The trigger at sample 10 and its four points all lie in this chunk of 64, so the capture is
    // complete at its end. The state byte is still 0, because it is not offered yet.
    EXPECT_EQ(node->getState(), core::LightweightOscilloscopeNode::COMPLETE);
    EXPECT_NE(node->getGeneration(), before);
    EXPECT_EQ(word(1, 0) & 0xFF, 0u);
    // The event would otherwise trigger a second time in the next chunk.
    triggers.getEventBuffer()->clear();
    node->process(&context);
    EXPECT_EQ(node->getState(), core::LightweightOscilloscopeNode::WAITING);
    EXPECT_EQ(word(1, 0) & 0xFFFF, 0x0002u) << "ready, triggered";
    EXPECT_EQ(word(1, 8), 4u);
    // The record names the generation of its capture, which lets the reader tell one capture from
    // another.
    EXPECT_EQ(int32_t(word(1, 12)), node->getGeneration());
    // Points 0 to 3 are samples 10 to 13. With one sample per point, minimum and maximum are the
    // same value.
    for (int point = 0; point < 4; ++point) {
        EXPECT_EQ(real(1, 16 + uint64_t(point) * 8), float(10 + point)) << point;
        EXPECT_EQ(real(1, 20 + uint64_t(point) * 8), float(10 + point)) << point;
    }
    // While the reader keeps that capture, a new trigger captures but cannot offer.
    static_cast<engine::EventBuffer<engine::Event>*>(triggers.getEventBuffer())->addEvent(at10);
    node->process(&context);
    // The trigger is taken away, and the next chunk would offer the capture if the state byte were
    // free. The application has not cleared it, so the scope stays complete and does not go on to
    // waiting.
    triggers.getEventBuffer()->clear();
    node->process(&context);
    EXPECT_EQ(node->getState(), core::LightweightOscilloscopeNode::COMPLETE);
}

// --- the spectra ---

// numpy's power of bins 0 to N/2 - 1 of rfft(frame) / N, in double precision.
std::vector<double> numpyPower(std::vector<float> const& frame) {
    // Both files carry the process id, so test programs running at the same time do not read each
    // other's data.
    std::string const in = "/tmp/quenda-spectrum-in-" + std::to_string(getpid());
    std::string const out = "/tmp/quenda-spectrum-out-" + std::to_string(getpid());
    if (FILE* file = std::fopen(in.c_str(), "wb")) {
        std::fwrite(frame.data(), sizeof(float), frame.size(), file);
        std::fclose(file);
    }
    // Reads 32-bit floats, computes in double precision and divides by the length before squaring.
    // rfft gives N/2 + 1 bins; the last is cut off, because the analyser's record does not have
    // it.
    std::string const command =
        "/usr/bin/python3 -c \"import numpy as np, sys; x = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64); "
        "p = np.abs(np.fft.rfft(x) / len(x)) ** 2; p[:len(x) // 2].astype('<f8').tofile(sys.argv[2])\" " +
        in + " " + out;
    // Sized for the expected bins. A failed command or a short read empties it, and the caller
    // notices by the size.
    std::vector<double> power(frame.size() / 2);
    if (std::system(command.c_str()) == 0) {
        if (FILE* file = std::fopen(out.c_str(), "rb")) {
            if (std::fread(power.data(), sizeof(double), power.size(), file) != power.size())
                power.clear();
            std::fclose(file);
        }
    } else {
        power.clear();
    }
    // Both files are removed whether or not the command worked.
    std::remove(in.c_str());
    std::remove(out.c_str());
    return power;
}

TEST_F(ReadoutRecords, TheFirstSpectrumOnAZeroedRecordIsNumpysPowerTimesOneMinusTheOverlap) {
    struct Case {
        core::WindowFunction* window;
        double overlap;
        // The part of a frame that is kept is the overlap times 1,024, cut to a whole number: 0.9
        // gives 921.6 and so 921.
        uint32_t keep;
    } const cases[] = {{core::WindowFunction::HANNING, 0.9, 921},
                       {core::WindowFunction::BLACKMANNHARRIS, 0.75, 768},
                       {core::WindowFunction::KASIER3, 0.0, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.window->getName()));
        auto analyser =
            analysisAtom<core::SpectrumAnalyserComponent>(core::SpectrumAnalyserComponentClass::getInstance(), 1);
        analyser->doSetFftOrder(core::FftOrder::K1024);
        analyser->doSetOverlap(c.overlap);
        analyser->doSetWindowFunction(c.window);
        auto node = nodeOf<core::SpectrumAnalyserComponentNode>(analyser.get());
        EXPECT_EQ(node->getSize(), 1024u);
        EXPECT_EQ(node->getKeep(), c.keep);
        EXPECT_EQ(node->getWindow(),
                  mvr::common_atoms::getWindowFunction(core::WindowFunctionEnum(c.window->get()), 10));
        // Smoothing adds the old bin times the overlap. With zeros in the record that part
        // vanishes, and what remains is the power times one minus the overlap.
        for (uint64_t at = 0; at < node->getRecordBytes(); at += 8)
            application->put(0, BLOCK_SIZE + 8 + at, 0);
        engine::AudioOutport input{1024, 1};
        node->connectInport(0, &input);
        // A sine between bins plus a deterministic noise, 1,024 samples in 16 chunks.
        std::vector<float> signal(1024);
        uint32_t noise = 12345;
        for (size_t i = 0; i < signal.size(); ++i) {
            // The multiplication wraps at 32 bits, which is well defined for unsigned numbers, so
            // the noise is the same in each run. Its upper 24 bits are scaled to between -0.05 and
            // 0.05.
            noise = noise * 1664525u + 1013904223u;
            signal[i] = float(0.6 * std::sin(2.0 * M_PI * 50.3 * double(i) / 1024.0) +
                              0.1 * (double(noise >> 8) / double(1u << 24) - 0.5));
        }
        for (int chunk = 0; chunk < 16; ++chunk) {
            std::memcpy(input.getBuffer()->data(), signal.data() + chunk * FRAMES, FRAMES * sizeof(float));
            input.getBuffer()->afterWrite(false);
            node->process(&context);
        }
        EXPECT_EQ(node->getSpectrumCounter(), 1);
        EXPECT_EQ(word(1, 0), 0u) << "no spectrum before this one";
        std::vector<float> windowed(1024);
        // The window is applied here with the node's own table, so the comparison covers
        // transform, scaling and smoothing, while the table is checked separately above.
        for (size_t i = 0; i < windowed.size(); ++i)
            windowed[i] = signal[i] * node->getWindow()[i];
        std::vector<double> const power = numpyPower(windowed);
        ASSERT_EQ(power.size(), 512u) << "python3 with numpy";
        // The mean power gives the tolerance below a floor. Bins with almost no power carry
        // rounding errors of the single-precision transform that are large compared with their own
        // value.
        double mean = 0.0;
        for (double p : power)
            mean += p / double(power.size());
        for (size_t k = 0; k < power.size(); ++k) {
            double const expected = power[k] * (1.0 - c.overlap);
            ASSERT_NEAR(real(1, 4 + 4 * k), expected, 1e-5 * expected + 1e-6 * mean) << "bin " << k;
        }
    }
}

TEST_F(ReadoutRecords, SpectraFollowEachOtherByTheFrameLessWhatIsKeptAndAreCounted) {
    auto analyser =
        analysisAtom<core::SpectrumAnalyserComponent>(core::SpectrumAnalyserComponentClass::getInstance(), 1);
    analyser->doSetFftOrder(core::FftOrder::K1024);
    analyser->doSetOverlap(0.75);
    auto node = nodeOf<core::SpectrumAnalyserComponentNode>(analyser.get());
    engine::AudioOutport input{1024, 1};
    fill(input, 0.5f);
    node->connectInport(0, &input);
    // Chunks of 64: the first spectrum after 1,024 samples, then one every 256.
    struct Step {
        // After 15 chunks, or 960 samples, there is no spectrum; the 16th completes the frame.
        // With 768 samples kept, each further one needs 256 samples, or 4 chunks, so the last 40
        // chunks bring 10 more.
        int chunks;
        int32_t spectra;
    } const steps[] = {{15, 0}, {1, 1}, {3, 1}, {1, 2}, {4, 3}, {40, 13}};
    for (Step const& s : steps) {
        for (int i = 0; i < s.chunks; ++i)
            node->process(&context);
        EXPECT_EQ(node->getSpectrumCounter(), s.spectra);
        if (s.spectra > 0) {
            EXPECT_EQ(int32_t(word(1, 0)), s.spectra - 1) << "the record counts the spectra before it";
        }
    }
    // With the overlap at 1 a frame would never leave its first value: the node keeps all but one sample
    // and smooths by 1 - 1/N, so every sample brings a spectrum that moves.
    change([&] { analyser->doSetOverlap(1.0); });
    // The node limits what the model stores: an overlap of 1 becomes 1 - 1/1,024, which keeps
    // 1,023 samples of a frame.
    EXPECT_EQ(node->getOverlap(), 1.0 - 1.0 / 1024.0);
    EXPECT_EQ(node->getKeep(), 1023u);
    // 768 samples were kept by the last frame: the first frame now comes 256 samples later.
    int32_t const before = node->getSpectrumCounter();
    fill(input, 1.0f);
    for (int i = 0; i < 4; ++i)
        node->process(&context);
    EXPECT_EQ(node->getSpectrumCounter(), before + 1);
    float const bin0 = real(1, 4);
    node->process(&context);
    // One new sample is now enough for a frame, so a chunk of 64 brings 64 spectra.
    EXPECT_EQ(node->getSpectrumCounter(), before + 1 + int32_t(FRAMES));
    // The louder signal replaces the old one sample by sample, so bin 0 has to rise; with a
    // smoothing factor of exactly 1 it would stand still.
    EXPECT_GT(real(1, 4), bin0);
    // The other end of the range: a negative overlap is taken as 0, and no samples are kept.
    change([&] { analyser->doSetOverlap(-0.5); });
    EXPECT_EQ(node->getOverlap(), 0.0);
    EXPECT_EQ(node->getKeep(), 0u);
}

TEST_F(ReadoutRecords, EveryWindowFunctionSelectsItsTableAndHft248dTheNearestFlatTop) {
    auto analyser =
        analysisAtom<core::SpectrumAnalyserComponent>(core::SpectrumAnalyserComponentClass::getInstance(), 1);
    analyser->doSetFftOrder(core::FftOrder::K256);
    auto node = nodeOf<core::SpectrumAnalyserComponentNode>(analyser.get());
    struct Case {
        core::WindowFunction* window;
        // Nearly all windows use the table of the same name. For HFT248D the expected table is
        // that of HFT223D.
        core::WindowFunctionEnum table;
    } const cases[] = {{core::WindowFunction::KASIER3, core::WindowFunctionEnum::KASIER3},
                       {core::WindowFunction::BLACKMANNHARRIS, core::WindowFunctionEnum::BLACKMANNHARRIS},
                       {core::WindowFunction::HFT223D, core::WindowFunctionEnum::HFT223D},
                       {core::WindowFunction::HFT248D, core::WindowFunctionEnum::HFT223D},
                       {core::WindowFunction::RECTANGULAR, core::WindowFunctionEnum::RECTANGULAR}};
    for (Case const& c : cases) {
        SCOPED_TRACE(modeltest::text(c.window->getName()));
        change([&] { analyser->doSetWindowFunction(c.window); });
        // The node reports the id that was asked for, also where it uses another window's table.
        EXPECT_EQ(node->getWindowId(), c.window->get());
        // Pointers are compared: the node has to use the shared table for order 8, not a copy with
        // the same values.
        EXPECT_EQ(node->getWindow(), mvr::common_atoms::getWindowFunction(c.table, 8));
        // Sample 128 is the middle of the 256, where these windows are large; a table of zeros
        // would fail here.
        EXPECT_GT(node->getWindow()[128], 0.5f) << "a window, not the zero block";
    }
}

TEST_F(ReadoutRecords, TheSpectrumReadoutWritesTheUnsmoothedPowerOfEachSpectrumEvent) {
    auto readout = analysisAtom<core::SpectrumReadoutComponent>(core::SpectrumReadoutComponentClass::getInstance(), 1);
    readout->doSetFftOrder(core::FftOrder::K64);
    auto node = nodeOf<core::SpectrumReadoutComponentNode>(readout.get());
    // 4 bytes for the counter and 32 bins of 4 bytes.
    EXPECT_EQ(node->getRecordBytes(), 132u);
    engine::EventOutport spectra(mvr::common_atoms::SPECTRUM_PORT_TYPE, 4);
    node->connectInport(0, &spectra);
    // The pattern reaches beyond the record's 132 bytes, so that a write of one bin too many can
    // be seen.
    scribble(1, 256);
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    // Two spectra of 33 complex bins in one chunk: the record shows the second.
    std::vector<float> first(66), second(66);
    for (size_t k = 0; k < 33; ++k) {
        first[2 * k] = 1.0f;
        second[2 * k] = float(k);
        second[2 * k + 1] = -0.5f;
    }
    for (std::vector<float> const* spectrum : {&first, &second}) {
        // The event carries a pointer to the values, so both vectors have to live until process
        // has run.
        engine::PointerEvent<float const> event;
        event.pointer = spectrum->data();
        ASSERT_GE(spectra.getEventBuffer()->appendRecord(&event), 0);
    }
    node->process(&context);
    // Both events count as spectra, although the record shows the values of the second one alone.
    EXPECT_EQ(node->getSpectrumCounter(), 2);
    EXPECT_EQ(word(1, 0), 1u);
    for (size_t k = 0; k < 32; ++k)
        EXPECT_EQ(real(1, 4 + 4 * k), float(k) * float(k) + 0.25f) << k;
    EXPECT_EQ(word(1, 132), 0x5A5A5A5Au) << "bin N/2 is not written";
}

// --- the scope observer and the cyclic buffer ---

TEST_F(ReadoutRecords, TheScopeObserversRingWrapsAfter1024Points) {
    auto component =
        modeltest::withDefaults<core::ScopeObserverComponent>(core::ScopeObserverComponentClass::getInstance());
    auto watched = helper(1, true);
    // Attached by hand like in the other test of this component, but watched from the start, so
    // the node is ready as soon as its input is connected.
    core::ScopeObserverComponentClass::getInstance()->getEngineAnalysisHelperRelationshipDefinition()->initValue(
        component.get(), watched.get());
    objects.push_back(SmartPtr<ModelObject>(component.get()));
    auto node = nodeOf<core::ScopeObserverComponentNode>(component.get());
    engine::AudioOutport input{1024, 1};
    node->connectInport(0, &input);
    ASSERT_TRUE(node->getProcessFunc().hasFunction());
    application->put(0, BLOCK_SIZE + 8, 0);
    // 1,024 points of 266 samples: 272,384 samples, 4,256 chunks of 64.
    fill(input, -0.25f);
    // 4,255 chunks are 272,320 samples: 1,023 finished points of 266 and 202 samples of the last
    // one.
    for (int chunk = 0; chunk < 4255; ++chunk)
        node->process(&context);
    EXPECT_EQ(word(1, 0), 1023u);
    fill(input, 0.75f);
    // These 64 samples complete point 1,023, the last slot of the ring, and the index returns to
    // 0.
    node->process(&context);
    EXPECT_EQ(word(1, 0), 0u) << "wrapped";
    // The last point mixes 202 samples of the old signal with 64 of the new one, so its minimum
    // and maximum differ and show that both were taken into the same point.
    EXPECT_EQ(real(1, 4 + 1023 * 8), -0.25f) << "the last point's minimum";
    EXPECT_EQ(real(1, 4 + 1023 * 8 + 4), 0.75f) << "its maximum, the new signal came in its last samples";
    node.reset();
}

} // namespace
