// The VST 3 adapter against our logging test module: the order of the calls from creation to
// termination, controllers combined and separate, speaker arrangements, bus activation, bus listing,
// the failures of creation and opening with their texts, the vendor listener and the track information.
#include "src/main/cpp/plugin/test/Vst3TestSupport.h"

#include "base/core/Exception.h"
#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/vst3/Vst3ParameterChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using plugin_host_test::COMBINED_CLASS;
using plugin_host_test::NULL_CLASS;
using plugin_host_test::SEPARATE_CLASS;

namespace {

class Vst3PluginInstanceTest : public plugin_host_test::Vst3HostTest {
protected:
    // The calls without the bus and factory questions, which the base's listings repeat.
    std::vector<std::string> calls(int from = 0) const {
        std::vector<std::string> result;
        for (std::string const& line : module.lines(from)) {
            // The bus questions are matched as substrings, so they drop out whichever object was
            // asked; the factory question has to be the whole line. Everything else keeps its
            // order, which lets a test compare the result as a sequence.
            if (line.find(".getBusCount(") == std::string::npos && line.find(".getBusInfo(") == std::string::npos &&
                line != "factory.getFactoryInfo")
                result.push_back(line);
        }
        return result;
    }
    // Runs work on the calling thread, between the begin and end calls of the audio context. A
    // failed ASSERT here leaves only this helper, not the test. One that fails inside work leaves
    // only the lambda, so endCallsFromAudioThread() still runs.
    template <typename F>
    void onAudioThread(PluginInstance* instance, F work) {
        PluginAudioContext* context = instance->getAudioContext();
        ASSERT_NE(context, nullptr);
        context->beginCallsFromAudioThread(0);
        work(*context);
        context->endCallsFromAudioThread();
    }
    // Returns whole log lines in log order, so a comparison with a vector checks arguments, number
    // and order at once, where a plain count would not.
    std::vector<std::string> matching(std::string const& part, int from = 0) const {
        std::vector<std::string> result;
        for (std::string const& line : module.lines(from)) {
            if (line.find(part) != std::string::npos)
                result.push_back(line);
        }
        return result;
    }
};

TEST_F(Vst3PluginInstanceTest, ASeparateControllerGoesThroughTheLifeCycleInOrder) {
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->hasSeparateController());
    EXPECT_TRUE(instance->wasSucessfullyInstanciated());
    EXPECT_EQ(instance->getState(), PluginInstance::OPEN);
    // Processing is started and deliberately left running. The setProcessing(0) in the expected
    // list therefore has to come from the destruction, not from the test.
    onAudioThread(instance, [](PluginAudioContext& context) { context.doStartProcessing(); });
    EXPECT_EQ(instance->getState(), PluginInstance::PROCESSING);
    // The list below includes the terminate and freed lines, so the instance must be gone before
    // the log is read. The pointer must not be used after this.
    host->destroyPluginInstance(instance);
    // The order is the contract. The component is initialized before it is asked for its
    // controller class, and both halves are connected in both directions before the component's
    // state is handed to the controller. Arrangements come before bus activation, and that before
    // setActive(1). At the end the controller is terminated before the component, and both are
    // freed only after the two terminate calls.
    std::vector<std::string> const expected = {
        "factory.createInstance(Logging Separate, IComponent)",
        "component.initialize",
        "component.queryInterface(IAudioProcessor)",
        "component.queryInterface(IUnitData) -> none",
        "component.queryInterface(IProgramListData) -> none",
        "component.queryInterface(IRecordListener) -> none",
        "component.getControllerClassId",
        // The processor's face, then the component's.
        "component.queryInterface(IEditController) -> none",
        "component.queryInterface(IEditController) -> none",
        "factory.createInstance(Logging Controller, IEditController)",
        "controller.initialize",
        "controller.setComponentHandler",
        "controller.queryInterface(IEditController2)",
        "controller.setKnobMode(2)",
        "controller.queryInterface(IEditControllerHostEditing)",
        "controller.queryInterface(IMidiMapping)",
        "component.queryInterface(IPresetFileLoading) -> none",
        "component.queryInterface(IPresetContainerFileLoading) -> none",
        "controller.queryInterface(INoteExpressionController) -> none",
        "controller.queryInterface(IUnitInfo) -> none",
        "controller.queryInterface(IInfoListener)",
        "component.queryInterface(IConnectionPoint)",
        "controller.queryInterface(IConnectionPoint)",
        "component.connect(controller)",
        "controller.connect(component)",
        "component.getState",
        "controller.setComponentState(STATE)",
        "component.queryInterface(IAudioInterfaceListener)",
        "component.audioInterface(7, , 0, )",
        "processor.setupProcessing(0, 0, 64, 48000)",
        "processor.getBusArrangement(in, 0)",
        "processor.getBusArrangement(out, 0)",
        "processor.setBusArrangements({0x3}, 1, {0x3}, 1)",
        "component.activateBus(audio, in, 0, 1)",
        "component.activateBus(event, in, 0, 1)",
        "component.activateBus(audio, out, 0, 1)",
        "component.setActive(1)",
        // The parameter listing (the module lists none and maps no controller).
        "controller.getParameterCount",
        "processor.getLatencySamples",
        "processor.setProcessing(1)",
        "processor.setProcessing(0)",
        "controller.terminate",
        "component.terminate",
        "controller.freed",
        "component.freed",
    };
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(module.state->liveObjects, 0);
}

