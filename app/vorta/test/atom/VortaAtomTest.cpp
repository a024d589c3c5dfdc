// The vorta atom with real compiled components (the clang-made gain fixture): the call contract its
// processor keeps with compiled code, the per-voice copies, and the compile through the JIT pool as the
// application drives it with "compiler_cache_entry_path" and "ready_for_engine", safe file reading included.
#include "app/vorta/test/atom/VortaAtomFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vortaatomtest;

TEST_F(VortaAtoms, APendingCompileIsCountedWaitedForAndReachesTheVoices) {
    std::vector<int32_t> counts;
    EXPECT_EQ(compile(writeEntry(*gainEntry("pending"), "pending"), &counts), "");
    EXPECT_EQ(counts, (std::vector<int32_t>{1})) << "counted while pending, before the wait";
    EXPECT_EQ(VortaAtom::getCompilingAtomsCount(), 0);
    EXPECT_TRUE(vortaNode()->holdsInterface());
    ASSERT_NE(voice()->getComponentInterface(), nullptr);
    EXPECT_TRUE(voice()->chooseProcessFunc(nullptr).hasFunction());

    // Compiled already: never counted, there at once.
    counts.clear();
    EXPECT_EQ(compile(atom->getCompilerCacheEntryPath().getStdString(), &counts), "");
    EXPECT_EQ(counts, (std::vector<int32_t>{0}));
    EXPECT_TRUE(vortaNode()->holdsInterface());

    // Cleared: stored only; the voices keep their component.
    change([&] { atom->doSetReadyForEngine(false); });
    EXPECT_FALSE(atom->getReadyForEngine());
    EXPECT_NE(voice()->getComponentInterface(), nullptr);
}

TEST_F(VortaAtoms, TheContractWithCompiledCode) {
    compile(writeEntry(*gainEntry("contract"), "contract"));
    VortaAtomProcessor* p = voice();
    ASSERT_NE(p->getComponentInterface(), nullptr);
    engine::AudioBuffer const* out = engine::test::audioOf(p, 0);

    // Unconnected: zeros flagged constant, so the output is one constant frame; result 0 keeps awake.
    p->processf(&context);
    EXPECT_TRUE(out->isCompressed());
    EXPECT_EQ(std::vector<float>(out->data(), out->data() + 8), std::vector<float>(8, 0.0f));
    EXPECT_TRUE(vortaNode()->preventsSleeping());

    // A constant stereo input: the pattern L, R four times from the first frame; result 1 lets it sleep.
    p->connectInport(0, source.port());
    engine::test::setCompressed(*source.port(), {1.0f, 0.25f});
    p->processf(&context);
    EXPECT_TRUE(out->isCompressed());
    EXPECT_EQ(std::vector<float>(out->data(), out->data() + 8),
              (std::vector<float>{0.5f, 0.125f, 0.5f, 0.125f, 0.5f, 0.125f, 0.5f, 0.125f}));
    EXPECT_FALSE(vortaNode()->preventsSleeping());

    // A full input stays full; result 2 leaves the flag.
    engine::test::setFull(*source.port(), 64,
                          [](unsigned i, unsigned c) { return i == 0 && c == 0 ? 4.0f : float(i); });
    p->processf(&context);
    EXPECT_FALSE(out->isCompressed());
    EXPECT_EQ(out->data()[0], 2.0f);
    EXPECT_EQ(out->data()[2 * 63 + 1], 31.5f);
    EXPECT_FALSE(vortaNode()->preventsSleeping());

    // A chunk of another length is never run.
    engine::Context other = engine::test::makeContext(32, 48000);
    p->processf(&other);
    EXPECT_TRUE(out->isCompressed());
    EXPECT_EQ(out->data()[0], 0.0f);
}

