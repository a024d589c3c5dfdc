// The real-time probe's report (test/realtime-probe), as the engine program's tests read it: "key value"
// lines ("inside.<kind>" and "outside.<kind>" for the device thread's calls inside and between blocks,
// "worker.<kind>" for those of the other threads inside a task of a chunk's parallel work, "plugin.<kind>"
// for those inside a plug-in's own code where the probe counts them apart, the pool's and the voice
// sections' waits in which the thread slept ("inside.pool-sleep", "worker.voice-sleep", ...), the device
// thread's voluntary context switches inside the counted blocks, the page faults' sleeps over the run and the most
// in one block or task ("worker.fault-switches", "worker.most-fault-switches"), the tasks and the workers that ran
// them, "stretch.<kind>" for the calls inside a time-stretch engine's tasks and "stretch-allowed.<kind>" for the
// allocations and frees there that making or destroying its stretch worker object made),
// then "first <kind> on the <device|worker|stretch> thread ..." and the stack of the first offending call.
#pragma once

#include "app/engine/test/EngineRunner.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace enginetest {

struct ProbeReport {
    std::map<std::string, long> figures;
    std::string stack;

    static ProbeReport read(std::string const& path) {
        ProbeReport report;
        std::vector<std::string> const lines = enginetest::lines(enginetest::readFile(path));
        bool inStack = false;
        for (std::string const& line : lines) {
            if (inStack || line.rfind("first ", 0) == 0) {
                inStack = true;
                report.stack += line + "\n";
                continue;
            }
            size_t const blank = line.find(' ');
            if (blank != std::string::npos)
                report.figures[line.substr(0, blank)] = std::atol(line.c_str() + blank + 1);
        }
        return report;
    }
    long get(std::string const& key) const {
        auto const found = figures.find(key);
        return found == figures.end() ? -1 : found->second;
    }
};

// The engine program's environment under the probe: preloaded, reporting into `report` once `arm` exists
// and `warmup` blocks have passed. Under AddressSanitizer the probe sits before the sanitizer's runtime,
// which it forwards to. The audio work's three waits, counted apart: the device thread's wait for the last
// parallel tasks of a pass, which, once it has spun without seeing them end, sleeps on the "audio" pool's
// condition variable, whose mutex it locks for that (ThreadPool::doWait called from runTasksAndWait called
// from ParallelComponentExecutor::waitForTasksToComplete: "exempt-mutex", "pool-wait"); a modular device's
// section of voices waits on its semaphore for the voices the workers run (the semaphore's wait called from
// RootGenericModuleNode::runSection: "voice-wait"); a plug-in in a host process is waited for, its answer read
// from the worker pipe (NamedPipeInputStream::tryReadFully called from PluginAudioThreadProxy::processAudio:
// "remote-wait"), and the command's write, which waits for the pipe while the host's read holds it
// (NamedPipeOutputStream::tryWriteBytes called from PluginAudioThreadProxy::sendCommand). Only a call whose nearest
// callers outside the probe and the C and C++ libraries are that chain of functions is counted apart.
constexpr char POOL_WAIT_FUNCTIONS[] = "QUENDA_PROBE_POOL_WAIT=_ZN4base4core10ThreadPool6doWaitEv,"
                                       "_ZN4base4core10ThreadPool15runTasksAndWaitEv,"
                                       "_ZN3mvr4core25ParallelComponentExecutor22waitForTasksToCompleteEv";
constexpr char VOICE_WAIT_FUNCTIONS[] = "QUENDA_PROBE_VOICE_WAIT=_ZN4base4core17SemaphoreTemplateIP5sem_tE4waitEv,"
                                        "_ZN3mvr4core21RootGenericModuleNode10runSectionEmi";
constexpr char REMOTE_SEND_FUNCTIONS[] =
    "QUENDA_PROBE_REMOTE_SEND=_ZN4base4core21NamedPipeOutputStream13tryWriteBytesEPKhm,"
    "_ZN22PluginAudioThreadProxy11sendCommandENS_7CommandEiiibb";
constexpr char REMOTE_WAIT_FUNCTIONS[] =
    "QUENDA_PROBE_REMOTE_WAIT=_ZN4base4core20NamedPipeInputStream12tryReadFullyEPhm,"
    "_ZN22PluginAudioThreadProxy12processAudioEiiibbRi";
// What a time-stretch engine's tasks may allocate and free: the segment task's stretch worker object, made
// and the old one destroyed, and the stop task's destroying of it (BackgroundProcessingTimeStretchEngine::
// replaceWorker, anywhere on the call's stack).
constexpr char STRETCH_ALLOWED_FUNCTIONS[] =
    "QUENDA_PROBE_STRETCH_ALLOW=_ZN3mvr4core37BackgroundProcessingTimeStretchEngine13replaceWorkerEPKNS1_"
    "13SegmentRecordE";