// One object plays both roles here. A second createInstance, a connection to itself, a state
// copied from itself or a second terminate would all be wrong, so the test mostly checks that
// lines are missing.
TEST_F(Vst3PluginInstanceTest, ACombinedControllerIsNeitherConnectedNorSynchronisedNorTerminatedApart) {
    Vst3PluginInstance* instance = create(COMBINED_CLASS);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->hasSeparateController());
    EXPECT_NE(instance->getVstEditController(), nullptr);
    host->destroyPluginInstance(instance);
    EXPECT_EQ(module.count("factory.createInstance("), 1);
    EXPECT_EQ(module.count(".connect("), 0);
    EXPECT_EQ(module.count("setComponentState"), 0);
    EXPECT_EQ(module.count("getState"), 0);
    // Comparing the full list proves two things: there is exactly one terminate, and it went to
    // the component. The same holds for initialize on the next line.
    EXPECT_EQ(matching(".terminate"), std::vector<std::string>{"component.terminate"});
    EXPECT_EQ(matching(".initialize"), std::vector<std::string>{"component.initialize"});
    // The processor's face answers at once.
    EXPECT_EQ(matching("queryInterface(IEditController)"),
              std::vector<std::string>{"component.queryInterface(IEditController)"});
    // The handler is still installed; only the object that receives it differs from the separate
    // case, where the log shows controller.setComponentHandler.
    EXPECT_TRUE(module.logged("component.setComponentHandler"));
    EXPECT_EQ(module.state->liveObjects, 0);
}

