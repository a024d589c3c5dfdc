// The real-time probe's own test program (RealtimeProbeTest), run with the probe preloaded: it plays the part of the
// device thread for `blocks` blocks of 64 frames (the probe's block hook around each), and in each block runs one pass
// of eight independent child components through a ParallelComponentExecutor on an "audio" pool of four workers. The
// device thread helps with the pass like the engine's does, but whatever task it takes holds it until the last
// component, "faulty", has run on a worker (or a while), and does nothing else, so that "faulty" commits its fault only
// on a worker: the one named by `fault` ("none", or one of quenda_probe_test_fault's: an allocation, a mapping of
// memory, a lock, a wait, a sleep, a wait for the disk, a page of a file that is not in memory read or touched through
// a mapping (the device's loop drops the file's page from memory between two blocks), a page of a regular file written
// and read back, or, once in the counted blocks, sleeps after page touches). One component of the pass outlasts the
// device thread's spin now and then, so that the device thread also sleeps on the pool's condition variable. (The
// device thread takes the first tasks of a pass, which are queued in order: "faulty" is queued last and the long one
// fourth.) With "plugin" the fault is a VST 2 plug-in's process call, the plug-in a library given on the command line
// and loaded after the start. With "device-<fault>" it is the other way round: the device thread commits the fault in
// whatever task it takes while it waits for the pass, from inside the pool's runTasksAndWait, and the workers commit
// none. With "moved" the device's loop moves to a new thread, "second device", halfway, which locks a mutex in each of
// its blocks outside any task, and between two of its blocks allocates, maps a page (and remaps it), locks a mutex and
// makes each of the C library's file calls once. Ends with status 0.
#include "app/engine/ComponentExecutors.h"
#include "app/engine/test/ComponentExecutorSupport.h"
#include "base/core/ThreadPool.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/vst2/Vst2Interface.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <semaphore>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void spinFor(std::chrono::microseconds length) {
    auto const until = Clock::now() + length;
    while (Clock::now() < until) {
    }
}

std::string gFault;
std::mutex gMutex;
std::shared_mutex gSharedMutex;
std::condition_variable gCondition;
std::counting_semaphore<1> gSemaphore{0};
void* volatile gKept = nullptr;

struct Block {
    char bytes[48];
};

// Whether the thread `thread` of this process sleeps.
bool isSleeping(pid_t thread) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(thread));
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    char text[512];
    size_t const length = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[length] = '\0';
    char const* state = std::strrchr(text, ')');
    return state != nullptr && state[1] == ' ' && state[2] == 'S';
}

// The task of a second pool that the faulty task waits for (the wait is no part of a pass): it runs until the
// waiting thread sleeps in its wait (a second at most), so that the wait sleeps however late that thread comes.
class WaitedForTask final : public base::core::ThreadPool::Task {
public:
    bool run() override {
        started.store(true, std::memory_order_release);
        auto const until = Clock::now() + std::chrono::seconds(1);
        while (!isSleeping(waiter.load(std::memory_order_relaxed)) && Clock::now() < until)
            spinFor(std::chrono::microseconds(20));
        return false;
    }
    std::atomic<bool> started{false};
    std::atomic<pid_t> waiter{0};
};
base::core::ThreadPool* gSecondPool = nullptr;
WaitedForTask gWaitedForTask;
// "plugin": a VST 2 plug-in loaded after the start, whose process call the faulty task makes.
AEffect* gPlugin = nullptr;
float gOutputs[2][64];
// "disk-read" and "disk-fault": a file on a disk-backed file system (not /tmp, which may be memory), its first page
// read into gDiskPage or mapped at gDiskMapping; "disk-read" also touches a page of gFreshPages that it has not
// touched before (a page fault served from memory) in each call.
constexpr size_t PAGE = 4096;
int gDiskFile = -1;
void* gDiskMapping = nullptr;
alignas(PAGE) char gDiskPage[PAGE];
constexpr size_t FRESH_PAGES = 4096;
alignas(PAGE) char gFreshPages[FRESH_PAGES][PAGE];
size_t gFreshPagesTouched = 0;
// "file" and "file-calls": a regular file of the program's own, on the disk like the one above, which it opens, writes,
// reads and syncs through the C library (and, to show what is no file call, the null device and a pipe); removed at
// the end.
char gFilePath[] = "/var/tmp/quenda-probe-file-XXXXXX";
int gFile = -1;
int gPipe[2] = {-1, -1};
alignas(PAGE) char gFilePage[PAGE];
// "page-sleeps": the block the device plays, and the first one the probe counts (its warm-up, which the test sets).
long const* gBlockPlaying = nullptr;
long gFirstCountedBlock = 200;
// The sleeps after a page touch that "page-sleeps" makes in one call: more than the proof's bounds of the page faults'
// sleeps in one block or task excuse on either side, though within the bounds of a whole run's (RealtimeProbeReport.h).
constexpr int PAGE_SLEEPS = 20;
std::atomic<int> gPageSleeps{0};