// The probe preloaded, reporting into `report` after `warmup` blocks, counted from the first block.
inline std::vector<std::string> probeEnvironment(std::string const& report, long warmup) {
    char const* asan = std::getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" + std::string(QUENDA_REALTIME_PROBE),
            "ASAN_OPTIONS=verify_asan_link_order=0" + std::string(asan != nullptr ? std::string(":") + asan : ""),
            POOL_WAIT_FUNCTIONS,
            VOICE_WAIT_FUNCTIONS,
            REMOTE_WAIT_FUNCTIONS,
            REMOTE_SEND_FUNCTIONS,
            STRETCH_ALLOWED_FUNCTIONS,
            "QUENDA_PROBE_REPORT=" + report,
            "QUENDA_PROBE_WARMUP=" + std::to_string(warmup)};
}

inline std::vector<std::string> probeEnvironment(std::string const& report, std::string const& arm, long warmup) {
    std::vector<std::string> environment = probeEnvironment(report, warmup);
    environment.push_back("QUENDA_PROBE_ARM=" + arm);
    return environment;
}

// The plug-in host program's environment under the probe, for the host process that the engine under the
// probe starts (which inherits the rest): reporting into `report`, counting its audio threads' commands
// from the moment the file `follow` appears, a plug-in's own calls apart from the program's.
inline std::vector<std::string> probeHostEnvironment(std::string const& report, std::string const& follow) {
    return {"LD_PRELOAD=" + std::string(QUENDA_REALTIME_PROBE), "QUENDA_PROBE_REPORT=" + report,
            "QUENDA_PROBE_FOLLOW=" + follow, "QUENDA_PROBE_PLUGINS_APART=1"};
}

// The times the device thread slept inside the counted blocks (`where` "inside") or another thread inside its
// tasks ("worker") beyond the audio work's own waits (the pool's, its lock included, a voice section's, a host
// process's answer and its command), the probe's own stack walks and the page faults (those that waited for the
// disk, and the switches beyond the waits' in a block or task with faults served from memory, each of which may
// have waited for memory in reclaim or for the process's memory map): a sleep of any other kind (a lock or wait the
// probe does not hook, a futex, a sleep, a blocking read, ...). The page faults' sleeps are bounded apart, below.
inline long unaccountedSleeps(ProbeReport const& report, std::string const& where) {
    return report.get(where + ".switches") - report.get(where + ".pool-sleep") - report.get(where + ".voice-sleep") -
           report.get(where + ".remote-sleep") - report.get(where + ".probe-switches") -
           report.get(where + ".major-faults") - report.get(where + ".fault-switches");
}

// What the kernel may count besides: a sanitizer runtime's own locks, taken inside the program's calls. Under
// ThreadSanitizer, whose runtime locks as it moves a thread's trace on to a new part, the whole-document proof's
// device thread slept 5 to 10 times beyond everything above (its page faults' switches apart) and its workers 10
// to 29 times (in 30,000 tasks; Dummy64, seven runs); under AddressSanitizer 0 times on either, in every configuration
// (three rounds of all five), and 0 in the probe's own programs' blocks and tasks: two is room for a busy machine.
#if defined(__SANITIZE_THREAD__)
constexpr long SLEEP_SLACK = 64;
#else
constexpr long SLEEP_SLACK = 2;
#endif

// A page fault that waited for the disk (a mapped file's page first touched on the audio path) is a disk wait of the
// audio work's: the whole-document proof measured none on the device thread and on the workers in every
// configuration on a quiet machine, under AddressSanitizer and ThreadSanitizer alike. Beside a parallel build, whose
// page cache pressure drops pages of the engine's own mapped program, the device thread had one in 2 of 6 rounds of
// Dummy256 (the workers none there; in other runs a worker had one, in the unwind tables that the probe's own stack
// walks read): a page of the program's code, data or unwind tables read back, which no program keeps out without
// locking its memory. So two, against one per block of a path that touches a file's page each block.
constexpr long MAJOR_FAULT_BOUND = 2;

// The switches of faults served from memory that slept (for memory in reclaim, or for the process's memory map while
// another thread changed it): each could as well be a stray sleep of another kind in a block or task that also had a
// fault, so each build and each side has its own bound, about a quarter above the most the whole-document proof
// measured there (the room for a machine busier than these); the 20 sleeps after page touches in one call of the
// probe's own program lie within each (the bounds of one block and one task, below, catch them). Under
// AddressSanitizer, on a machine without a build of ours (other work on it loading 2 to 15 of its 15 cores), every
// configuration had 0 on either side (eight rounds of all five).
// Beside a parallel build of the whole tree (15 jobs, loads of 18 to 42), whose memory use keeps the kernel
// reclaiming, six rounds of all five: the device thread had 0 to 19 (Jack64 19, Dummy256 and Jack1024 11, Dummy64 5,
// Dummy1024 4; in 380 to 600 faults from memory), the workers 0 to 40 (Jack1024 40, Dummy256 37, Dummy64 35, Jack64
// 26, Dummy1024 16; in 20 to 130). Under ThreadSanitizer, whose runtime touches its shadow and trace memory on every
// path (14,800 to 32,400 faults from memory in the device thread's counted blocks, 1,000 to 2,700 in the workers'
// tasks), its own lock sleeps (above) mostly fall in blocks with a fault and are counted here: without a build of ours
// (loads of 2 to 5; four rounds of Dummy64, Dummy256 and Jack64 and six more of Dummy64) the device thread had 7 to
// 41 (Dummy64 17 to 41, Jack64 20 to 38, Dummy256 7 to 30) and the workers 0 to 2; beside the build (five rounds of the
// three and six more of Dummy64) the device thread had 7 to 52 (Dummy64 10 to 52, Jack64 12 to 18, Dummy256 7 to 12)
// and the workers 0 to 21 (Dummy64; the others at most 6).
#if defined(__SANITIZE_THREAD__)
constexpr long DEVICE_FAULT_SWITCH_BOUND = 64; // the most measured, 52, and 12
constexpr long WORKER_FAULT_SWITCH_BOUND = 28; // 21 and 7
#else
constexpr long DEVICE_FAULT_SWITCH_BOUND = 24; // 19 and 5
constexpr long WORKER_FAULT_SWITCH_BOUND = 50; // 40 and 10
#endif