TEST_F(Vst3PluginInstanceTest, BusesAreArrangedToAtMostStereo) {
    using Bus = Vst3TestBus;
    // Each bus is given as channel count, speaker mask, bus type and name. Masks with one or two
    // bits pass unchanged, such as 0x80000 or 0x600. Wider ones become 0x3: 0x3F has six bits,
    // 0xFF eight and 0x7 three. A side without buses is logged as {0x0} with the count 0, so the
    // count, not the list, tells that it is empty.
    struct Case {
        char const* name;
        std::vector<Bus> inputs;
        std::vector<Bus> outputs;
        char const* arrangements;
    } const cases[] = {
        {"5.1 in", {{6, 0x3F, 0, "In"}}, {{2, 0x3, 0, "Out"}}, "processor.setBusArrangements({0x3}, 1, {0x3}, 1)"},
        {"mono and side chain",
         {{1, 0x80000, 0, "In"}, {2, 0x600, 1, "Side"}},
         {{8, 0xFF, 0, "Out"}},
         "processor.setBusArrangements({0x80000, 0x600}, 2, {0x3}, 1)"},
        {"no inputs", {}, {{2, 0x3, 0, "Out"}}, "processor.setBusArrangements({0x0}, 0, {0x3}, 1)"},
        {"no buses", {}, {}, "processor.setBusArrangements({0x0}, 0, {0x0}, 0)"},
        {"stereo pairs kept",
         {{2, 0xC, 0, "A"}, {2, 0x30, 1, "B"}, {2, 0xC0, 1, "C"}, {2, 0x5000, 1, "D"}},
         {{2, 0x28000, 0, "E"}, {2, 0x3000000, 1, "F"}, {2, 0x50000000, 1, "G"}, {3, 0x7, 1, "H"}},
         "processor.setBusArrangements({0xC, 0x30, 0xC0, 0x5000}, 4, {0x28000, 0x3000000, 0x50000000, 0x3}, 4)"},
    };
    int id = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewinds the log so that matching() finds the one arrangement line of this case and none
        // from the cases before it.
        module.state->lineCount = 0;
        module.state->audioInputCount = static_cast<int32_t>(c.inputs.size());
        module.state->audioOutputCount = static_cast<int32_t>(c.outputs.size());
        // Only the slots in use are overwritten. Entries of an earlier case may stay behind in the
        // array, and the counts set above keep them out of play.
        for (size_t i = 0; i < c.inputs.size(); ++i)
            module.state->audioInputs[i] = c.inputs[i];
        for (size_t i = 0; i < c.outputs.size(); ++i)
            module.state->audioOutputs[i] = c.outputs[i];
        Vst3PluginInstance* instance = create(SEPARATE_CLASS, id++);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(matching("setBusArrangements"), std::vector<std::string>{c.arrangements});
        host->destroyPluginInstance(instance);
    }
    // The static function is checked without an instance as well. A mask of 0 stays 0 and is not
    // raised to stereo, which a rule of the form "anything but mono becomes 0x3" would get wrong.
    EXPECT_EQ(Vst3PluginInstance::enforceSpeakerArrangement(0x3F), 0x3u);
    EXPECT_EQ(Vst3PluginInstance::enforceSpeakerArrangement(0x80000), 0x80000u);
    EXPECT_EQ(Vst3PluginInstance::enforceSpeakerArrangement(0), 0u);
}

