// The scope a task of the background stretch engine opens for the real-time probe, seen through a recording
// stand-in of the probe's stretch hook (StretchTaskHookStandIn, linked into this executable alone, so that
// no other stretch test runs with the hook set): the hook is called as the task starts and as it ends, on
// the thread that runs the task (an "Audio Task" consumer of the engine's pool, or the rendering thread
// offline), with the task's work in between. The work the test sees is the segment task's: the élastique
// worker it builds makes its kit instance (a fake here, which marks the stand-in's log) on the task's own
// thread, the instance cache being empty.
#include "base/core/Thread.h"
#include "base/test/HangBound.h"
#include "stretch/BackgroundProcessingTimeStretchEngine.h"
#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/test/KitFake.h"
#include "stretch/test/StretchTaskHookStandIn.h"
#include "stretch/test/StretchTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace mvr::core;
using namespace stretchtest;
using base::core::SmartPtr;

namespace {

// The fake kit's instances log none of their calls: only the marks of the factory matter here.
kitfake::Log& quietKitLog() {
    static kitfake::Log* log = [] {
        auto* l = new kitfake::Log;
        l->quiet = true;
        return l;
    }();
    return *log;
}

// The kit factory while the test runs: marks the stand-in's log on the thread that makes the instance.
int markingCreate(CElastiqueProV3If*& instance, int, int, float, int, float) {
    stretchhook::mark();
    instance = new kitfake::Kit(quietKitLog());
    return 0;
}

struct MarkingKit {
    MarkingKit() : previous(CElastiqueProV3If::setFactory(&markingCreate)) {}
    ~MarkingKit() { CElastiqueProV3If::setFactory(previous); }
    CElastiqueProV3If::Factory previous;
};

std::string threadName(pid_t thread) {
    std::ifstream comm("/proc/self/task/" + std::to_string(thread) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The names of the "Audio Task" pool's consumers ("Audio Task 1" on), not its producer's.
std::set<std::string> audioTaskConsumerNames() {
    std::set<std::string> names;
    for (int i = 1; i <= base::core::Thread::getNumHardwareThreads(); ++i)
        names.insert("Audio Task " + std::to_string(i));
    return names;
}

char const* kindName(stretchhook::Kind kind) {
    switch (kind) {
    case stretchhook::SCOPE_OPENS:
        return "opens";
    case stretchhook::SCOPE_CLOSES:
        return "closes";
    case stretchhook::WORK:
        return "work";
    default:
        return "other phase";
    }
}

// The stand-in's log, each entry as "<what> on <where>": on "the task's thread" while a scope is open and the
// entry comes from the thread that opened it; otherwise on "the test's thread", "an Audio Task consumer" or
// the thread's name. An entry claimed but not (or not yet) written reads "unwritten".
std::vector<std::string> renderLog(pid_t self, std::set<std::string> const& consumers) {
    std::vector<std::string> lines;
    pid_t opener = 0;
    for (int i = 0; i < stretchhook::claimed(); ++i) {
        stretchhook::Entry e{};
        if (!stretchhook::entry(i, e)) {
            lines.push_back("unwritten");
            continue;
        }
        std::string const name = threadName(e.thread);
        std::string where;
        if (e.kind != stretchhook::SCOPE_OPENS && opener != 0 && e.thread == opener)
            where = "the task's thread";
        else if (e.thread == self)
            where = "the test's thread";
        else if (consumers.count(name) != 0)
            where = "an Audio Task consumer";
        else
            where = "\"" + name + "\"";
        lines.push_back(std::string(kindName(e.kind)) + " on " + where);
        if (e.kind == stretchhook::SCOPE_OPENS)
            opener = e.thread;
        else if (e.kind == stretchhook::SCOPE_CLOSES)
            opener = 0;
    }
    return lines;
}

TEST(StretchTaskScope, OpensAndClosesAroundEachTaskOnTheThreadThatRunsIt) {
    struct Case {
        char const* name;
        bool offline;
        char const* runsOn; // where each task's scope opens
    };
    Case const cases[] = {{"on the pool", false, "an Audio Task consumer"},
                          {"offline, at once inside the block", true, "the test's thread"}};
    pid_t const self = gettid();
    std::set<std::string> const consumers = audioTaskConsumerNames();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture fixture(64, c.offline);
        engine::test::TemporaryDirectory dir;
        std::string const path = dir.file("source.wav");
        writeWave(path, 48000, 2, 48000);
        OpenedStream stream(path);
        MarkingKit kit;
        ElastiqueInstanceCache cache; // nothing reserved: the segment task makes its kit instance itself
        SmartPtr<BackgroundProcessingTimeStretchEngine> voice(new BackgroundProcessingTimeStretchEngine);
        voice->setAudioProcessingDelay(128);
        voice->setWarpMode(WarpModeEnum::ELASTIQUE, WarpGrainSizeEnum(1));
        voice->start(stream.get(), false, false, 0, 1.0f, 0.0f);
        voice->setOnsetSettings(nullptr, PreserveTransientsModeEnum(0), TransientRateEnum(0), false);
        voice->setGainExpression(1, 0);
        voice->setLevelExpression(1, 0);
        voice->setPanExpression(0, 0);
        voice->setWarpMarker(0.0, 64.0 / 48000.0);
        stretchhook::clear();

        // The first block makes the segment task and the block task that runs after it.
        Clock clock;
        std::vector<float> out(128, 0.0f);
        ASSERT_TRUE(voice->process(&clock.context, out.data(), 0, 64, false));
        // A task lets the engine go once its run has returned, its scope closed: every call is in the log.
        voice->shutdown();
        ASSERT_TRUE(testsupport::eventually([&] { return voice->getRefCount() == 1; }));

        // The segment task with its work inside, then the block task; nothing else in between.
        std::string const opens = std::string("opens on ") + c.runsOn;
        std::vector<std::string> const expected = {opens, "work on the task's thread", "closes on the task's thread",
                                                   opens, "closes on the task's thread"};
        EXPECT_EQ(expected, renderLog(self, consumers));
    }
}

} // namespace
