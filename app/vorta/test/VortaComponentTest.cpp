// The compiled component interface and the JIT, on real components: the C fixtures of test/fixtures/ made
// into LLVM IR by clang-14 at build time and compiled here on the test's thread, as a worker compiles them.
#include "app/vorta/test/JitTestSupport.h"

#include "base/core/Exception.h"

#include <gtest/gtest.h>

#include <llvm/Support/Host.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's size of a live allocation.
extern "C" size_t __sanitizer_get_allocated_size(void const volatile* pointer);
#endif

namespace {

using base::core::SmartPtr;
using base::core::String;
using vorta::ComponentInterface;
using vorta::JitTask;
using namespace vorta_test_support;

using EventPort = ComponentInterface::EventPort;

// The pool's interface of a component compiled on jit (asserted compiled).
SmartPtr<ComponentInterface> compiled(vorta::Jit& jit, vorta_cache::VortaCompilerCacheEntry const& entry) {
    // The task is local, so the returned pointer holds its own reference to the interface. A
    // failed compile is only recorded here, not stopped: the caller still gets the interface,
    // whose descriptor then has no entry points.
    SmartPtr<JitTask> task = compileOn(jit, entry);
    EXPECT_EQ(task->getState(), JitTask::COMPILED) << task->getErrorText();
    return SmartPtr<ComponentInterface>(task->getInterface());
}

// Reduces the log to its call codes in order, so that one vector comparison checks which calls
// were made, how many and in what sequence.
std::vector<int> calls() {
    std::vector<int> whats;
    for (LoggedCall const& call : fixtureLog())
        whats.push_back(call.what);
    return whats;
}

// True for an empty vector too, so it proves something only for constructor calls, the one kind
// for which the logger fills stateBytes.
bool allZero(std::vector<unsigned char> const& bytes) {
    for (unsigned char byte : bytes)
        if (byte != 0)
            return false;
    return true;
}

TEST(ComponentInterfaceTest, AVoiceStateIsZeroedAlignedAndConstructedOnce) {
    prepare();
    // An index other than 0 keeps the constructor from printing the processor's description.
    vorta::Jit jit(1);
    SmartPtr<ComponentInterface> pooled = compiled(jit, *componentEntry());
    ASSERT_NE(pooled->getDescriptor(), nullptr);
    // The logger copies 40 bytes at a constructor call, so this size means that the copy covers
    // the whole state and reads nothing beyond it.
    EXPECT_EQ(pooled->getDescriptor()->stateSize, 40u);
    EXPECT_EQ(pooled->getDescriptor()->monoStateSize, 0u);
    // The pooled interface serves as the template for voices and owns no state; a state comes into
    // being with each clone.
    EXPECT_EQ(pooled->getState(), nullptr);

    // Without shared state clone() is cloneVoice(): a constructed voice, no mono context.
    using Clone = SmartPtr<ComponentInterface> (ComponentInterface::*)() const;
    // Both methods have the same signature, so a member pointer runs the same checks on each.
    for (Clone clone : {&ComponentInterface::clone, &ComponentInterface::cloneVoice}) {
        fixtureLog().clear();
        SmartPtr<ComponentInterface> voice = (pooled.get()->*clone)();
        // A fatal check, because the next line reads the first log entry and would run past the
        // end of an empty log.
        ASSERT_EQ(calls(), std::vector<int>{CTOR});
        LoggedCall const& ctor = fixtureLog()[0];
        EXPECT_EQ(ctor.state, voice->getState());
        EXPECT_EQ(ctor.other, nullptr);
        // The bytes were copied while the constructor was being called, so zeros show that the
        // memory was cleared before compiled code saw it.
        EXPECT_TRUE(allZero(ctor.stateBytes));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(voice->getState()) % 32, 0u);
#if defined(__SANITIZE_ADDRESS__)
        // The 40 bytes of state are rounded up to the next multiple of the 32-byte alignment: 2 *
        // 32 = 64.
        EXPECT_EQ(__sanitizer_get_allocated_size(voice->getState()), 64u);
#endif
        EXPECT_EQ(voice->getMonoCtx(), nullptr);
        EXPECT_EQ(voice->getDescriptor(), pooled->getDescriptor());
        fixtureLog().clear();
        // This drops the last reference to the voice, which must run the destructor once and, with
        // no shared state, nothing else.
        voice = nullptr;
        EXPECT_EQ(calls(), std::vector<int>{DTOR});
    }
}

