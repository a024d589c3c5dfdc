// The VST 3 adapter's parameters and programs against our logging module: how the listing sorts
// parameters by their flags and MIDI mappings, the reports of misbehaving controllers, values and texts,
// note expressions, programs, and the values the processor hands to the controller.
#include "src/main/cpp/plugin/test/Vst3TestSupport.h"

#include "base/core/Exception.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginInstanceState.h"
#include "src/main/cpp/plugin/PluginParameterInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using plugin_host_test::SEPARATE_CLASS;
using Info = Steinberg::Vst::ParameterInfo;

namespace {

// Describes a plug-in by filling the state of a logging test module, creates an instance from it
// and checks what the instance lists, reports and passes on. The state has to be filled before
// create, because the parameters are listed while the instance is being created. Results are then
// read from the instance, the module's log, the captured error stream or the handler's batches.
// Tests that make several instances reset the module and destroy the instance in each round, since
// all rounds share one state. Audio blocks run between a begin and an end call on the instance's
// audio context, and processing must be started before the first one.
constexpr int32_t AUTOMATE = Info::kCanAutomate;
constexpr int32_t READ_ONLY = Info::kIsReadOnly;
constexpr int32_t BYPASS = Info::kIsBypass;
constexpr int32_t PROGRAM_CHANGE = Info::kIsProgramChange;

// Writing an index again replaces its id, flags, step count, unit and title, which several tests
// use to change single entries after a loop. The count only grows, to index + 1 at least, so lower
// indices that were not set are still counted as parameters. The title comes from the id: id 5
// gives "P5".
void setParameter(Vst3TestState& s, int index, uint32_t id, int32_t flags, int32_t stepCount = 0, int32_t unit = 0) {
    Vst3TestParameter& p = s.parameters[index];
    p.id = id;
    p.flags = flags;
    p.stepCount = stepCount;
    p.unitId = unit;
    std::snprintf(p.title, sizeof p.title, "P%u", id);
    s.parameterCount = std::max(s.parameterCount, index + 1);
}

// Appends to the table, so the caller must stay within its size. The id is not checked and may
// belong to no parameter, as 81 does in TheTablesFollowTheListing.
void addMapping(Vst3TestState& s, int channel, int controller, uint32_t id) {
    s.mappings[s.mappingCount++] = Vst3TestMapping{0, channel, controller, id};
}

class Vst3ParametersTest : public plugin_host_test::Vst3HostTest {
protected:
    void parameter(int index, uint32_t id, int32_t flags, int32_t stepCount = 0, int32_t unit = 0) {
        setParameter(*module.state, index, id, flags, stepCount, unit);
    }
    void map(int channel, int controller, uint32_t id) { addMapping(*module.state, channel, controller, id); }
    // The ids the base exposes, in list order.
    static std::vector<uint32_t> exposed(Vst3PluginInstance* instance) {
        std::vector<uint32_t> ids;
        for (auto const& p : instance->getParameters())
            ids.push_back(p->getId());
        return ids;
    }
    // Creates an instance, keeping what went to the error stream.
    Vst3PluginInstance* createCapturing(std::string& errors) {
        // The capture has to surround create, because misbehaving controllers are reported during
        // the listing.
        testing::internal::CaptureStderr();
        Vst3PluginInstance* instance = create(SEPARATE_CLASS);
        errors = testing::internal::GetCapturedStderr();
        return instance;
    }
    // The search goes on one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    static int occurrences(std::string const& text, std::string const& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    template <typename F>
    void block(PluginInstance* instance, F work) {
        // Runs the work as one audio-thread call on the instance's context. The work must return
        // normally, or the matching end call is skipped. A failed ASSERT inside it leaves only the
        // work itself, and the end call still follows.
        PluginAudioContext* context = instance->getAudioContext();
        ASSERT_NE(context, nullptr);
        context->beginCallsFromAudioThread(0);
        work(*context);
        context->endCallsFromAudioThread();
    }
    static int32_t& automationCount(PluginAudioContext& context) {
        // The input events lie INPUT_EVENTS_OFFSET bytes into their slot, so subtracting that
        // gives the start of the slot, from which the automation count is reached by its own
        // offset. The count is returned by reference so that a test can set it to 0.
        auto* slot = reinterpret_cast<char*>(context.getInputEvents()) - PluginAudioThreadContext::INPUT_EVENTS_OFFSET;
        return *reinterpret_cast<int32_t*>(slot + PluginAudioThreadContext::AUTOMATION_EVENT_COUNT_OFFSET);
    }
    // The index is the parameter's place in the list, not its id, and is cut to 16 bits. The last
    // argument joins the sample offset and the flags in one number, such as NOT_FOR_EDITOR | 5.
    static void automate(PluginAudioContext& context, int index, float value, uint16_t offsetAndFlags) {
        PluginAutomationEvent* e = context.addAutomationInputEvent();
        ASSERT_NE(e, nullptr);
        e->value = value;
        e->parameterIndex = static_cast<uint16_t>(index);
        e->sampleOffsetAndFlags = offsetAndFlags;
    }
};

TEST_F(Vst3ParametersTest, TheListingSortsParametersByTheirFlagsAndMappings) {
    struct Case {
        char const* name;
        // Lambdas without captures convert to this plain function pointer, so each case can carry
        // its own set-up in a constant table.
        void (*setUp)(Vst3TestState&);
        std::vector<uint32_t> exposed;
        // Pairs of list index and parameter id.
        std::vector<std::pair<int, uint32_t>> notAutomatable;
        std::vector<std::string> reports;
        // The total is checked apart from the texts, so that a report no case expects also fails
        // the test.
        int reportCount;
    } const cases[] = {
        {"a read-only and an automatable parameter share id 5",
         [](Vst3TestState& s) {
             // Gives ten parameters the ids 100 to 109, after which indices 3 and 9 are
             // overwritten with id 5. The automatable one at 9 is exposed, and index 3 appears in
             // neither list although it also carries the automate flag.
             for (int i = 0; i < 10; ++i)
                 setParameter(s, i, 100 + static_cast<uint32_t>(i), 0);
             setParameter(s, 3, 5, READ_ONLY | AUTOMATE);
             setParameter(s, 9, 5, AUTOMATE);
         },
         {5},
         {{0, 100}, {1, 101}, {2, 102}, {4, 104}, {5, 105}, {6, 106}, {7, 107}, {8, 108}},
         {"Multiple definitions of parameters with the same parameter id were found for the following parameter "
          "ids: 5\n"},
         1},
        {"an automatable bypass",
         [](Vst3TestState& s) {
             setParameter(s, 0, 1, AUTOMATE);
             // The bypass flag outweighs the automate flag: id 2 goes to the parameters that are
             // not automatable.
             setParameter(s, 1, 2, AUTOMATE | BYPASS);
         },
         {1},
         {{1, 2}},
         {},
         0},
        {"controller 7 of channel 0 mapped to an automatable parameter",
         [](Vst3TestState& s) {
             setParameter(s, 0, 70, AUTOMATE);
             setParameter(s, 1, 71, 0);
             // Parameter 70 is automatable, so it stays exposed and its mapping is reported.
             // Parameter 71 is not, so being mapped hides it from both lists without a report.
             addMapping(s, 0, 7, 70);
             addMapping(s, 0, 8, 71);
         },
         {70},
         {},
         {"Listed an automatable parameter as a MIDI parameter: ParamID = 70 index = 0\n"},
         1},
        {"an automatable pitch-bend target hides every mapped automatable parameter",
         [](Vst3TestState& s) {
             setParameter(s, 0, 20, AUTOMATE);
             setParameter(s, 1, 21, AUTOMATE);
             setParameter(s, 2, 22, AUTOMATE);
             // Once the pitch-bend target is itself automatable, the rule of the case before turns
             // round: 20 and also 21, mapped on another channel, disappear from both lists, and
             // nothing is reported.
             addMapping(s, 0, Steinberg::Vst::kPitchBend, 20);
             addMapping(s, 3, 1, 21);
         },
         {22},
         {},
         {},
         0},
        {"a program-change parameter in the root unit with a program list",
         [](Vst3TestState& s) {
             s.offersUnitInfo = 1;
             s.programListId = 7;
             // Both parameters have the same flags and differ in their unit. 42 in unit 0 is taken
             // out of the exposed list, while 43 in unit 1 stays there.
             setParameter(s, 0, 42, PROGRAM_CHANGE | AUTOMATE, 8);
             setParameter(s, 1, 43, PROGRAM_CHANGE | AUTOMATE, 8, 1);
         },
         {43},
         {{0, 42}},
         {},
         0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the set-up: setParameter never lowers the count and addMapping appends,
        // so entries of the previous case would otherwise remain.
        module.reset();
        c.setUp(*module.state);
        std::string errors;
        Vst3PluginInstance* instance = createCapturing(errors);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(exposed(instance), c.exposed);
        EXPECT_EQ(instance->getNotAutomatableParameters(), c.notAutomatable);
        EXPECT_EQ(occurrences(errors, "is misbehaving: "), c.reportCount) << errors;
        for (std::string const& report : c.reports)
            EXPECT_EQ(occurrences(errors, "is misbehaving: " + report), 1) << errors;
        host->destroyPluginInstance(instance);
    }
}

TEST_F(Vst3ParametersTest, TheTablesFollowTheListing) {
    for (int i = 0; i < 10; ++i)
        parameter(i, 100 + static_cast<uint32_t>(i), 0);
    // Index 3 and index 9 now share id 5, and every lookup by that id below must find the
    // automatable one at 9.
    parameter(3, 5, READ_ONLY);
    parameter(9, 5, AUTOMATE);
    parameter(1, 70, AUTOMATE);
    parameter(2, 80, 0);
    map(0, 7, 70);
    map(2, 11, 80);
    // No parameter has id 81, yet the channel-pressure lookup below still answers with it.
    map(2, Steinberg::Vst::kAfterTouch, 81);
    std::string errors;
    Vst3PluginInstance* instance = createCapturing(errors);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getPluginParamIndex(5), 9);
    EXPECT_EQ(instance->getParameterWithId(5)->getIndex(), 9);
    EXPECT_EQ(instance->getPluginParamIndex(4711), -1);
    // The id table has an entry for every index, including the read-only duplicate at 3 that the
    // exposed list leaves out.
    EXPECT_EQ(instance->getParameterIds().size(), 10u);
    EXPECT_EQ(instance->getParameterIds()[3], 5u);
    Steinberg::Vst::ParamID id = 0;
    // The automatable parameter lost its mapping; the other stays mapped (and unlisted).
    EXPECT_FALSE(instance->getMidiCCParamId(0, 7, id));
    EXPECT_TRUE(instance->getMidiCCParamId(2, 11, id));
    EXPECT_EQ(id, 80u);
    EXPECT_TRUE(instance->getMidiChannelPressureParamId(2, id));
    EXPECT_EQ(id, 81u);
    EXPECT_FALSE(instance->getMidiPitchBendParamId(0, id));
    EXPECT_EQ(instance->getParameterWithId(80), nullptr);
    // A listing again keeps the reports once per instance.
    testing::internal::CaptureStderr();
    instance->updateParameterList();
    std::string const again = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(again, "is misbehaving"), 0) << again;
    EXPECT_EQ(instance->getPluginParamIndex(5), 9);
}