TEST_F(VortaAtoms, AFailedAssertionSilencesTheAtomUntilNewCodeArrives) {
    auto checked = gainEntry("checked");
    checked->setProcessSymbol(base::core::String("gain_process_checked"));
    compile(writeEntry(*checked, "checked"));
    VortaAtomProcessor* p = voice();
    ASSERT_NE(p->getComponentInterface(), nullptr);
    engine::AudioBuffer const* out = engine::test::audioOf(p, 0);
    p->connectInport(0, source.port());

    engine::test::setCompressed(*source.port(), {1.0f, 0.25f});
    p->processf(&context);
    EXPECT_EQ(out->data()[0], 0.5f);
    EXPECT_FALSE(p->hasFailed());

    // The assertion unwinds out of the compiled code: reported once, the output silent.
    ::testing::internal::CaptureStderr();
    engine::test::setCompressed(*source.port(), {-1.0f, 0.25f});
    p->processf(&context);
    engine::test::setCompressed(*source.port(), {1.0f, 0.25f});
    p->processf(&context);
    base::core::getError()->flush();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VortaAtom: , Vorta Assertion Failed: (gain.vorta) line 7:3, msg: negative input\n");
    EXPECT_TRUE(p->hasFailed());
    EXPECT_EQ(std::vector<float>(out->data(), out->data() + 8), std::vector<float>(8, 0.0f));

    // New code runs again.
    compile(writeEntry(*gainEntry("after-failure"), "after-failure"));
    p = voice();
    EXPECT_FALSE(p->hasFailed());
    p->connectInport(0, source.port());
    p->processf(&context);
    EXPECT_EQ(engine::test::audioOf(p, 0)->data()[0], 0.5f);
}

TEST_F(VortaAtoms, AFileWithoutAnEntryReplacesTheProcessorsAndReportsNothing) {
    std::vector<int32_t> counts;
    engine::Processor* before = vortaNode()->getProcessors().at(0);
    EXPECT_EQ(compile(writeBytes({1, 2, 3, 4}, "garbage"), &counts), "");
    EXPECT_EQ(counts, (std::vector<int32_t>{0}));
    EXPECT_NE(vortaNode()->getProcessors().at(0), before);
    EXPECT_FALSE(vortaNode()->holdsInterface());
    EXPECT_FALSE(voice()->chooseProcessFunc(nullptr).hasFunction());
}

TEST_F(VortaAtoms, UnsafeFilesAndComponentsThatDoNotFitAreRefused) {
    std::string good = writeEntry(*gainEntry("refused"), "refused");
    std::string link = good + ".link";
    ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
    files.push_back(link);
    std::string shared = writeEntry(*gainEntry("shared"), "shared");
    ::chmod(shared.c_str(), 0666);
    struct Case {
        char const* name;
        std::string path;
        std::string error;
    } const cases[] = {
        {"symbolic link", link, "Failed to compile vorta atom: cannot open " + link},
        {"writable by others", shared, "Failed to compile vorta atom: " + shared + " is writable by others\n"},
        {"another sample rate", writeEntry(*gainEntry("rate", 44100), "rate"),
         "Failed to compile vorta atom: the component is compiled for a sample rate of 44100 and a block size of "
         "64, the engine runs 48000 and 64\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = compile(c.path);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_FALSE(vortaNode()->holdsInterface());
        EXPECT_EQ(VortaAtom::getCompilingAtomsCount(), 0);
    }
}

TEST(VortaVoiceCopies, FourVoicesMakeOneCloneAndThreeVoiceClonesSharingOneMonoContext) {
    prepare();
    auto entry = componentEntry("voices");
    setMonoSymbols(*entry);
    vorta::Jit jit(0);
    auto task = compileOn(jit, *entry);
    ASSERT_EQ(task->getState(), vorta::JitTask::COMPILED) << task->getErrorText();
    std::unique_ptr<VortaVoiceInterfaces> block(VortaVoiceInterfaces::copiesFor(task->getInterface(), 4));
    EXPECT_EQ(block->clones, 1);
    EXPECT_EQ(block->voiceClones, 3);
    ASSERT_EQ(block->voices.size(), 4u);
    for (auto const& copy : block->voices) {
        EXPECT_NE(copy->getMonoCtx(), nullptr);
        EXPECT_EQ(copy->getMonoCtx(), block->voices[0]->getMonoCtx());
        EXPECT_NE(copy->getState(), nullptr);
    }
    EXPECT_NE(block->voices[1]->getState(), block->voices[0]->getState());
    // Without a component the block only makes every voice drop its own.
    std::unique_ptr<VortaVoiceInterfaces> none(VortaVoiceInterfaces::copiesFor(nullptr, 3));
    EXPECT_EQ(none->voices.size(), 3u);
    EXPECT_EQ(none->voices[2], nullptr);
}