TEST_F(Vst3PluginInstanceTest, OfThreeInputsOnlyTheFirstIsActiveAndARestartActivatesAgain) {
    // Slot 0 keeps the module's own default, which the restart below shows as 0x3. Only slots 1
    // and 2 need values.
    module.state->audioInputCount = 3;
    module.state->audioInputs[1] = Vst3TestBus{2, 0x3, 1, "Side 1"};
    module.state->audioInputs[2] = Vst3TestBus{1, 0x80000, 1, "Side 2"};
    module.state->eventInputCount = 2;
    module.state->eventOutputCount = 1;
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    // Audio input 0 is switched on first, then the others are switched off from the highest index
    // down. Event inputs are treated differently: both are switched on, index 1 before index 0.
    // The outputs follow after all inputs.
    std::vector<std::string> const activations = {
        "component.activateBus(audio, in, 0, 1)",  "component.activateBus(audio, in, 2, 0)",
        "component.activateBus(audio, in, 1, 0)",  "component.activateBus(event, in, 1, 1)",
        "component.activateBus(event, in, 0, 1)",  "component.activateBus(audio, out, 0, 1)",
        "component.activateBus(event, out, 0, 1)",
    };
    EXPECT_EQ(matching("activateBus"), activations);
    // Remembers the end of the log, so that the comparison below sees only what the restart adds
    // and not the similar calls from opening.
    int const from = module.state->lineCount;
    instance->aboutToRestartProcessing();
    // A restart puts the same activations between setActive(0) and setActive(1), since VST 3 wants
    // buses arranged while the component is inactive. The arrangement is read again for all four
    // audio buses, and the mono input keeps 0x80000.
    std::vector<std::string> restart = {"component.setActive(0)",
                                        "processor.getBusArrangement(in, 0)",
                                        "processor.getBusArrangement(in, 1)",
                                        "processor.getBusArrangement(in, 2)",
                                        "processor.getBusArrangement(out, 0)",
                                        "processor.setBusArrangements({0x3, 0x3, 0x80000}, 3, {0x3}, 1)"};
    restart.insert(restart.end(), activations.begin(), activations.end());
    restart.push_back("component.setActive(1)");
    EXPECT_EQ(calls(from), restart);

    module.state->lineCount = 0;
    // Switching a single bus goes straight to the component: two calls give two lines, with no
    // setActive around them and no new arrangement.
    instance->setAudioInputBusActiveState(2, true);
    instance->setAudioInputBusActiveState(1, false);
    EXPECT_EQ(module.lines(), (std::vector<std::string>{"component.activateBus(audio, in, 2, 1)",
                                                        "component.activateBus(audio, in, 1, 0)"}));
    // Only inputs 0 to 2 exist, so the module refuses bus 7. The refusal ends as text on stderr
    // and must not leave as an exception, which would fail the test here.
    testing::internal::CaptureStderr();
    instance->setAudioInputBusActiveState(7, true);
    std::string const error = testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("Error set activate state of plugin audio input bus 7 to active"), std::string::npos) << error;
}

TEST_F(Vst3PluginInstanceTest, AFactoryOfTheQuirkyVendorIsNotAskedForMidiMapping) {
    // The vendor name is compared without regard to case, but as a whole. These three spellings
    // suppress the IMidiMapping question, while the longer name tried after the loop does not.
    for (char const* vendor : {"Acqua", "acqua", "ACQUA"}) {
        SCOPED_TRACE(vendor);
        module.state->lineCount = 0;
        // The vendor has to stand in the state before create(), because the controller's
        // interfaces are queried while the instance opens.
        std::snprintf(module.state->vendor, sizeof module.state->vendor, "%s", vendor);
        Vst3PluginInstance* instance = create(SEPARATE_CLASS);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(module.count("IMidiMapping"), 0);
        // A later question still arrives once. This shows that the missing IMidiMapping line was
        // skipped on purpose and that opening did not simply stop early.
        EXPECT_EQ(module.count("queryInterface(IUnitInfo)"), 1);
        host->destroyPluginInstance(instance);
    }
    std::snprintf(module.state->vendor, sizeof module.state->vendor, "Acqua Audio");
    module.state->lineCount = 0;
    host->destroyPluginInstance(create(SEPARATE_CLASS));
    EXPECT_EQ(module.count("IMidiMapping"), 1);
}

