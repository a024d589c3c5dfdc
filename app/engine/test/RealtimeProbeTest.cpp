// The real-time probe itself (test/realtime-probe): its test program (test/probe/RealtimeProbeWorkerFault.cpp)
// plays a device thread whose every block runs a pass of child components on the "audio" pool, with a
// fault in a component that only a worker runs. The probe counts the worker's call while it runs the task,
// apart from the device thread's, names the worker thread, the block and the faulty function in the stack
// it keeps, and counts the device thread's sleeps on the pool's condition variable apart, not as faults. A
// sleep that the probe hooks no call of (nanosleep, a futex) shows in the thread's voluntary context switches
// that no wait of the audio work's own accounts for.
#include "app/engine/test/RealtimeProbeReport.h"
#include "stretch/test/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using enginetest::ProbeReport;

constexpr long BLOCKS = 240;
constexpr long WARMUP = 20;

// Runs `program` for BLOCKS blocks with `arguments` under the probe, its report in `report`, with the
// further variables of `environment`; what it printed, which ends with "ended" when it ran to its end.
std::string runUnderTheProbe(std::string const& report, char const* program, std::string const& arguments,
                             std::string const& environment = "") {
    std::string command = "env";
    for (std::string const& variable : enginetest::probeEnvironment(report, WARMUP))
        command += " '" + variable + "'";
    command += environment + " '" + program + "' " + std::to_string(BLOCKS) + " " + arguments + " && echo ended";
    return rendertest::run(command);
}

struct Fault {
    char const* name;
    // The kind of call the fault makes, or "" for no fault or a sleep, and the kind the probe's stack names first.
    char const* kind;
    char const* first;
    // A sleep of the thread's that no wait of the audio work's own accounts for.
    bool sleeps = false;
    // A wait for the disk: a read of a file's page that is not in memory, or the page fault of a mapped one.
    bool waitsForTheDisk = false;
    // Sleeps after page touches in one call, each counted with the page faults' sleeps (the program says how many).
    bool sleepsAfterPageTouches = false;
};

// The number the probe's program printed right after `label` (its figures: "worker in 37 ...", ...); 0 when it
// printed no such label.
long printedAfter(std::string const& out, std::string const& label) {
    size_t const at = out.find(label);
    return at == std::string::npos ? 0 : std::atol(out.c_str() + at + label.size());
}

// How many times the program's thread slept after page touches in one call (test/probe/RealtimeProbeWorkerFault.cpp
// "page-sleeps").
long sleepsAfterPageTouches(std::string const& out) {
    return printedAfter(out, "slept ");
}

// The sleeps after page touches of the program's one call (in a block of the device thread, `where` "inside", or in a
// worker's task, "worker"): each passes for a page fault's, all in one block or task, so that they break the bound of
// one block's or task's, though the run's bound alone would excuse them.
void expectSleepsAfterPageTouchesInOneCallBeyondBounds(ProbeReport const& figures, std::string const& out,
                                                       std::string const& where) {
    // The program's 20 (its PAGE_SLEEPS), the sleeps in one 64-frame block that lost it.
    long const slept = sleepsAfterPageTouches(out);
    EXPECT_GE(slept, 20) << out;
    EXPECT_GE(figures.get(where + ".fault-switches"), slept) << out;
    EXPECT_GE(figures.get(where + ".most-fault-switches"), slept) << out;
    EXPECT_LE(slept, enginetest::faultSwitchBound(where)) << "the run's bound alone would catch the one call";
    EXPECT_TRUE(enginetest::sleepsBeyondBounds(figures, where))
        << "page faults' sleeps " << figures.get(where + ".fault-switches") << ", at most "
        << figures.get(where + ".most-fault-switches") << " in one block or task";
}

std::string testName(testing::TestParamInfo<Fault> const& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// A directory of the test's own for the probe's reports.
template <typename Base>
class WithProbeDirectory : public Base {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quenda-probe-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDirectory = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(mDirectory); }

    std::string mDirectory;
};

class RealtimeProbeTest : public WithProbeDirectory<testing::TestWithParam<Fault>> {};