TEST(ComponentInterfaceTest, ProcessDoublesItsInputAndReturnsItsStatus) {
    prepare();
    vorta::Jit jit(1);
    // The voice outlives the temporary pointer to the pooled interface. It is declared after jit
    // and so destroyed before it, which matters because destroying a voice calls compiled code.
    SmartPtr<ComponentInterface> voice = compiled(jit, *componentEntry())->clone();
    struct Case {
        uint64_t inputMask;
        uint32_t eventCount;
        uint64_t expectedOutputMask;
        int32_t expectedStatus;
    };
    // The fixture hands back the event count as its status, which lets the table choose the
    // result: 5 stays 5, and 0xFFFFFFFE read as a signed 32-bit number is -2.
    Case const cases[] = {
        {0, 5, 0, 5}, {1, 0xFFFFFFFEu, 1, -2}, // a compressed input gives a compressed output; a negative status as is
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.inputMask);
        std::vector<float> input(256), output(256, -1.0f);
        // Multiples of 0.25 in this range are exact in a float and so are their doubles, which
        // allows the exact comparison below. Sample 0 is -7 and must come out as -14.
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.25f * float(i) - 7.0f;
        void* inputs[] = {input.data()};
        void* outputs[] = {output.data()};
        EventPort eventIn{nullptr, nullptr, nullptr, c.eventCount, 0, 8};
        EventPort eventOut{nullptr, nullptr, nullptr, 0, 0, 8};
        ComponentInterface::ProcessContext context{inputs, c.inputMask, outputs, 0, &eventIn, &eventOut};
        EXPECT_EQ(voice->process(context), c.expectedStatus);
        EXPECT_EQ(context.compressedOutputMask, c.expectedOutputMask);
        // Bit 0 of the mask marks input 0 as compressed: one sample stands for the whole block, so
        // just one output sample is to be compared.
        size_t const frames = c.inputMask & 1 ? 1 : 256;
        for (size_t i = 0; i < frames; ++i)
            ASSERT_EQ(output[i], 2.0f * input[i]) << i;
        // The second sample must still hold the -1 it was filled with. Had the whole block been
        // processed, it would be 2 * -6.75 = -13.5.
        if (frames == 1) {
            EXPECT_EQ(output[1], -1.0f);
        }
    }
}

// Runs the same signal path twice, once compiled by the JIT and once linked into the test, each
// with a state of its own, and compares their output block by block.
TEST(ComponentInterfaceTest, TheJitAndTheAheadOfTimeBuildAgree) {
    prepare();
    vorta::Jit jit(1);
    SmartPtr<ComponentInterface> voice = compiled(jit, *dspEntry())->clone();
    // Fatal on a mismatch, since comparing the two makes sense only if both builds lay out the
    // state with the same size.
    ASSERT_EQ(voice->getDescriptor()->stateSize, aot_dsp_sizeof());
    // The ahead-of-time build is called without the engine, so the test must zero the state and
    // run the constructor itself, as the engine does for a voice.
    std::vector<unsigned char> aotState(aot_dsp_sizeof(), 0);
    aot_dsp_ctor(aotState.data(), nullptr);

    // The fixed seed gives the same samples in every run, so a failure can be repeated.
    std::mt19937 random(92);
    std::uniform_real_distribution<float> sample(-1.5f, 1.5f);
    // Both states carry over from block to block, so a difference in what the two builds keep
    // between calls can show in a later block even if the first one agrees.
    for (int block = 0; block < 8; ++block) {
        // The fixture's ports have two channels, which makes 512 samples 256 for each channel.
        std::vector<float> input(512), jitOutput(512), aotOutput(512);
        for (float& value : input)
            value = sample(random);
        void* inputs[] = {input.data()};
        void* jitOutputs[] = {jitOutput.data()};
        float* aotOutputs[] = {aotOutput.data()};
        float* aotInputs[] = {input.data()};
        ComponentInterface::ProcessContext context{inputs, 0, jitOutputs, 0, nullptr, nullptr};
        EXPECT_EQ(voice->process(context), 0);
        uint64_t aotMask = 0;
        aot_dsp_process(aotState.data(), aotInputs, 0, aotOutputs, &aotMask, nullptr, nullptr);
        // A tolerance instead of equality, because two separate code generations may round
        // intermediate results differently.
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(jitOutput[i], aotOutput[i], 1e-6) << "block " << block << " sample " << i;
    }
}