TEST_F(Vst3ParametersTest, SeventyThousandParametersAreShrunkTo65535) {
    module.state->parameterCount = 70000;
    for (int i = 0; i < Vst3TestState::MAX_PARAMETERS; ++i)
        parameter(i, 1000 + static_cast<uint32_t>(i), AUTOMATE);
    // Set again because setParameter may have raised the count in the loop, and the report below
    // names exactly 70000.
    module.state->parameterCount = 70000;
    std::string errors;
    Vst3PluginInstance* instance = createCapturing(errors);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(occurrences(errors, "Plugin Logging Separate reports more parameter than Quenda can manage: 70000. "
                                  "Shrinking the parameter count to: 65535\n"),
              1)
        << errors.substr(0, 400);
    EXPECT_EQ(instance->getParameterIds().size(), 65535u);
    EXPECT_EQ(instance->getParameterCount(), 65535);
    // Indices 0 to 65534 are kept, so 65535 is the first one cut off, and the controller must not
    // even be asked about it.
    EXPECT_EQ(module.count("getParameterInfo(65535)"), 0);
}

TEST_F(Vst3ParametersTest, MetadataValuesAndTextsComeFromTheController) {
    // The step count decides the kind: one step makes a toggle, and four make a stepped parameter
    // with the integer maximum 4.
    parameter(0, 5, AUTOMATE, 1);
    parameter(1, 6, AUTOMATE, 4);
    module.state->parameters[0].defaultValue = 0.25;
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    PluginParameterInfo* toggle = instance->getParameterWithId(5);
    PluginParameterInfo* stepped = instance->getParameterWithId(6);
    ASSERT_NE(toggle, nullptr);
    ASSERT_NE(stepped, nullptr);
    EXPECT_EQ(toggle->getName().getStdString(), "P5");
    EXPECT_EQ(toggle->getUnits().getStdString(), "dB");
    EXPECT_TRUE(toggle->isToggle());
    EXPECT_FALSE(toggle->isStepped());
    EXPECT_TRUE(toggle->isAutomatable());
    EXPECT_DOUBLE_EQ(toggle->getDefaultValue(), 0.25);
    EXPECT_TRUE(stepped->isStepped());
    EXPECT_EQ(stepped->getIntegerMaximum(), 4);

    // Texts: a failing conversion gives the empty text.
    EXPECT_EQ(instance->getParameterDisplay(toggle).getStdString(), "");
    // 0 means success here. Until it was set the conversion failed, which is why the text above
    // was empty.
    module.state->stringByValueResult = 0;
    std::snprintf(module.state->stringByValue, sizeof module.state->stringByValue, "-6 dB");
    EXPECT_EQ(instance->getParameterTextFromNormalizedValue(toggle, 0.5).getStdString(), "-6 dB");
    EXPECT_TRUE(module.logged("controller.getParamStringByValue(5, 0.5)"));

    struct TextCase {
        // The first case pairs a failing result with the valid value 0.0, so its error can come
        // from the result alone. The next two succeed but lie just outside 0...1 on either side,
        // and the last is a good value that must come back unchanged.
        int32_t result;
        double value;
        char const* error;
    } const textCases[] = {
        {1, 0.0, "Could not get parameter value from string"},
        {0, 1.5, "Plug-in normalized value from text is not in the range 0...1"},
        {0, -0.1, "Plug-in normalized value from text is not in the range 0...1"},
        {0, 0.75, nullptr},
    };
    for (TextCase const& c : textCases) {
        module.state->valueByStringResult = c.result;
        module.state->valueByString = c.value;
        if (c.error == nullptr) {
            EXPECT_DOUBLE_EQ(instance->getParameterNormalizedValueFromText(toggle, String("3 dB")), c.value);
            continue;
        }
        try {
            instance->getParameterNormalizedValueFromText(toggle, String("3 dB"));
            ADD_FAILURE() << "no exception for " << c.error;
        } catch (PluginException const& e) {
            EXPECT_EQ(e.getMessage().getStdString(), c.error);
        }
    }
    EXPECT_TRUE(module.logged("controller.getParamValueByString(5, 3 dB)"));

    // An out-of-range value from the controller is reported and answered with 0.0; it is not
    // clamped to 1.
    module.state->normalizedValue = 1.5;
    testing::internal::CaptureStderr();
    EXPECT_EQ(instance->getParameterNormalizedValue(0, 5), 0.0);
    std::string const errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(errors, "is misbehaving: IEditController::getParamNormalized(5) returned 1.5 which is not "
                                  "normalized (must be between 0 and 1)\n"),
              1)
        << errors;
    // 0.625 has an exact binary form, so the plain equality check holds.
    module.state->normalizedValue = 0.625;
    EXPECT_EQ(instance->getParameterNormalizedValue(0, 5), 0.625);
}