TEST_P(RealtimeProbeTest, AFaultInATaskThatOnlyAWorkerRunsIsCountedWithItsStack) {
    Fault const fault = GetParam();
    std::string const report = mDirectory + "/probe";
    std::string const out = runUnderTheProbe(report, QUENDA_REALTIME_PROBE_WORKER_FAULT, fault.name);
    ASSERT_NE(out.find("ended"), std::string::npos) << out;
    ProbeReport const figures = ProbeReport::read(report);
    long const counted = BLOCKS - WARMUP;
    EXPECT_EQ(figures.get("counted"), counted);
    EXPECT_EQ(figures.get("frames"), 64);
    // The workers ran tasks of the passes, the faulty one among them.
    long const faultyOnWorkers = printedAfter(out, "worker in ");
    // How many of the faulty voices the workers take depends on how busy the machine is; enough of them
    // beyond the warm-up for the counts below to mean something.
    EXPECT_GT(faultyOnWorkers, WARMUP + 10) << out;
    EXPECT_GE(figures.get("worker-tasks"), counted) << out;
    EXPECT_GE(figures.get("workers"), 1);
    EXPECT_EQ(figures.get("device-threads"), 1);
    // A worker's wait is never the pass's own.
    EXPECT_EQ(figures.get("worker.exempt-mutex"), 0);
    EXPECT_EQ(figures.get("worker.pool-wait"), 0);
    // The device thread itself commits nothing: it only waits. (What its thread does after the last block,
    // the program's end, is no part of the device's loop.)
    for (std::string const& kind : enginetest::probeFaultKinds()) {
        EXPECT_EQ(figures.get("inside." + kind), 0) << kind << "\n" << figures.stack;
        EXPECT_EQ(figures.get("outside." + kind), 0) << kind;
    }
    // A pass that outlasts the device thread's spin has it sleep on the pool's condition variable, whose
    // mutex it locks for that, and neither counts as a fault (how often depends on the machine's load:
    // from none to most blocks).
    EXPECT_GE(figures.get("inside.exempt-mutex") + 8, figures.get("inside.pool-wait"));
    EXPECT_LE(enginetest::unaccountedSleeps(figures, "inside"), enginetest::SLEEP_SLACK);
    EXPECT_FALSE(enginetest::sleepsBeyondBounds(figures, "inside"))
        << "major faults " << figures.get("inside.major-faults") << ", their sleeps "
        << figures.get("inside.fault-switches");
    std::printf(
        "[ figures  ] %s: %ld pool waits (%ld sleeps, %ld locks) in %ld blocks, %ld voluntary switches; %ld "
        "tasks on %ld workers, %ld on the device thread; unaccounted sleeps on the workers %ld, page faults "
        "%ld (%ld from the disk), their sleeps %ld (at most %ld in one task)\n",
        fault.name, figures.get("inside.pool-wait"), figures.get("inside.pool-sleep"),
        figures.get("inside.exempt-mutex"), counted, figures.get("inside.switches"), figures.get("worker-tasks"),
        figures.get("workers"), figures.get("device-tasks"), enginetest::unaccountedSleeps(figures, "worker"),
        figures.get("worker.minor-faults") + figures.get("worker.major-faults"), figures.get("worker.major-faults"),
        figures.get("worker.fault-switches"), figures.get("worker.most-fault-switches"));
    if (std::string(fault.kind).empty()) {
        for (std::string const& kind : enginetest::probeFaultKinds())
            EXPECT_EQ(figures.get("worker." + kind), 0) << kind << "\n" << figures.stack;
        EXPECT_EQ(figures.get("faulty-blocks"), 0);
        EXPECT_EQ(figures.stack, "");
        if (fault.sleeps) {
            // Once in every counted block in which a worker ran the faulty task (but for the tasks with a page
            // fault, whose sleeps may be the fault's).
            EXPECT_GE(enginetest::unaccountedSleeps(figures, "worker"), (faultyOnWorkers - WARMUP) / 2);
            EXPECT_GT(enginetest::unaccountedSleeps(figures, "worker"), enginetest::SLEEP_SLACK);
        } else if (fault.waitsForTheDisk) {
            // Once in every counted block in which a worker ran the faulty task: a sleep no wait of the audio
            // work's accounts for, or a page fault's beyond what the proof excuses.
            EXPECT_GE(enginetest::sleepsBeyondTheWaits(figures, "worker"), (faultyOnWorkers - WARMUP) / 2);
            EXPECT_TRUE(enginetest::sleepsBeyondBounds(figures, "worker"));
        } else if (fault.sleepsAfterPageTouches) {
            expectSleepsAfterPageTouchesInOneCallBeyondBounds(figures, out, "worker");
        } else {
            // The locks for the pool's waits exceed its waits as little as the engine's do (when nothing else
            // the workers do waits and changes the passes' timing).
            EXPECT_LE(figures.get("inside.exempt-mutex"), enginetest::excusedLockBound(figures, "inside"));
            EXPECT_LE(enginetest::unaccountedSleeps(figures, "worker"), enginetest::SLEEP_SLACK);
            EXPECT_FALSE(enginetest::sleepsBeyondBounds(figures, "worker"))
                << "major faults " << figures.get("worker.major-faults") << ", their sleeps "
                << figures.get("worker.fault-switches");
        }
        return;
    }
    // At least once in every counted block in which a worker ran the faulty task.
    long const expected = faultyOnWorkers - WARMUP;
    EXPECT_GE(figures.get(std::string("worker.") + fault.kind), expected) << out;
    EXPECT_GE(figures.get("faulty-blocks"), expected);
    EXPECT_EQ(figures.stack.rfind(std::string("first ") + fault.first + " on the worker thread \"audio-", 0), 0u)
        << figures.stack;
    EXPECT_NE(figures.stack.find("quenda_probe_test_fault"), std::string::npos) << figures.stack;
}