TEST(ComponentInterfaceTest, VoicesOfOneCloneShareItsMonoContext) {
    prepare();
    vorta::Jit jit(1);
    auto entry = componentEntry();
    setMonoSymbols(*entry);
    SmartPtr<ComponentInterface> pooled = compiled(jit, *entry);
    EXPECT_EQ(pooled->getDescriptor()->monoStateSize, 24u);

    SmartPtr<ComponentInterface> first = pooled->clone();
    ASSERT_NE(first->getMonoCtx(), nullptr);
    // The raw address is kept so that later log entries can be matched to this shared state, even
    // after the first voice is gone.
    void* mono = first->getMonoState();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(mono) % 16, 0u);
    // The shared state must be constructed first, because the voice's constructor receives it as
    // its second argument.
    ASSERT_EQ(calls(), (std::vector<int>{MONO_CTOR, CTOR}));
    EXPECT_EQ(fixtureLog()[0].state, mono);
    EXPECT_EQ(fixtureLog()[1].state, first->getState());
    EXPECT_EQ(fixtureLog()[1].other, mono);

    fixtureLog().clear();
    SmartPtr<ComponentInterface> second = first->cloneVoice();
    // Cloned from the second voice and not the first, to show that a voice made by cloneVoice()
    // can itself pass the shared state on.
    SmartPtr<ComponentInterface> third = second->cloneVoice();
    EXPECT_EQ(calls(), (std::vector<int>{CTOR, CTOR}));
    for (LoggedCall const& call : fixtureLog())
        EXPECT_EQ(call.other, mono);
    EXPECT_EQ(second->getMonoCtx(), first->getMonoCtx());
    EXPECT_EQ(third->getMonoCtx(), first->getMonoCtx());
    EXPECT_NE(second->getState(), first->getState());

    // Another node's clone has a mono context of its own.
    fixtureLog().clear();
    SmartPtr<ComponentInterface> otherNode = pooled->clone();
    EXPECT_NE(otherNode->getMonoCtx(), first->getMonoCtx());
    ASSERT_EQ(calls(), (std::vector<int>{MONO_CTOR, CTOR}));
    // The first context is still alive here, so its address cannot have been reused and a
    // different address proves a separate state.
    EXPECT_NE(fixtureLog()[0].state, mono);

    // The shared state goes with its last voice.
    fixtureLog().clear();
    first = nullptr;
    second = nullptr;
    // The third voice still holds the shared state, so two voice destructors run and the mono
    // destructor does not.
    EXPECT_EQ(calls(), (std::vector<int>{DTOR, DTOR}));
    third = nullptr;
    // The log was not cleared since the first release, so it now holds all three voice
    // destructors, with the mono destructor last: a voice's destructor can still rely on the
    // shared state. The other node's voice is alive and adds nothing.
    ASSERT_EQ(calls(), (std::vector<int>{DTOR, DTOR, DTOR, MONO_DTOR}));
    EXPECT_EQ(fixtureLog()[3].state, mono);
}