TEST_F(Vst3ParametersTest, NotAutomatableValuesLeaveOnlyWhenChanged) {
    parameter(0, 1, AUTOMATE);
    parameter(1, 2, READ_ONLY);
    parameter(2, 3, 0);
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    // Nothing has changed since the instance was created, and that is answered with null and not
    // with an empty list.
    EXPECT_EQ(instance->getNotAutomatableParameterValues(), nullptr);
    // The module has one value for all its parameters, so this changes all three at once.
    module.state->normalizedValue = 0.5;
    SmartPtr<NotAutomatableParameterValues> values = instance->getNotAutomatableParameterValues();
    ASSERT_NE(values, nullptr);
    // The pairs hold list indices, not ids: 1 and 2 stand for ids 2 and 3. The automatable
    // parameter at index 0 changed as well but is left out.
    EXPECT_EQ(values->getValues(), (std::vector<std::pair<int32_t, float>>{{1, 0.5f}, {2, 0.5f}}));
    // The call before has remembered 0.5 as handed out, so asking again without a change gives
    // null.
    EXPECT_EQ(instance->getNotAutomatableParameterValues(), nullptr);
}

TEST_F(Vst3ParametersTest, NoteExpressionsAreAnnouncedForVolumePanTuningOrBrightness) {
    // One supported type is enough: vibrato with brightness is announced, while vibrato with
    // expression is not, because neither counts.
    struct Case {
        std::vector<uint32_t> types;
        bool supported;
    } const cases[] = {
        {{}, false},
        {{Steinberg::Vst::kTuningTypeID}, true},
        {{Steinberg::Vst::kVibratoTypeID, Steinberg::Vst::kExpressionTypeID}, false},
        {{Steinberg::Vst::kVibratoTypeID, Steinberg::Vst::kBrightnessTypeID}, true},
    };
    for (Case const& c : cases) {
        module.reset();
        module.state->noteExpressionCount = static_cast<int32_t>(c.types.size());
        for (size_t i = 0; i < c.types.size(); ++i)
            module.state->noteExpressionTypes[i] = c.types[i];
        Vst3PluginInstance* instance = create(SEPARATE_CLASS);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->supportsVST3NoteExpressions(), c.supported) << c.types.size();
        host->destroyPluginInstance(instance);
    }
}