// The device thread runs tasks of the pass itself while it waits for it (runTasksAndWait takes them from the
// pool's queue and runs them a few calls below): a lock or an allocation in such a task is a fault of the
// device thread, with its stack, however near the pool's wait it is called; only the wait's own lock and
// condition-variable wait are counted apart.
class RealtimeProbeDeviceTaskTest : public RealtimeProbeTest {};

TEST_P(RealtimeProbeDeviceTaskTest, AFaultInATaskThatTheDeviceThreadRunsWhileItWaitsIsCountedWithItsStack) {
    Fault const fault = GetParam();
    std::string const report = mDirectory + "/probe";
    std::string const out = runUnderTheProbe(report, QUENDA_REALTIME_PROBE_WORKER_FAULT, fault.name);
    ASSERT_NE(out.find("ended"), std::string::npos) << out;
    ProbeReport const figures = ProbeReport::read(report);
    long const counted = BLOCKS - WARMUP;
    EXPECT_EQ(figures.get("counted"), counted);
    long const faultyOnTheDevice = printedAfter(out, "faulty task in ");
    // (The workers take every task of some passes, more often where the device thread waits long in its own.)
    EXPECT_GT(faultyOnTheDevice, counted / 4) << out;
    EXPECT_GE(figures.get("device-tasks"), faultyOnTheDevice - WARMUP) << out;
    EXPECT_EQ(figures.get("device-threads"), 1);
    // The workers commit nothing, and the locks excused as the pool's are its waits.
    for (std::string const& kind : enginetest::probeFaultKinds())
        EXPECT_EQ(figures.get("worker." + kind), 0) << kind;
    EXPECT_GE(figures.get("inside.exempt-mutex") + 8, figures.get("inside.pool-wait"));
    EXPECT_EQ(figures.get("worker.exempt-mutex"), 0);
    std::printf("[ figures  ] %s: %ld faults in %ld blocks; %ld pool waits (%ld sleeps, %ld locks); unaccounted "
                "sleeps %ld; page faults %ld (%ld from the disk), their sleeps %ld (at most %ld in one block)\n",
                fault.name, std::string(fault.kind).empty() ? 0 : figures.get(std::string("inside.") + fault.kind),
                counted, figures.get("inside.pool-wait"), figures.get("inside.pool-sleep"),
                figures.get("inside.exempt-mutex"), enginetest::unaccountedSleeps(figures, "inside"),
                figures.get("inside.minor-faults") + figures.get("inside.major-faults"),
                figures.get("inside.major-faults"), figures.get("inside.fault-switches"),
                figures.get("inside.most-fault-switches"));
    if (fault.waitsForTheDisk) {
        // Once in every counted block in which the device thread ran a task (a sleep that no wait accounts for, or a
        // page fault's beyond what the proof excuses), and nothing else.
        EXPECT_GE(enginetest::sleepsBeyondTheWaits(figures, "inside"), (faultyOnTheDevice - WARMUP) / 2);
        EXPECT_TRUE(enginetest::sleepsBeyondBounds(figures, "inside"));
        for (std::string const& kind : enginetest::probeFaultKinds())
            EXPECT_EQ(figures.get("inside." + kind), 0) << kind << "\n" << figures.stack;
        EXPECT_EQ(figures.stack, "");
        return;
    }
    if (fault.sleepsAfterPageTouches) {
        // They are the device thread's, and nothing else.
        expectSleepsAfterPageTouchesInOneCallBeyondBounds(figures, out, "inside");
        for (std::string const& kind : enginetest::probeFaultKinds())
            EXPECT_EQ(figures.get("inside." + kind), 0) << kind << "\n" << figures.stack;
        EXPECT_EQ(figures.stack, "");
        return;
    }
    if (fault.sleeps) {
        // Once in every counted block in which the device thread ran a task (but for the blocks with a page fault,
        // whose sleeps may be the fault's), and nothing else.
        EXPECT_GE(enginetest::unaccountedSleeps(figures, "inside"), (faultyOnTheDevice - WARMUP) / 2);
        EXPECT_GT(enginetest::unaccountedSleeps(figures, "inside"), enginetest::SLEEP_SLACK);
        for (std::string const& kind : enginetest::probeFaultKinds())
            EXPECT_EQ(figures.get("inside." + kind), 0) << kind << "\n" << figures.stack;
        EXPECT_EQ(figures.stack, "");
        return;
    }
    // At least once in every counted block in which the device thread ran a task, as a fault of its own.
    long const expected = faultyOnTheDevice - WARMUP;
    EXPECT_GE(figures.get(std::string("inside.") + fault.kind), expected) << out;
    EXPECT_GE(figures.get("faulty-blocks"), expected);
    EXPECT_EQ(figures.stack.rfind(std::string("first ") + fault.first + " on the device thread \"", 0), 0u)
        << figures.stack;
    EXPECT_NE(figures.stack.find("DeviceThreadFaultNode8processf"), std::string::npos) << figures.stack;
}