TEST_F(Vst3PluginInstanceTest, FailuresOfCreationAndOpeningCarryTheirTexts) {
    // The lambdas capture nothing, so they convert to the plain function pointer setUp. Only a
    // prefix of each message is compared, because the first two go on with a source line number
    // that shifts whenever the adapter is edited.
    struct Case {
        char const* name;
        char const* classId;
        void (*setUp)(Vst3TestState&);
        char const* prefix;
    } const cases[] = {
        {"setActive(true) refused", SEPARATE_CLASS, [](Vst3TestState& s) { s.setActiveTrueResult = 1; },
         "\"Vst3PluginInstance::open()\" returned error code: 1 (kResultFalse)\n in "
         "src/main/cpp/vst3/Vst3PluginInstance : "},
        {"setupProcessing refused", SEPARATE_CLASS, [](Vst3TestState& s) { s.setupProcessingResult = 77; },
         "\"Vst3PluginInstance::open()#setupProcessing\" returned error code: 77 (Unknown result!)\n in "
         "src/main/cpp/vst3/Vst3PluginInstance : "},
        {"a null component", NULL_CLASS, [](Vst3TestState&) {},
         "Could not create VST3 instance for class id 5E9A0003111122223333444455556666: A null component was "
         "returned"},
    };
    int id = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the failure forced by the previous case. Without it a refused setActive would
        // still be in force while setupProcessing is under test.
        module.reset();
        c.setUp(*module.state);
        std::string message;
        try {
            create(c.classId, id++);
        } catch (base::core::Exception const& e) {
            message = e.getMessage().getStdString();
        }
        // If nothing was thrown, message is still empty and the comparison fails, so a missing
        // exception is noticed too. substr() from position 0 is valid for any length and cuts at
        // most to the prefix.
        EXPECT_EQ(message.substr(0, std::string(c.prefix).size()), c.prefix) << message;
        // The refusals strike at different depths. setActive(1) comes after component and
        // controller have been created and connected, so a failed opening has to release both
        // again.
        EXPECT_EQ(module.state->liveObjects, 0);
    }
    // A failed creation must not leave its instance in the registry, where it could be found later
    // although it never opened.
    EXPECT_TRUE(host->getPluginInstanceRegistry().getAllObjects().empty());
    // The line number follows the text.
    std::string text;
    // With a line number passed in by hand, the whole text can be compared. If check() did not
    // throw, text would stay empty and the comparison would fail.
    try {
        Vst3PluginInstance::check(Steinberg::kNoInterface, "Vst3PluginInstance::getBus(...)", 123);
    } catch (base::core::IOException const& e) {
        text = e.getMessage().getStdString();
    }
    EXPECT_EQ(text, "\"Vst3PluginInstance::getBus(...)\" returned error code: -1 (kNoInterface)\n in "
                    "src/main/cpp/vst3/Vst3PluginInstance : 123");
    testing::internal::CaptureStderr();
    // logUnexpected() hands its argument back unchanged, so it can wrap a call in place. kResultOk
    // prints nothing: three calls leave only two lines in the captured text, and 42 has no name of
    // its own.
    EXPECT_EQ(Vst3PluginInstance::logUnexpected(Steinberg::kResultOk, "here"), Steinberg::kResultOk);
    EXPECT_EQ(Vst3PluginInstance::logUnexpected(Steinberg::kNotImplemented, "here"), Steinberg::kNotImplemented);
    EXPECT_EQ(Vst3PluginInstance::logUnexpected(42, "there"), 42);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Unexpected result in location here kNotImplemented\nUnexpected result in location there unknown result\n");
    // Creation results have their own table of names. A code without an entry is shown by its
    // number, as with 9, and not as an unknown result.
    EXPECT_EQ(Vst3PluginInstance::creationResultName(0).getStdString(), "kResultOk");
    EXPECT_EQ(Vst3PluginInstance::creationResultName(6).getStdString(), "kOutOfMemory");
    EXPECT_EQ(Vst3PluginInstance::creationResultName(9).getStdString(), "Error code 9");
}