TEST_F(Vst3ParametersTest, ProgramsComeFromTheProgramChangeParameter) {
    module.state->offersUnitInfo = 1;
    module.state->programListId = 7;
    parameter(0, 42, PROGRAM_CHANGE | AUTOMATE, 8);
    parameter(1, 43, AUTOMATE);
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getProgramListId(), 7);
    ASSERT_NE(instance->getProgramParameter(), nullptr);
    // A step count of 8 means the values 0 to 8, hence nine programs.
    EXPECT_EQ(instance->getProgramCount(), 9);
    EXPECT_EQ(instance->getCurrentProgram(), -1);
    // As long as the module names no programs, the name is made from the number counted from one,
    // so program 0 is "Program 1". The module's own names are asked for with the plain index.
    EXPECT_EQ(instance->getProgramName(0).getStdString(), "Program 1");
    module.state->programsNamed = 1;
    EXPECT_EQ(instance->getProgramName(2).getStdString(), "Preset 2");
    EXPECT_TRUE(module.logged("controller.getProgramName(7, 2)"));

    // The programs run from 0 to 8, so 9 is just past the end and must be ignored without becoming
    // pending.
    instance->setCurrentProgramOnMainThread(9);
    EXPECT_FALSE(instance->hasPendingProgram());
    block(instance, [](PluginAudioContext& context) { context.doStartProcessing(); });
    struct Case {
        int program;
        // The normalized value is the program divided by the step count: 3 / 8 = 0.375 and 8 / 8 =
        // 1.0.
        double value;
    } const cases[] = {{3, 0.375}, {8, 1.0}, {0, 0.0}};
    for (Case const& c : cases) {
        instance->setCurrentProgramOnMainThread(c.program);
        EXPECT_TRUE(instance->hasPendingProgram());
        block(instance, [&](PluginAudioContext& context) {
            // Starts from an empty list, so the event added below is the block's only automation
            // and exactly two input queues can be expected.
            automationCount(context) = 0;
            // The pending program goes first, before the block's automation.
            automate(context, 1, 0.5f, 3);
            instance->doProcess(64, true, true);
        });
        // The block has used up the pending program, so the next block would not send it again.
        EXPECT_FALSE(instance->hasPendingProgram());
        ASSERT_EQ(module.state->inputQueueCount, 2) << c.program;
        EXPECT_EQ(module.state->inputQueues[0].id, 42u);
        // The program change sits at the start of the block, ahead of the automation added at
        // offset 3.
        EXPECT_EQ(module.state->inputQueues[0].lastOffset, 0);
        EXPECT_DOUBLE_EQ(module.state->inputQueues[0].lastValue, c.value);
        EXPECT_EQ(module.state->inputQueues[1].id, 43u);
    }
}