// Makes the file, written through to the disk so that its pages are clean and the advice can drop them; false when
// there is none.
bool openDiskFile() {
    char path[] = "/var/tmp/quenda-probe-disk-XXXXXX";
    gDiskFile = mkstemp(path);
    if (gDiskFile < 0)
        return false;
    unlink(path);
    std::memset(gDiskPage, 'd', sizeof gDiskPage);
    for (int i = 0; i < 16; ++i)
        if (write(gDiskFile, gDiskPage, sizeof gDiskPage) != ssize_t(sizeof gDiskPage))
            return false;
    if (fsync(gDiskFile) != 0)
        return false;
    gDiskMapping = mmap(nullptr, PAGE, PROT_READ, MAP_SHARED, gDiskFile, 0);
    return gDiskMapping != MAP_FAILED;
}

// Drops the file's page from memory: out of this process's page tables, then out of the page cache (the advice
// drops only clean pages that no process maps). Its own sleeps (the advice waits for every processor to hand back
// its pages) come between two blocks, where no sleep is counted.
void dropDiskPage() {
    madvise(gDiskMapping, PAGE, MADV_DONTNEED);
    posix_fadvise(gDiskFile, 0, 0, POSIX_FADV_DONTNEED);
}

bool openFile() {
    gFile = mkstemp(gFilePath);
    std::memset(gFilePage, 'f', sizeof gFilePage);
    return gFile >= 0 && pipe(gPipe) == 0;
}

VstIntPtr pluginHost(AEffect*, int32_t opcode, int32_t, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

} // namespace

// The C library's forms of the fortified opens and reads, which a program built with _FORTIFY_SOURCE calls.
extern "C" {
int __open_2(char const* path, int flags);
int __open64_2(char const* path, int flags);
int __openat_2(int directory, char const* path, int flags);
int __openat64_2(int directory, char const* path, int flags);
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t size);
ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t offset, size_t size);
ssize_t __pread64_chk(int fd, void* buffer, size_t count, off_t offset, size_t size);
}

namespace {

// Every form of file call the C library has once ("file-calls"), each a file call of the probe's, and FILE_CALLS of
// them: the file opened by each open (the last ones create it anew), a directory opened and a missing file (an open
// that fails), a page written by each write, read back by each read, and synced both ways. Then what is none: the null
// device opened, a pipe written and read.
constexpr int FILE_CALLS = 29;

void fileCalls() {
    auto const closeOpened = [](int fd) {
        if (fd >= 0)
            close(fd);
    };
    closeOpened(open(gFilePath, O_RDWR));
    closeOpened(open64(gFilePath, O_RDWR));
    closeOpened(openat(AT_FDCWD, gFilePath, O_RDWR));
    closeOpened(openat64(AT_FDCWD, gFilePath, O_RDWR));
    closeOpened(__open_2(gFilePath, O_RDWR));
    closeOpened(__open64_2(gFilePath, O_RDWR));
    closeOpened(__openat_2(AT_FDCWD, gFilePath, O_RDWR));
    closeOpened(__openat64_2(AT_FDCWD, gFilePath, O_RDWR));
    closeOpened(creat(gFilePath, 0600));
    closeOpened(creat64(gFilePath, 0600));
    closeOpened(open("/var/tmp", O_RDONLY | O_DIRECTORY));
    closeOpened(open("/var/tmp/quenda-probe-no-such-file", O_RDONLY));
    iovec const out{gFilePage, PAGE};
    iovec const in{gFilePage, PAGE};
    bool done = lseek(gFile, 0, SEEK_SET) == 0 && write(gFile, gFilePage, PAGE) == ssize_t(PAGE);
    done = done && pwrite(gFile, gFilePage, PAGE, 0) == ssize_t(PAGE) &&
           pwrite64(gFile, gFilePage, PAGE, 0) == ssize_t(PAGE) && lseek(gFile, 0, SEEK_SET) == 0 &&
           writev(gFile, &out, 1) == ssize_t(PAGE) && pwritev(gFile, &out, 1, 0) == ssize_t(PAGE) &&
           pwritev64(gFile, &out, 1, 0) == ssize_t(PAGE);
    done = done && lseek(gFile, 0, SEEK_SET) == 0 && read(gFile, gFilePage, PAGE) == ssize_t(PAGE) &&
           pread(gFile, gFilePage, PAGE, 0) == ssize_t(PAGE) && pread64(gFile, gFilePage, PAGE, 0) == ssize_t(PAGE) &&
           lseek(gFile, 0, SEEK_SET) == 0 && readv(gFile, &in, 1) == ssize_t(PAGE) &&
           preadv(gFile, &in, 1, 0) == ssize_t(PAGE) && preadv64(gFile, &in, 1, 0) == ssize_t(PAGE) &&
           lseek(gFile, 0, SEEK_SET) == 0 && __read_chk(gFile, gFilePage, PAGE, PAGE) == ssize_t(PAGE) &&
           __pread_chk(gFile, gFilePage, PAGE, 0, PAGE) == ssize_t(PAGE) &&
           __pread64_chk(gFile, gFilePage, PAGE, 0, PAGE) == ssize_t(PAGE);
    done = done && fsync(gFile) == 0 && fdatasync(gFile) == 0;
    closeOpened(open("/dev/null", O_WRONLY));
    char byte = 'p';
    done = done && write(gPipe[1], &byte, 1) == 1 && read(gPipe[0], &byte, 1) == 1;
    gKept = done ? gFilePage : nullptr;
    if (!done)
        std::fprintf(stderr, "a file call failed: %s\n", std::strerror(errno));
}

} // namespace