TEST(ComponentInterfaceTest, ResetStartStopAndValueOutportsCallWhatExists) {
    prepare();
    vorta::Jit jit(1);
    struct Case {
        char const* name;
        bool withOptional;
        std::vector<int> expected;
    };
    // The order of the expected codes follows the calls below: reset() gives DTOR and CTOR, then
    // come start, stop and the value outports. No mono code appears, since a reset leaves the
    // shared state alone.
    Case const cases[] = {
        {"all entry points", true, {DTOR, CTOR, START, STOP, INIT_OUTPORTS}},
        {"no start, stop or value-outport initialiser", false, {DTOR, CTOR}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = componentEntry();
        setMonoSymbols(*entry);
        if (!c.withOptional) {
            entry->setStartSymbol(String(""));
            // This name is not in the IR. For an optional entry point that leaves a null pointer
            // and a call that does nothing, whereas a missing constructor, destructor, size or
            // process function fails the compile.
            entry->setStopSymbol(String("vc_absent_stop"));
            entry->setInitValueOutportsSymbol(String(""));
        }
        // Each compile gets an IR text of its own: the engine keeps every module.
        entry->setLlvmIr(String(entry->getLlvmIr().getStdString() + "; " + c.name + "\n"));
        SmartPtr<ComponentInterface> pooled = compiled(jit, *entry);
        SmartPtr<ComponentInterface> voice = pooled->clone();
        // Both addresses are taken before reset(), which must destroy and construct the voice
        // again in the same memory and with the same shared state.
        void* state = voice->getState();
        void* mono = voice->getMonoState();
        fixtureLog().clear();
        voice->reset();
        voice->startProcessing();
        voice->stopProcessing();
        EventPort outputs[1] = {{nullptr, nullptr, nullptr, 0, 4, 8}};
        voice->initValueOutports(outputs);
        EXPECT_EQ(calls(), c.expected);
        for (LoggedCall const& call : fixtureLog()) {
            EXPECT_EQ(call.state, state);
            if (call.what == CTOR) {
                EXPECT_EQ(call.other, mono);
            }
        }
        // The count starts at 0 and becomes 1 only if the fixture's initialiser ran, so this
        // checks that the port array reached compiled code.
        EXPECT_EQ(outputs[0].count, c.withOptional ? 1u : 0u);

        // The pool's interface has no state: nothing to call.
        fixtureLog().clear();
        pooled->reset();
        pooled->startProcessing();
        pooled->stopProcessing();
        pooled->initValueOutports(outputs);
        EXPECT_TRUE(fixtureLog().empty());
    }
}

// An assertion that fails inside the compiled process function must reach the caller of process()
// as a C++ exception, with its source position and optional text intact.
TEST(ComponentInterfaceTest, FailedAssertionsOfCompiledCodeArriveAsExceptions) {
    prepare();
    vorta::Jit jit(1);
    auto entry = componentEntry();
    entry->setProcessSymbol(String("vc_process_assert"));
    SmartPtr<ComponentInterface> voice = compiled(jit, *entry)->clone();
    struct Case {
        uint32_t eventCount;
        char const* message;
        bool hasText;
        int32_t line;
        int32_t column;
    };
    // The event count selects which of the fixture's assertions fails: 0 gives one without text, 1
    // gives one with text, which adds the "msg:" part to the message.
    Case const cases[] = {
        {0, "Vorta Assertion Failed: (abc) line 12:5", false, 12, 5},
        {1, "Vorta Assertion Failed: (gain.vorta) line 3:14, msg: gain out of range", true, 3, 14},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        EventPort eventIn{nullptr, nullptr, nullptr, c.eventCount, 0, 8};
        float sample = 0;
        void* io[] = {&sample};
        // With input mask 1 a single sample is a full input, so one float can serve as both the
        // input and the output buffer.
        ComponentInterface::ProcessContext context{io, 1, io, 0, &eventIn, nullptr};
        try {
            voice->process(context);
            // Reached only if process() returns normally; without it a missing exception would let
            // the case pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (vorta::VortaAssertionFailedException const& failure) {
            EXPECT_EQ(failure.getMessage().getStdString(), c.message);
            EXPECT_EQ(failure.getMessageText() != nullptr, c.hasText);
            EXPECT_EQ(failure.getLine(), c.line);
            EXPECT_EQ(failure.getColumn(), c.column);
            // A copy made through the base class must keep the composed message, not just the
            // fields of the derived type.
            SmartPtr<base::core::Exception> copy(failure.clone());
            EXPECT_EQ(copy->getMessage().getStdString(), c.message);
        }
    }
    EXPECT_EQ(vorta::VortaAssertionFailedException::generateMessage("x", "", 1, 2).getStdString(),
              "Vorta Assertion Failed: (x) line 1:2");
}

TEST(ComponentInterfaceTest, CompiledCodeGetsItsContextBack) {
    prepare();
    vorta::Jit jit(1);
    auto entry = componentEntry();
    entry->setProcessSymbol(String("vc_process_context"));
    SmartPtr<ComponentInterface> voice = compiled(jit, *entry)->clone();
    ComponentInterface::ProcessContext context{nullptr, 0, nullptr, 0, nullptr, nullptr};
    // The returned status is the one thing checked, so the context can go without buffers and
    // event ports.
    EXPECT_EQ(voice->process(context), 42);
}

TEST(JitTest, TheDescriptorCarriesTheEntrysSettingsAndPortTables) {
    prepare();
    vorta::Jit jit(1);
    // Starts from a bare entry and borrows only the IR of componentEntry(), whose own ports and
    // optional symbols would otherwise mix into the tables checked below.
    auto entry = vorta_cache::VortaCompilerCacheEntry::create();
    SmartPtr<vorta_cache::VortaCompilerCacheEntry> base = componentEntry();
    entry->setLlvmIr(base->getLlvmIr());
    entry->setConstructorSymbol(String("vc_ctor"));
    entry->setDestructorSymbol(String("vc_dtor"));
    entry->setSizeofSymbol(String("vc_sizeof"));
    entry->setProcessSymbol(String("vc_process"));
    entry->setSampleRate(96000);
    entry->setBlockSize(64);
    entry->setParallelVoiceProcessing(true);
    // An audio port's event size and an event port's channels and precision are not the JIT's.
    entry->addAudioInput(port(3, 2, true, 77).get());
    entry->addAudioInput(port(0, 1, false, 0).get());
    entry->addAudioOutput(port(1, 6, false, 5).get());
    entry->addEventInput(port(2, 9, true, 12).get());
    entry->addEventInput(port(1, 0, false, 24).get());
    entry->addEventInput(port(4, 0, false, 4).get());
    entry->addEventOutput(port(0, 0, false, 16).get());

    SmartPtr<ComponentInterface> pooled = compiled(jit, *entry);
    ComponentInterface::Descriptor const& d = *pooled->getDescriptor();
    EXPECT_EQ(d.sampleRate, 96000);
    EXPECT_EQ(d.blockSize, 64);
    EXPECT_TRUE(d.parallelVoiceProcessing);
    // The tables keep the order in which ports were added and are not sorted by index: 3 was added
    // before 0. Position i in each audio input table describes the same port, so index 3 goes with
    // 2 channels and double precision.
    EXPECT_EQ(d.audioInputIndices, (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(d.audioInputChannelCounts, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(d.audioInputDoublePrecision, (std::vector<bool>{true, false}));
    EXPECT_EQ(d.audioOutputIndices, (std::vector<int32_t>{1}));
    EXPECT_EQ(d.audioOutputChannelCounts, (std::vector<int32_t>{6}));
    EXPECT_EQ(d.audioOutputDoublePrecision, (std::vector<bool>{false}));
    EXPECT_EQ(d.eventInputIndices, (std::vector<int32_t>{2, 1, 4}));
    // Only index and event size are taken from an event port: the first one's 9 channels and
    // double precision leave no trace beside its size of 12.
    EXPECT_EQ(d.eventInputSizes, (std::vector<int32_t>{12, 24, 4}));
    EXPECT_EQ(d.eventOutputIndices, (std::vector<int32_t>{0}));
    EXPECT_EQ(d.eventOutputSizes, (std::vector<int32_t>{16}));
    EXPECT_NE(d.constructor, nullptr);
    EXPECT_NE(d.destructor, nullptr);
    EXPECT_NE(d.process, nullptr);
    // Optional entry points that the entry never named stay null, and the compile still succeeds.
    EXPECT_EQ(d.start, nullptr);
    EXPECT_EQ(d.stop, nullptr);
    EXPECT_EQ(d.initValueOutports, nullptr);
    EXPECT_EQ(d.monoConstructor, nullptr);
}

// Returns the digest that the system's md5sum tool computes for a file, or an empty string if the
// tool cannot be started or prints nothing.
std::string md5sumOf(std::string const& path) {
    std::string command = "md5sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    char line[128] = {};
    if (!pipe)
        return "";
    if (!std::fgets(line, sizeof line, pipe))
        line[0] = 0;
    pclose(pipe);
    // The tool prints 32 hex digits, then the file name; only the digits are kept. A shorter line
    // yields a shorter string, which the caller's length check catches.
    return std::string(line).substr(0, 32);
}

// Compares the identifier with a separate implementation over whole fixture files, then with fixed
// digests that need no external tool.
TEST(JitTest, TheModuleIdentifierIsTheLowercaseMd5OfTheIr) {
    for (char const* fixture : {"component.ll", "dsp.ll"}) {
        SCOPED_TRACE(fixture);
        std::string const expected = md5sumOf(fixturePath(fixture));
        ASSERT_EQ(expected.size(), 32u);
        EXPECT_EQ(vorta::Jit::getModuleIdentifier(fixtureIr(fixture)), expected);
    }
    EXPECT_EQ(vorta::Jit::getModuleIdentifier(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(vorta::Jit::getModuleIdentifier("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(JitTest, OnlyWorkerZeroDescribesTheProcessor) {
    prepare();
    for (uint64_t index : {0u, 1u, 3u}) {
        SCOPED_TRACE(index);
        // The inner scope ends the object's life before the capture is read, so output from its
        // construction and its destruction would both be seen.
        testing::internal::CaptureStdout();
        { vorta::Jit jit(index); }
        std::string const out = testing::internal::GetCapturedStdout();
        if (index != 0) {
            EXPECT_EQ(out, "");
            continue;
        }
        std::string const head = "LLVM CPU: " + llvm::sys::getHostCPUName().str() + "\nLLVM CPU Features: ";
        ASSERT_EQ(out.substr(0, head.size()), head);
        // The first occurrence is at position 0, so a search from 1 finds nothing unless the line
        // was printed twice.
        EXPECT_EQ(out.find("LLVM CPU: ", 1), std::string::npos);
        EXPECT_EQ(out.back(), '\n');
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2);
        // Features in LLVM's form: +name or -name, comma-separated.
        std::string const features = out.substr(head.size(), out.size() - head.size() - 1);
        // The text between the heading and the final newline must match as a whole, so an empty
        // list, a stray space or a trailing comma fails.
        EXPECT_TRUE(std::regex_match(features, std::regex("([+-][a-z0-9.-]+)(,[+-][a-z0-9.-]+)*"))) << features;
    }
}

TEST(JitTest, EachSuccessReportsItsTimeAndOnlySuccessesGrowTheTotal) {
    prepare();
    vorta::Jit jit(1);
    std::regex const line("Vorta JIT took: ([0-9]+)ms, total JIT: ([0-9]+)ms \\[(.*)\\]\n");
    // The total belongs to the process and not to one Jit, so compiles of earlier tests may
    // already be in it. The test therefore counts on from the present value.
    int64_t total = vorta::Jit::getTotalCompileTimeMillis();
    struct Step {
        SmartPtr<vorta_cache::VortaCompilerCacheEntry> entry;
        bool succeeds;
    };
    auto broken = dspEntry("broken");
    broken->setProcessSymbol(String("dsp_absent"));
    // The failure stands between two successes, so the third step also shows that the failed
    // compile added nothing to the total it prints.
    Step const steps[] = {{dspEntry("first"), true}, {broken, false}, {componentEntry("second one"), true}};
    for (Step const& step : steps) {
        SCOPED_TRACE(step.entry->getName().getStdString());
        testing::internal::CaptureStdout();
        // The failing step writes its error to stderr; capturing it keeps the test's own output
        // readable, and the text is discarded.
        testing::internal::CaptureStderr();
        SmartPtr<JitTask> task = compileOn(jit, *step.entry);
        std::string const out = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(task->getState(), step.succeeds ? JitTask::COMPILED : JitTask::FAILED);
        if (!step.succeeds) {
            EXPECT_EQ(out, "");
            EXPECT_EQ(vorta::Jit::getTotalCompileTimeMillis(), total);
            continue;
        }
        std::smatch match;
        // The whole output must match, so a success prints exactly one line. The match is fatal
        // because its groups are read next.
        ASSERT_TRUE(std::regex_match(out, match, line)) << out;
        int64_t const elapsed = std::stoll(match[1]);
        // The printed total already includes this compile: with 120 ms before and 7 ms now, the
        // line must say 127.
        EXPECT_EQ(std::stoll(match[2]), total + elapsed);
        EXPECT_EQ(match[3], step.entry->getName().getStdString());
        total += elapsed;
        EXPECT_EQ(vorta::Jit::getTotalCompileTimeMillis(), total);
    }
}

TEST(JitTest, FailuresLeaveTheTaskFailedWithTheirReason) {
    prepare();
    vorta::Jit jit(1);
    struct Case {
        char const* name;
        std::function<void(vorta_cache::VortaCompilerCacheEntry&)> change;
        std::string errorText;
        std::string stderrLine;
    };
    // Each row breaks one thing in an otherwise complete entry. A parse error is printed with a
    // colon before the process symbol, a failed lookup without one, and both name the atom by its
    // process symbol even when another function is the one missing.
    Case const cases[] = {
        {"IR that does not parse", [](auto& e) { e.setLlvmIr(String("this is not IR")); }, "expected top-level entity",
         "Error while compiling vorta atom: vc_process: expected top-level entity\n"},
        {"no process function", [](auto& e) { e.setProcessSymbol(String("vc_absent")); },
         "Function not found: vc_absent",
         "Error while compiling vorta atom vc_absent: Function not found: vc_absent\n"},
        {"no constructor", [](auto& e) { e.setConstructorSymbol(String("")); },
         "Function not found: ", "Error while compiling vorta atom vc_process: Function not found: \n"},
        {"no destructor", [](auto& e) { e.setDestructorSymbol(String("vc_gone")); }, "Function not found: vc_gone",
         "Error while compiling vorta atom vc_process: Function not found: vc_gone\n"},
        {"no state size", [](auto& e) { e.setSizeofSymbol(String("vc_sizeof_gone")); },
         "Function not found: vc_sizeof_gone",
         "Error while compiling vorta atom vc_process: Function not found: vc_sizeof_gone\n"},
        {"a symbol the process does not export",
         [](auto& e) {
             // The symbols change together with the IR, so that the compile fails on the
             // unresolved external symbol and not on a missing entry point.
             e.setLlvmIr(String(fixtureIr("unresolved.ll")));
             e.setConstructorSymbol(String("vu_ctor"));
             e.setDestructorSymbol(String("vu_dtor"));
             e.setSizeofSymbol(String("vu_sizeof"));
             e.setProcessSymbol(String("vu_process"));
         },
         "Unresolved symbol: vorta_fixture_not_exported_anywhere",
         "Error while compiling vorta atom vu_process: Unresolved symbol: vorta_fixture_not_exported_anywhere\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = componentEntry();
        c.change(*entry);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // All rows share one Jit, so each failure also has to leave it able to report the next one
        // correctly.
        SmartPtr<JitTask> task = compileOn(jit, *entry);
        std::string const out = testing::internal::GetCapturedStdout();
        std::string const err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(task->getState(), JitTask::FAILED);
        EXPECT_EQ(task->getErrorText(), c.errorText);
        EXPECT_EQ(err, c.stderrLine);
        EXPECT_EQ(out, "");
        // The descriptor stays attached, without entry points.
        ASSERT_NE(task->getInterface()->getDescriptor(), nullptr);
        // Even when only the destructor or the size function is missing, the process pointer must
        // stay null, so a failed component never looks ready to run.
        EXPECT_EQ(task->getInterface()->getDescriptor()->process, nullptr);
    }
    // The worker goes on compiling after its failures.
    testing::internal::CaptureStdout();
    // The same Jit has just gone through six failures, and an unchanged entry must still compile
    // on it.
    SmartPtr<JitTask> task = compileOn(jit, *componentEntry());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(task->getState(), JitTask::COMPILED);
}

TEST(JitTest, MonoFunctionsAreLookedUpOnlyForPolyphonicEntriesWithAMonoSize) {
    prepare();
    vorta::Jit jit(1);
    struct Case {
        char const* name;
        bool polyphonic;
        char const* monoSizeof;
        char const* monoConstructor;
        uint64_t monoStateSize;
        bool hasMonoConstructor;
        bool hasMonoDestructor;
    };
    // The mono size decides whether the other mono functions matter. Without one, an existing
    // constructor is ignored; with one, a missing constructor is tolerated and the destructor is
    // still found.
    Case const cases[] = {
        {"not polyphonic", false, "vc_mono_sizeof", "vc_mono_ctor", 0, false, false},
        {"polyphonic without a mono size", true, "", "vc_mono_ctor", 0, false, false},
        {"polyphonic with an absent mono constructor", true, "vc_mono_sizeof", "vc_mono_absent", 24, false, true},
        {"polyphonic", true, "vc_mono_sizeof", "vc_mono_ctor", 24, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = componentEntry();
        setMonoSymbols(*entry, c.monoConstructor);
        // Must follow setMonoSymbols(), which sets the entry polyphonic and fills in the mono size
        // symbol; the row's own values replace both.
        entry->setIsPolyphonic(c.polyphonic);
        entry->setMonoSizeofSymbol(String(c.monoSizeof));
        entry->setLlvmIr(String(entry->getLlvmIr().getStdString() + "; " + c.name + "\n"));
        testing::internal::CaptureStdout();
        SmartPtr<JitTask> task = compileOn(jit, *entry);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(task->getState(), JitTask::COMPILED) << task->getErrorText();
        ComponentInterface::Descriptor const& d = *task->getInterface()->getDescriptor();
        EXPECT_EQ(d.monoStateSize, c.monoStateSize);
        EXPECT_EQ(d.monoConstructor != nullptr, c.hasMonoConstructor);
        EXPECT_EQ(d.monoDestructor != nullptr, c.hasMonoDestructor);

        fixtureLog().clear();
        SmartPtr<ComponentInterface> voice = task->getInterface()->clone();
        // The context depends on the size alone: in the third row a voice has a shared state of 24
        // bytes although no mono constructor exists to run on it.
        EXPECT_EQ(voice->getMonoCtx() != nullptr, c.monoStateSize != 0);
        std::vector<int> expected{CTOR};
        if (c.hasMonoConstructor)
            expected.insert(expected.begin(), MONO_CTOR);
        EXPECT_EQ(calls(), expected);
    }
}

} // namespace