TEST_F(Vst3ParametersTest, ProcessorValuesReachTheControllerUnlessMarkedKnown) {
    parameter(0, 10, AUTOMATE);
    parameter(1, 11, AUTOMATE);
    parameter(2, 12, 0);
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    block(instance, [](PluginAudioContext& context) { context.doStartProcessing(); });
    // Automation of parameter 0 (known to the plug-in) and 1, an output value of the not-automatable 12
    // and one of an id the instance does not know.
    module.state->outputChangeCount = 2;
    module.state->outputChanges[0] = Vst3TestQueue{12, 1, 0, 0.75};
    module.state->outputChanges[1] = Vst3TestQueue{4711, 1, 0, 0.5};
    // Remembers the end of the log, so that calls made while creating and starting the instance
    // are not searched below.
    int const from = module.state->lineCount;
    block(instance, [&](PluginAudioContext& context) {
        automationCount(context) = 0;
        // The flag marks this value as already known to the plug-in, so parameter 10 must not
        // appear among the controller calls. The next event has no flag and must appear.
        automate(context, 0, 0.25f, PluginAutomationEvent::NOT_FOR_EDITOR | 5);
        automate(context, 1, 0.125f, 6);
        instance->doProcess(64, true, true);
    });
    instance->idle();
    // The second block brings no new output values, so the 0.75 that reaches the controller has to
    // come from the first.
    module.state->outputChangeCount = 0;
    // The output values are committed by the next block.
    block(instance, [&](PluginAudioContext& context) {
        automationCount(context) = 0;
        instance->doProcess(64, true, true);
    });
    instance->idle();
    std::vector<std::string> set;
    for (std::string const& line : module.lines(from)) {
        // Lines with EditFromHost are collected too, so the comparison below also proves that
        // there were none.
        if (line.find("setParamNormalized") != std::string::npos || line.find("EditFromHost") != std::string::npos)
            set.push_back(line);
    }
    // 10 is missing because of its flag and 4711 because the instance has no such parameter. The
    // automation value comes before the output value, which needed another block.
    EXPECT_EQ(set, (std::vector<std::string>{"controller.setParamNormalized(11, 0.125)",
                                             "controller.setParamNormalized(12, 0.75)"}));
}

TEST_F(Vst3ParametersTest, EditsOfParametersThatAreNotExposedReachTheEngineAsNotAutomatableValues) {
    parameter(0, 1, AUTOMATE);
    parameter(1, 2, READ_ONLY);
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    // The reply has to count as sent and the notifications of the creation have to be flushed and
    // dropped first, so that the handler then holds only what the edit causes.
    instance->afterSendingCreatePluginInstanceReply();
    instance->flushNotifications();
    handler->batches.clear();
    // The arguments are the list index 1, the id 2 and the value. The notification names the
    // parameter by its index, hence (1, 0.75) below.
    instance->pluginChangedNormalizedValueOnMainThread(1, 2, 0.75);
    instance->flushNotifications();
    std::vector<std::string> const texts = handler->texts();
    EXPECT_EQ(texts, std::vector<std::string>{"UpdateNotAutomatableParameterValueNotification(1, 0.75)"});
}

} // namespace