// A task that waits on a second pool, from the pool's own runTasksAndWait: no wait for a pass's tasks.
INSTANTIATE_TEST_SUITE_P(
    DeviceFaults, RealtimeProbeDeviceTaskTest,
    testing::Values(Fault{"device-mutex", "mutex", "mutex"}, Fault{"device-malloc", "malloc", "malloc"},
                    Fault{"device-nothrow-new", "new", "new"}, Fault{"device-shared-lock", "mutex", "mutex"},
                    Fault{"device-second-pool", "mutex", "mutex"}, Fault{"device-mmap", "mmap", "mmap"},
                    Fault{"device-nanosleep", "", "", true}, Fault{"device-semaphore", "", "", true},
                    Fault{"device-disk-read", "", "", false, true}, Fault{"device-disk-fault", "", "", false, true},
                    Fault{"device-file", "file", "file"}, Fault{"device-page-sleeps", "", "", false, false, true}),
    testName);

INSTANTIATE_TEST_SUITE_P(Faults, RealtimeProbeTest,
                         testing::Values(Fault{"none", "", ""}, Fault{"malloc", "malloc", "malloc"},
                                         Fault{"new", "new", "new"}, Fault{"nothrow-new", "new", "new"},
                                         Fault{"strdup", "malloc", "malloc"}, Fault{"mutex", "mutex", "mutex"},
                                         Fault{"shared-mutex", "mutex", "mutex"},
                                         Fault{"condwait", "condwait", "mutex"}, Fault{"second-pool", "mutex", "mutex"},
                                         Fault{"mmap", "mmap", "mmap"}, Fault{"nanosleep", "", "", true},
                                         Fault{"semaphore", "", "", true}, Fault{"disk-read", "", "", false, true},
                                         Fault{"disk-fault", "", "", false, true}, Fault{"file", "file", "file"},
                                         Fault{"page-sleeps", "", "", false, false, true}),
                         testName);