// Commits the fault `fault` (the program's fault without its "device-"). Exported (the program is linked with its
// symbols exported), so that the probe's stack names it.
extern "C" __attribute__((visibility("default"), noinline)) void quenda_probe_test_fault(char const* fault) {
    std::string const name = fault;
    if (name == "malloc") {
        gKept = std::malloc(48);
        std::free(gKept);
    } else if (name == "new") {
        gKept = new std::string(64, 'x');
        delete static_cast<std::string*>(gKept);
    } else if (name == "nothrow-new") {
        Block* block = new (std::nothrow) Block;
        gKept = block;
        delete block;
    } else if (name == "strdup") {
        gKept = strdup("a copy");
        std::free(gKept);
    } else if (name == "mutex") {
        std::lock_guard<std::mutex> const lock(gMutex);
        gKept = &gMutex;
    } else if (name == "shared-mutex") {
        std::lock_guard<std::shared_mutex> const lock(gSharedMutex);
        gKept = &gSharedMutex;
    } else if (name == "shared-lock") {
        std::shared_lock<std::shared_mutex> const lock(gSharedMutex);
        gKept = &gSharedMutex;
    } else if (name == "condwait") {
        std::unique_lock<std::mutex> lock(gMutex);
        gCondition.wait_for(lock, std::chrono::microseconds(10));
    } else if (name == "nanosleep") {
        timespec const pause{0, 50 * 1000};
        nanosleep(&pause, nullptr);
    } else if (name == "semaphore") {
        // Nobody releases it: the wait sleeps until its time is up.
        gKept = gSemaphore.try_acquire_for(std::chrono::microseconds(100)) ? &gSemaphore : nullptr;
    } else if (name == "second-pool") {
        // Waits, as a pass's caller does, for a task that a worker of the second pool has begun.
        gWaitedForTask.started.store(false, std::memory_order_relaxed);
        gWaitedForTask.waiter.store(pid_t(syscall(SYS_gettid)), std::memory_order_relaxed);
        gSecondPool->add(gWaitedForTask, false);
        while (!gWaitedForTask.started.load(std::memory_order_acquire))
            std::this_thread::yield();
        gSecondPool->runTasksAndWait();
    } else if (name == "mmap") {
        // An anonymous page mapped, first touched, grown to two and unmapped.
        void* const page = mmap(nullptr, PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) {
            static_cast<char volatile*>(page)[0] = 1;
            void* const grown = mremap(page, PAGE, 2 * PAGE, MREMAP_MAYMOVE);
            size_t const length = grown != MAP_FAILED ? 2 * PAGE : PAGE;
            munmap(grown != MAP_FAILED ? grown : page, length);
        }
    } else if (name == "disk-read") {
        // The page was dropped from memory since the last block: the read waits for the disk, in a task that also
        // has a page fault served from memory, to which the read's sleep could pass for the fault's. It is the system
        // call itself, as a library's own or the C library's streams make it, which passes no hook of the probe's
        // (a file call the probe sees is the other rows'): only its sleep shows.
        static_cast<char volatile*>(gFreshPages[gFreshPagesTouched++ % FRESH_PAGES])[0] = 1;
        gKept = syscall(SYS_pread64, gDiskFile, gDiskPage, PAGE, off_t(0)) == long(PAGE) ? gDiskPage : nullptr;
    } else if (name == "disk-fault") {
        // The mapped page was dropped from memory since the last block: its first touch waits for the disk in a
        // page fault.
        gKept = reinterpret_cast<void*>(uintptr_t(static_cast<char const volatile*>(gDiskMapping)[0]));
    } else if (name == "file") {
        // A page of a regular file written and read back: two file calls.
        gKept = pwrite(gFile, gFilePage, PAGE, 0) == ssize_t(PAGE) && pread(gFile, gFilePage, PAGE, 0) == ssize_t(PAGE)
                    ? gFilePage
                    : nullptr;
    } else if (name == "file-calls") {
        fileCalls();
    } else if (name == "page-sleeps") {
        // Once, in the first call inside a block that the probe counts: pages touched for the first time, a sleep
        // after each, which no wait of the audio work's accounts for and the probe hooks no call of, until the thread
        // really slept PAGE_SLEEPS times (its voluntary context switches: on a busy machine a short sleep preempted
        // past its end returns without one).
        static std::atomic<bool> slept{false};
        if (*gBlockPlaying >= gFirstCountedBlock && !slept.exchange(true)) {
            rusage start;
            rusage now;
            getrusage(RUSAGE_THREAD, &start);
            long sleeps = 0;
            for (int i = 0; i < 4 * PAGE_SLEEPS && sleeps < PAGE_SLEEPS; ++i) {
                static_cast<char volatile*>(gFreshPages[gFreshPagesTouched++ % FRESH_PAGES])[0] = 1;
                timespec const pause{0, 50 * 1000};
                nanosleep(&pause, nullptr);
                getrusage(RUSAGE_THREAD, &now);
                sleeps = now.ru_nvcsw - start.ru_nvcsw;
            }
            gPageSleeps.store(int(sleeps));
        }
    } else if (name == "plugin") {
        float* outputs[2] = {gOutputs[0], gOutputs[1]};
        gPlugin->processReplacing(gPlugin, nullptr, outputs, 64);
    }
}