// The bound of the page faults' sleeps at `where`: "inside" (the device thread) or "worker".
inline long faultSwitchBound(std::string const& where) {
    return where == "inside" ? DEVICE_FAULT_SWITCH_BOUND : WORKER_FAULT_SWITCH_BOUND;
}

// The bounds above are a run's: its few page faults' sleeps spread over its blocks cost little, but the same few in
// one block lose it (20 sleeps after page touches took about 2.2 ms, against the 1.33 ms of a block of 64 frames at
// 48 kHz). So the most in one counted block of the device thread and in one task of a worker have a bound of their
// own, against the 20 sleeps after page touches in one call of the probe's own program, which fail it on either side
// in either build. The whole-document proof in all five configurations, under AddressSanitizer seven rounds with
// other work's builds on the machine (loads of 0.3 to 8) and fourteen beside a parallel build of another tree (6 jobs,
// loads of 5 to 14), under ThreadSanitizer five and nine (loads of 1 to 8 and 8 to 14): one block of the device
// thread had at most 4 (AddressSanitizer Dummy64, ThreadSanitizer Jack64, both beside the build; at most 3 without
// it) and one task of a worker at most 4 (ThreadSanitizer Jack64 beside the build; AddressSanitizer at most 3). So
// twice that in either build, where a quarter above it would leave no room for one more, and still below what one
// block of 64 frames holds of such sleeps.
constexpr long DEVICE_BLOCK_FAULT_SWITCH_BOUND = 8;
constexpr long WORKER_TASK_FAULT_SWITCH_BOUND = 8;

// The bound of the page faults' sleeps in one block (`where` "inside") or in one task ("worker").
inline long mostFaultSwitchBound(std::string const& where) {
    return where == "inside" ? DEVICE_BLOCK_FAULT_SWITCH_BOUND : WORKER_TASK_FAULT_SWITCH_BOUND;
}

// Whether the sleeps at `where` ("inside" or "worker") break one of the bounds the whole-document proof holds them
// to: a disk wait, more page faults' sleeps than the run's bound or than the bound of one block or task, or more
// unaccounted sleeps than the slack.
inline bool sleepsBeyondBounds(ProbeReport const& report, std::string const& where) {
    return report.get(where + ".major-faults") > MAJOR_FAULT_BOUND ||
           report.get(where + ".fault-switches") > faultSwitchBound(where) ||
           report.get(where + ".most-fault-switches") > mostFaultSwitchBound(where) ||
           unaccountedSleeps(report, where) > SLEEP_SLACK;
}

// Every sleep at `where` that none of the audio work's own waits nor the probe's walks accounts for, a page fault's
// included.
inline long sleepsBeyondTheWaits(ProbeReport const& report, std::string const& where) {
    return unaccountedSleeps(report, where) + report.get(where + ".major-faults") +
           report.get(where + ".fault-switches");
}

// The pool's locks for its wait beyond its waits: those that found the pass ended between the wait's first look at
// the pending count and its look under the lock (a window the probe's classification widens, and a busy machine's
// preemption too). The whole-document proof reached 1 to 4 % beyond its waits on a quiet machine (Dummy64: 610
// locks, 597 waits) and 13 % on 8 cores beside a parallel build (657, 581). A lock that does not sleep costs no
// switch; one that sleeps is in the switches' own bound.
inline long excusedLockBound(ProbeReport const& report, std::string const& where) {
    long const waits = report.get(where + ".pool-wait");
    return waits + waits / 2 + 16;
}

// The kinds of call that the probe counts as faults, in its report's names ("file": a read or write of a regular file,
// an open, a sync).
inline std::vector<std::string> const& probeFaultKinds() {
    static std::vector<std::string> const kinds = {"malloc", "calloc", "realloc",  "free",   "aligned",
                                                   "new",    "delete", "mmap",     "mremap", "munmap",
                                                   "mutex",  "file",   "condwait", "semwait"};
    return kinds;
}

} // namespace enginetest