// The device's loop moves to a new thread halfway (test/probe/RealtimeProbeWorkerFault.cpp "moved"), as a restarted
// device's does: that thread is the device thread from its first block, its lock in each block, outside any
// task, is counted with its stack, and its allocation, mapping, lock and file calls between two of its blocks are
// counted as the device's loop's; the first thread's calls as it hands over (making the second thread) are no part
// of it.
class RealtimeProbeMovedDeviceTest : public WithProbeDirectory<testing::Test> {};

TEST_F(RealtimeProbeMovedDeviceTest, TheThreadThatPlaysTheBlocksIsTheDeviceThreadWhicheverItIs) {
    std::string const report = mDirectory + "/probe";
    std::string const out = runUnderTheProbe(report, QUENDA_REALTIME_PROBE_WORKER_FAULT, "moved");
    ASSERT_NE(out.find("ended"), std::string::npos) << out;
    ProbeReport const figures = ProbeReport::read(report);
    EXPECT_EQ(figures.get("counted"), BLOCKS - WARMUP);
    long const locked = printedAfter(out, "locked a mutex in ");
    EXPECT_EQ(locked, BLOCKS / 2) << out;
    EXPECT_EQ(figures.get("device-threads"), 2);
    EXPECT_GE(figures.get("inside.mutex"), locked);
    EXPECT_GE(figures.get("faulty-blocks"), locked);
    EXPECT_EQ(figures.stack.rfind("first mutex on the device thread \"second device\" in block " +
                                      std::to_string(BLOCKS / 2 + 1) + "\n",
                                  0),
              0u)
        << figures.stack;
    EXPECT_NE(figures.stack.find("quenda_probe_test_fault"), std::string::npos) << figures.stack;
    // Between each two of the second thread's blocks (the calls after its last are the program's end), and each of
    // the C library's file calls exactly once there (its open of the null device and its write and read of a pipe
    // none).
    std::vector<std::string> const between = {"malloc", "free", "mmap", "mremap", "munmap", "mutex"};
    long const fileCalls = printedAfter(out, "and made ");
    EXPECT_GT(fileCalls, 0) << out;
    for (std::string const& kind : enginetest::probeFaultKinds()) {
        if (kind == "file")
            EXPECT_EQ(figures.get("outside.file"), fileCalls * (BLOCKS / 2 - 1));
        else if (std::find(between.begin(), between.end(), kind) != between.end())
            EXPECT_GE(figures.get("outside." + kind), BLOCKS / 2 - 1) << kind;
        else
            EXPECT_EQ(figures.get("outside." + kind), 0) << kind;
        EXPECT_EQ(figures.get("worker." + kind), 0) << kind;
    }
}

// A plug-in's own calls (test/probe/RealtimeProbeWorkerFault.cpp "plugin": the test's VST 2 plug-in, loaded
// after the start, opens its log file in its process call, which a worker makes): counted as "plugin.*" where
// the probe is asked to count them apart, as it is in the plug-in host program, and as the program's own
// faults, with their stack, where it is not.
class RealtimeProbePluginTest : public WithProbeDirectory<testing::Test> {};