TEST_F(Vst3PluginInstanceTest, ANegativeChannelCountGivesABusWithoutChannelsAndOneReport) {
    module.state->audioInputCount = 2;
    // The faulty bus keeps its place in the list but contributes no channels. The stereo bus
    // behind it therefore starts at channel 0 and gets {0, 1}; adding the -2 would have shifted it
    // to negative indices.
    module.state->audioInputs[0].channelCount = -2;
    module.state->audioInputs[1] = Vst3TestBus{2, 0x3, 1, "Side"};
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    instance->afterSendingCreatePluginInstanceReply();
    instance->flushNotifications();
    PluginIOState const* io = instance->getIOState();
    ASSERT_NE(io, nullptr);
    ASSERT_EQ(io->getInputBuses().size(), 2u);
    EXPECT_EQ(io->getInputBuses()[0]->getName().getStdString(), "In");
    EXPECT_TRUE(io->getInputBuses()[0]->getChannelIndices().empty());
    EXPECT_EQ(io->getInputBuses()[1]->getChannelIndices(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(io->getOutputBuses()[0]->getChannelIndices(), (std::vector<int32_t>{0, 1}));
    // The reports are counted rather than searched for, because the buses are listed more than
    // once and a report repeated by a later listing would be a failure too.
    int reports = 0;
    for (std::string const& text : handler->texts())
        reports += text.find("Invalid audio input bus [In] with channel count: -2") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1);
}

TEST_F(Vst3PluginInstanceTest, BusQuestionsCountOverTheBuses) {
    // Inputs are now stereo plus mono, outputs stereo plus stereo. That gives 2 + 1 = 3 input
    // channels and 2 + 2 = 4 output channels in the sums below.
    module.state->audioInputCount = 2;
    module.state->audioInputs[1] = Vst3TestBus{1, 0x80000, 1, "Side"};
    module.state->audioOutputCount = 2;
    module.state->audioOutputs[1] = Vst3TestBus{2, 0x3, 1, "Aux"};
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    using namespace Steinberg::Vst;
    EXPECT_EQ(instance->getAudioInBusCount(), 2);
    EXPECT_EQ(instance->getMonoChannelCount(kAudio, kInput), 3);
    EXPECT_EQ(instance->getMonoChannelCount(kAudio, kOutput), 4);
    EXPECT_TRUE(instance->hasMainAudioInput());
    EXPECT_TRUE(instance->hasAuxAudioInput());
    // The test sets no event buses, so the module's default applies: one main event input and no
    // event output.
    EXPECT_TRUE(instance->hasMainNoteInput());
    EXPECT_FALSE(instance->hasMainNoteOutput());
    EXPECT_FALSE(instance->hasAuxNoteInput());
    EXPECT_TRUE(instance->hasNoteInput());
    EXPECT_FALSE(instance->hasNoteOutput());
    // Channels are numbered across the buses of one direction. Input channel 2 lies behind the two
    // channels of bus 0 and belongs to the mono bus; output channel 3 is the second one of the aux
    // bus. Input channel 3 is one past the end and yields a bus with 0 channels instead of an
    // exception.
    EXPECT_EQ(instance->getBusForChannel(kAudio, kInput, 2).channelCount, 1);
    EXPECT_EQ(instance->getBusForChannel(kAudio, kOutput, 3).busType, kAux);
    EXPECT_EQ(instance->getBusForChannel(kAudio, kInput, 3).channelCount, 0);
    std::vector<SmartPtr<PluginAudioBus>> outputs;
    instance->listAudioOutputBuses(outputs);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1]->getName().getStdString(), "Aux");
    EXPECT_EQ(outputs[1]->getChannelIndices(), (std::vector<int32_t>{2, 3}));
    std::string message;
    try {
        // Unlike the search by channel, asking for a bus index that does not exist throws. The
        // position 0 given to rfind() below makes it a test for a prefix, as the line number
        // follows.
        instance->getBus(kAudio, kInput, 5);
    } catch (base::core::IOException const& e) {
        message = e.getMessage().getStdString();
    }
    EXPECT_EQ(message.rfind("\"Vst3PluginInstance::getBus(...)\" returned error code: 2 (kInvalidArgument)", 0), 0u)
        << message;
}