// Outside the anonymous namespace, so that its functions are exported and the probe's stack names them.
namespace probetest {

// A component whose process function, as the pool's ComponentTask calls it from runTasksAndWait, commits the
// fault itself when the device thread runs it: the lock is a few calls below the pool's wait.
class DeviceThreadFaultNode final : public mvr::core::ComponentNode {
public:
    DeviceThreadFaultNode(std::thread::id device, long const* block)
        : ComponentNode(nullptr), mDevice(device), mBlock(block) {
        configureProcessFunc();
    }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &DeviceThreadFaultNode::processf);
    }
    __attribute__((noinline)) void processf(engine::Context const*) {
        if (std::this_thread::get_id() == mDevice) {
            quenda_probe_test_fault(gFault.c_str() + std::strlen("device-"));
            faultyBlocks += lastFaultyBlock != *mBlock;
            lastFaultyBlock = *mBlock;
        }
        spinFor(std::chrono::microseconds(20));
    }

    static long faultyBlocks;
    static long lastFaultyBlock;

private:
    std::thread::id mDevice;
    long const* mBlock;
};

long DeviceThreadFaultNode::faultyBlocks = 0;
long DeviceThreadFaultNode::lastFaultyBlock = -1;

} // namespace probetest

using probetest::DeviceThreadFaultNode;

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[2], "plugin") == 0)) {
        std::fprintf(stderr,
                     "usage: %s <blocks> [device-]<none|malloc|new|nothrow-new|strdup|mutex|shared-mutex|shared-lock|"
                     "condwait|nanosleep|semaphore|second-pool|mmap|disk-read|disk-fault|file|page-sleeps>\n"
                     "       %s <blocks> moved\n"
                     "       %s <blocks> plugin <VST 2 library>\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    long const blocks = std::atol(argv[1]);
    gFault = argv[2];
    if (gFault.find("disk-") != std::string::npos && !openDiskFile()) {
        std::fprintf(stderr, "no file on the disk in /var/tmp\n");
        return 2;
    }
    if ((gFault.find("file") != std::string::npos || gFault == "moved") && !openFile()) {
        std::fprintf(stderr, "no file of the program's own in /var/tmp\n");
        return 2;
    }
    if (char const* warmup = std::getenv("QUENDA_PROBE_WARMUP"))
        gFirstCountedBlock = std::atol(warmup);
    // One page fault for each fresh page touched, whatever the system's default for huge pages.
    madvise(gFreshPages, sizeof gFreshPages, MADV_NOHUGEPAGE);
    if (argc == 4) {
        void* library = dlopen(argv[3], RTLD_NOW | RTLD_LOCAL);
        auto const entry =
            library != nullptr ? reinterpret_cast<Vst2EntryProc>(dlsym(library, "VSTPluginMain")) : nullptr;
        gPlugin = entry != nullptr ? entry(pluginHost) : nullptr;
        if (gPlugin == nullptr) {
            std::fprintf(stderr, "no plug-in in %s\n", argv[3]);
            return 2;
        }
    }
    using BlockProbe = void (*)(int phase, unsigned int frames);
    auto const probe = reinterpret_cast<BlockProbe>(dlsym(RTLD_DEFAULT, "quenda_realtime_probe_block"));
    if (probe == nullptr) {
        std::fprintf(stderr, "the probe is not loaded\n");
        return 2;
    }
    base::core::ThreadPool pool(base::core::String("audio"), 4, base::core::Thread::ThreadPriority(4));
    base::core::ThreadPool second(base::core::String("second"), 1, base::core::Thread::ThreadPriority(4));
    gSecondPool = &second;
    engine::Context context;
    executortest::Graph graph({{}, {}, {}, {}, {}, {}, {}, {}});
    std::thread::id const main = std::this_thread::get_id();
    std::atomic<std::thread::id> device{main};
    std::atomic<long> faultyRuns{0};
    std::atomic<long> faultyBlocks{0};
    bool const onTheDevice = gFault.rfind("device-", 0) == 0;
    long block = 0;
    gBlockPlaying = &block;
    std::vector<std::unique_ptr<DeviceThreadFaultNode>> deviceFaultNodes;
    for (int i = 0; onTheDevice && i < 8; ++i)
        deviceFaultNodes.push_back(std::make_unique<DeviceThreadFaultNode>(device.load(), &block));
    for (size_t i = 0; i < graph.size(); ++i) {
        graph[i].onRun = [&, i] {
            if (std::this_thread::get_id() == device.load()) {
                // Holds the device thread until a worker has run "faulty" in this block (or a while).
                auto const until = Clock::now() + std::chrono::milliseconds(20);
                while (faultyRuns.load(std::memory_order_acquire) <= block && Clock::now() < until)
                    std::this_thread::yield();
                return;
            }
            if (i == graph.size() - 1) {
                quenda_probe_test_fault(gFault.c_str());
                faultyBlocks.fetch_add(1, std::memory_order_relaxed);
                faultyRuns.store(block + 1, std::memory_order_release);
            } else if (i == 3 && block % 2 == 0) {
                // Longer than the device thread spins for the last tasks of a pass.
                spinFor(std::chrono::microseconds(400));
            } else {
                spinFor(std::chrono::microseconds(20));
            }
        };
    }
    bool const moved = gFault == "moved";
    bool const disk = gFault.find("disk-") != std::string::npos;
    long lockedBlocks = 0;
    auto const play = [&](long end) {
        for (; block < end; ++block) {
            probe(0, 64);
            if (moved && device.load() != main) {
                quenda_probe_test_fault("mutex");
                ++lockedBlocks;
            }
            mvr::core::ParallelComponentExecutor executor(&pool);
            for (size_t i = 0; i < graph.size(); ++i) {
                if (onTheDevice)
                    executor.addTaskToProcess(deviceFaultNodes[i].get(), context);
                else
                    executor.addTaskToProcess(&graph[i], context);
            }
            executor.waitForTasksToComplete();
            probe(1, 64);
            if (disk)
                dropDiskPage();
            if (moved && device.load() != main) {
                quenda_probe_test_fault("malloc");
                quenda_probe_test_fault("mmap");
                quenda_probe_test_fault("mutex");
                quenda_probe_test_fault("file-calls");
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    };
    if (moved) {
        play(blocks / 2);
        std::thread secondDevice([&] {
            pthread_setname_np(pthread_self(), "second device");
            device.store(std::this_thread::get_id());
            play(blocks);
        });
        secondDevice.join();
        unlink(gFilePath);
        std::printf("the second device thread locked a mutex in %ld of %ld blocks, and made %d file calls between "
                    "two of them\n",
                    lockedBlocks, blocks, FILE_CALLS);
        return 0;
    }
    play(blocks);
    if (gFile >= 0)
        unlink(gFilePath);
    if (int const slept = gPageSleeps.load())
        std::printf("slept %d times after page touches in one call\n", slept);
    if (onTheDevice)
        std::printf("the device thread ran a faulty task in %ld of %ld blocks\n", DeviceThreadFaultNode::faultyBlocks,
                    blocks);
    else
        std::printf("faulty ran on a worker in %ld of %ld blocks\n", faultyBlocks.load(), blocks);
    return 0;
}