TEST_F(RealtimeProbePluginTest, APlugInsOwnCallsAreCountedApartWhenAskedAndAsTheProgramsOtherwise) {
    for (bool const apart : {true, false}) {
        SCOPED_TRACE(apart ? "apart" : "together");
        std::string const report = mDirectory + (apart ? "/apart" : "/together");
        std::string const out = runUnderTheProbe(report, QUENDA_REALTIME_PROBE_WORKER_FAULT,
                                                 std::string("plugin '") + QUENDA_TEST_PLUGINS + "/vst2_echo.so'",
                                                 " 'QUENDA_VST2_ECHO_LOG=" + mDirectory + "/echo.log'" +
                                                     (apart ? " QUENDA_PROBE_PLUGINS_APART=1" : ""));
        ASSERT_NE(out.find("ended"), std::string::npos) << out;
        ProbeReport const figures = ProbeReport::read(report);
        long const faultyOnWorkers = printedAfter(out, "worker in ");
        EXPECT_GT(faultyOnWorkers, (BLOCKS - WARMUP) / 2) << out;
        // fopen allocates the stream, fclose frees it.
        std::string const mine = apart ? "plugin." : "worker.";
        std::string const other = apart ? "worker." : "plugin.";
        EXPECT_GE(figures.get(mine + "malloc"), faultyOnWorkers - WARMUP);
        EXPECT_GE(figures.get(mine + "free"), faultyOnWorkers - WARMUP);
        for (std::string const& kind : enginetest::probeFaultKinds()) {
            EXPECT_EQ(figures.get(other + kind), 0) << kind << "\n" << figures.stack;
            EXPECT_EQ(figures.get("inside." + kind), 0) << kind << "\n" << figures.stack;
        }
        if (apart) {
            EXPECT_EQ(figures.stack, "");
            EXPECT_EQ(figures.get("faulty-blocks"), 0);
        } else {
            EXPECT_NE(figures.stack.find("vst2_echo.so"), std::string::npos) << figures.stack;
        }
    }
}

// A modular device's section of voices (test/probe/RealtimeProbeVoiceFault.cpp): the workers that run voices of
// the section are counted while they do (the section's task is a task of the chunk's parallel work), and a
// fault in a voice that only a worker runs is caught with its stack; the device thread's wait on the
// section's semaphore, once per section, is counted apart, not as a fault.
class RealtimeProbeVoiceTest : public RealtimeProbeTest {};

TEST_P(RealtimeProbeVoiceTest, AFaultInAVoiceThatAWorkerRunsIsCountedAndTheSectionsWaitApart) {
    Fault const fault = GetParam();
    std::string const report = mDirectory + "/probe";
    std::string const out = runUnderTheProbe(report, QUENDA_REALTIME_PROBE_VOICE_FAULT, fault.name);
    ASSERT_NE(out.find("ended"), std::string::npos) << out;
    ProbeReport const figures = ProbeReport::read(report);
    long const counted = BLOCKS - WARMUP;
    EXPECT_EQ(figures.get("counted"), counted);
    long const faultyOnWorkers = printedAfter(out, "faulty voice in ");
    // How many of the faulty voices the workers take depends on how busy the machine is; enough of them
    // beyond the warm-up for the counts below to mean something.
    EXPECT_GT(faultyOnWorkers, WARMUP + 10) << out;
    // One section a block, on the device thread and on the workers it called.
    EXPECT_EQ(figures.get("device-tasks"), counted);
    EXPECT_GE(figures.get("worker-tasks"), counted);
    EXPECT_EQ(figures.get("inside.voice-wait"), counted);
    EXPECT_LE(figures.get("inside.voice-sleep"), counted);
    for (std::string const& kind : enginetest::probeFaultKinds()) {
        EXPECT_EQ(figures.get("inside." + kind), 0) << kind << "\n" << figures.stack;
        EXPECT_EQ(figures.get("outside." + kind), 0) << kind;
    }
    std::printf("[ figures  ] %s: %ld voice waits (%ld slept) in %ld blocks; %ld voice tasks on %ld workers\n",
                fault.name, figures.get("inside.voice-wait"), figures.get("inside.voice-sleep"), counted,
                figures.get("worker-tasks"), figures.get("workers"));
    if (std::string(fault.kind).empty()) {
        for (std::string const& kind : enginetest::probeFaultKinds())
            EXPECT_EQ(figures.get("worker." + kind), 0) << kind << "\n" << figures.stack;
        EXPECT_EQ(figures.stack, "");
        return;
    }
    EXPECT_GE(figures.get(std::string("worker.") + fault.kind), faultyOnWorkers - WARMUP) << out;
    EXPECT_GE(figures.get("faulty-blocks"), faultyOnWorkers - WARMUP);
    EXPECT_EQ(figures.stack.rfind(std::string("first ") + fault.first + " on the worker thread \"audio-", 0), 0u)
        << figures.stack;
    EXPECT_NE(figures.stack.find("quenda_probe_test_fault_in_a_voice"), std::string::npos) << figures.stack;
}