TEST_F(Vst3PluginInstanceTest, TheVendorListenerHearsTheMappedInterfaceTypeAndTheChannels) {
    // Indexed by the host's device type, with the number the plug-in hears as the value: type 0 is
    // passed on as 7, type 8 as 3. The nine values are all different, so a swapped pair is
    // noticed.
    int const mapped[] = {7, 8, 1, 2, 0, 4, 5, 6, 3};
    for (int type = 0; type <= 8; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Vst3PluginInstance::mapAudioInterfaceType(type), mapped[type]);
        // The device has to be set before create(), because the listener is told about it during
        // opening. Each round needs a fresh instance for that reason.
        host->setIoDeviceInfo(static_cast<engine::IoDevice::IoDeviceType>(type), String("hw:1"), String("Card"));
        module.state->lineCount = 0;
        Vst3PluginInstance* instance = create(SEPARATE_CLASS, type + 1);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(
            matching("audioInterface("),
            std::vector<std::string>{"component.audioInterface(" + std::to_string(mapped[type]) + ", hw:1, 0, Card)"});
        host->destroyPluginInstance(instance);
    }
    Vst3PluginInstance* instance = create(SEPARATE_CLASS, 20);
    // The two values fill the first list of the call. The second list is still sent with two
    // entries, both -1.
    instance->setHardwareChannelMapping(4, 5);
    EXPECT_TRUE(module.logged("component.hardwareChannels({4, 5}, 2, {-1, -1}, 2)"));

    // From here on the component no longer answers for the listener interface. An instance opened
    // now has to skip both notifications without failing; the one opened above is not asked again.
    module.state->offersAudioInterfaceListener = 0;
    module.state->lineCount = 0;
    Vst3PluginInstance* without = create(SEPARATE_CLASS, 21);
    without->setHardwareChannelMapping(4, 5);
    EXPECT_EQ(module.count("audioInterface("), 0);
    EXPECT_EQ(module.count("hardwareChannels("), 0);
}

TEST_F(Vst3PluginInstanceTest, TrackInformationReachesTheChannelContextListener) {
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    // Two values change on the way: the index 2 arrives as 3, one higher, and the colour 0xFF8040
    // is logged in decimal as 16744512. The lengths in the log are those of the texts, 4 for Bass
    // and 7 for track-7.
    instance->setTrackInfo(String("Bass"), 0xFF8040, 2, String("track-7"));
    EXPECT_EQ(matching("setChannelContextInfos"),
              std::vector<std::string>{"controller.setChannelContextInfos(name Bass, name length 4, uid track-7, uid "
                                       "length 7, color 16744512, location 0, index 3)"});
    module.state->offersChannelInfoListener = 0;
    Vst3PluginInstance* without = create(SEPARATE_CLASS, 2);
    // The log is rewound only after create(), so the count covers just the setTrackInfo() call on
    // a controller without the listener.
    module.state->lineCount = 0;
    without->setTrackInfo(String("Bass"), 1, 0, String("u"));
    EXPECT_EQ(module.count("setChannelContextInfos"), 0);
}

TEST_F(Vst3PluginInstanceTest, TheNativeContextPointsEachBusAtItsChannels) {
    module.state->audioInputCount = 2;
    module.state->audioInputs[1] = Vst3TestBus{1, 0x80000, 1, "Side"};
    module.state->audioOutputCount = 2;
    // The first output is made mono so that the second output bus starts at pointer 1, while the
    // second input bus starts at pointer 2. Mixing up the directions would show.
    module.state->audioOutputs[0] = Vst3TestBus{1, 0x80000, 0, "Mono"};
    module.state->audioOutputs[1] = Vst3TestBus{2, 0x3, 1, "Aux"};
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    auto* native = dynamic_cast<Vst3NativeAudioContext*>(instance->getNativeAudioContext());
    ASSERT_NE(native, nullptr);
    // The two ASSERT lines on the bus counts guard the indexing of inputs[1] and outputs[1] after
    // them. If one fails, the lambda returns and the rest is skipped.
    onAudioThread(instance, [&](PluginAudioContext& context) {
        Steinberg::Vst::ProcessData const& data = native->getProcessData();
        EXPECT_EQ(data.symbolicSampleSize, Steinberg::Vst::kSample32);
        ASSERT_EQ(data.numInputs, 2);
        ASSERT_EQ(data.numOutputs, 2);
        EXPECT_EQ(data.inputs[0].numChannels, 2);
        EXPECT_EQ(data.inputs[1].numChannels, 1);
        EXPECT_EQ(data.outputs[0].numChannels, 1);
        EXPECT_EQ(data.outputs[1].numChannels, 2);
        // Each bus points into one flat array of channel pointers and owns no array itself. Its
        // offset is the number of channels before it: 2 for the second input, 1 for the second
        // output.
        EXPECT_EQ(data.inputs[0].channelBuffers32, context.getInputChannels());
        EXPECT_EQ(data.inputs[1].channelBuffers32, context.getInputChannels() + 2);
        EXPECT_EQ(data.outputs[1].channelBuffers32, context.getOutputChannels() + 1);
        EXPECT_EQ(data.inputs[1].silenceFlags, 0u);
        // ProcessData holds interface pointers, so the instance's object is cast to the interface
        // before the addresses are compared.
        EXPECT_EQ(data.inputParameterChanges,
                  static_cast<Steinberg::Vst::IParameterChanges*>(instance->getInputParameterChanges()));
        EXPECT_EQ(data.outputParameterChanges,
                  static_cast<Steinberg::Vst::IParameterChanges*>(instance->getOutputParameterChanges()));
        EXPECT_EQ(data.inputEvents, nullptr);
        // Addresses are compared, not contents: the process data must refer to the native
        // context's own process context, so that changes made there reach the plug-in without
        // copying.
        EXPECT_EQ(data.processContext, &native->getProcessContext());
        EXPECT_EQ(data.processContext->state, 0x2600u);
    });
}

TEST_F(Vst3PluginInstanceTest, ProductInformationAndClassesComeFromTheModule) {
    struct Case {
        char const* classId;
        char const* name;
        char const* version;
        char const* category;
        std::vector<int32_t> classes;
    } const cases[] = {
        {SEPARATE_CLASS, "Logging Separate", "2.0.0", "Delay", {PluginInstance::EFFECT}},
        {COMBINED_CLASS, "Logging Combined", "2.0.1", "Synth", {PluginInstance::INSTRUMENT}},
    };
    int id = 1;
    for (Case const& c : cases) {
        Vst3PluginInstance* instance = create(c.classId, id++);
        ASSERT_NE(instance, nullptr);
        // The product identifier is the class id text itself, the same string that create() was
        // given, so a stored identifier can be used to create the plug-in again.
        EXPECT_EQ(instance->getProductIdentifier().getStdString(), c.classId);
        EXPECT_EQ(instance->getProductName().getStdString(), c.name);
        EXPECT_EQ(instance->getProductVersion().getStdString(), c.version);
        EXPECT_EQ(instance->getCategory().getStdString(), c.category);
        EXPECT_EQ(instance->getProductVendorName().getStdString(), "Logging Vendor");
        EXPECT_EQ(instance->getSupportPluginClasses(), c.classes);
        EXPECT_EQ(instance->getApi(), PluginInstance::VST3_PLUGIN);
        EXPECT_STREQ(instance->getApiVersion(), "3");
        EXPECT_FALSE(instance->identifiesParametersByIndex());
    }
    Steinberg::FUID id1;
    // Lower-case digits are accepted, but toString() writes capitals. Texts that differ only in
    // case therefore become equal after a round trip.
    EXPECT_TRUE(id1.fromString("0123456789ABCDEF0123456789abcdef"));
    EXPECT_EQ(id1.toString(), "0123456789ABCDEF0123456789ABCDEF");
    for (char const* bad : {"0123456789ABCDEF0123456789ABCDE", "0123456789ABCDEF0123456789ABCDEF0",
                            "0123456789ABCDEF0123456789ABCDEG", ""}) {
        // Works on a copy of a valid id to show that a refused text leaves the old value
        // untouched. Among the refused ones are 31 digits, 33 digits and 32 characters ending in a
        // letter that is no hex digit.
        Steinberg::FUID kept = id1;
        EXPECT_FALSE(kept.fromString(bad)) << bad;
        EXPECT_EQ(kept, id1);
    }
}

} // namespace