INSTANTIATE_TEST_SUITE_P(VoiceFaults, RealtimeProbeVoiceTest,
                         testing::Values(Fault{"none", "", ""}, Fault{"malloc", "malloc", "malloc"},
                                         Fault{"mutex", "mutex", "mutex"}),
                         testName);

// A time-stretch engine's task (test/probe/RealtimeProbeStretchFault.cpp: one a block, on a thread of its own,
// inside the engine's StretchTaskScope): its calls are counted apart ("stretch.*"); what it allocates and frees
// under a function the probe is told to allow (as the proof allows the making of the stretch worker) is counted
// as allowed, and anything else it does is a fault, with its stack.
class RealtimeProbeStretchTest : public RealtimeProbeTest {};

TEST_P(RealtimeProbeStretchTest, AStretchTaskAllocatesOnlyUnderTheAllowedFunctionAndAnyOtherCallIsAFault) {
    Fault const fault = GetParam();
    std::string const report = mDirectory + "/probe";
    std::string const out = runUnderTheProbe(report, QUENDA_REALTIME_PROBE_STRETCH_FAULT, fault.name,
                                             " QUENDA_PROBE_STRETCH_ALLOW=quenda_probe_test_make_worker");
    ASSERT_NE(out.find("ended"), std::string::npos) << out;
    ProbeReport const figures = ProbeReport::read(report);
    long const counted = BLOCKS - WARMUP;
    EXPECT_EQ(figures.get("counted"), counted);
    // Every counted block's task, on the one stretch thread; none of the chunk's parallel work.
    EXPECT_GE(figures.get("stretch-tasks"), counted - 1);
    EXPECT_EQ(figures.get("stretch-threads"), 1);
    EXPECT_EQ(figures.get("worker-tasks"), 0);
    // Each task's object made and destroyed: one operator new and one delete, allowed.
    EXPECT_GE(figures.get("stretch-allowed.new"), counted - 1);
    EXPECT_GE(figures.get("stretch-allowed.delete"), counted - 1);
    for (std::string const& kind : enginetest::probeFaultKinds()) {
        EXPECT_EQ(figures.get("inside." + kind), 0) << kind << "\n" << figures.stack;
        EXPECT_EQ(figures.get("worker." + kind), 0) << kind;
    }
    if (std::string(fault.kind).empty()) {
        for (std::string const& kind : enginetest::probeFaultKinds())
            EXPECT_EQ(figures.get("stretch." + kind), 0) << kind << "\n" << figures.stack;
        EXPECT_EQ(figures.get("faulty-blocks"), 0);
        EXPECT_EQ(figures.stack, "");
        return;
    }
    EXPECT_GE(figures.get(std::string("stretch.") + fault.kind), counted - 1);
    EXPECT_EQ(figures.stack.rfind(std::string("first ") + fault.first + " on the stretch thread \"Audio Task 1\"", 0),
              0u)
        << figures.stack;
    EXPECT_NE(figures.stack.find("quenda_probe_test_fault_in_a_stretch_task"), std::string::npos) << figures.stack;
}

INSTANTIATE_TEST_SUITE_P(StretchFaults, RealtimeProbeStretchTest,
                         testing::Values(Fault{"none", "", ""}, Fault{"malloc", "malloc", "malloc"},
                                         Fault{"new", "new", "new"}, Fault{"mutex", "mutex", "mutex"}),
                         testName);

} // namespace
