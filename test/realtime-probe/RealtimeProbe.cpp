// The real-time probe: a shared library preloaded into the engine program (LD_PRELOAD) that counts, on
// every thread that runs a chunk's audio work, every call of malloc, calloc, realloc, free, the aligned
// allocations, operator new and delete, pthread mutex locks and condition-variable waits. The engine tells
// it of each device block through the hook quenda_realtime_probe_block (looked up by name,
// Engine::process); the thread that calls it is the device's audio thread. It tells it of each task of a
// chunk's parallel work (a child component of a node with children, a section of a modular device's voices)
// through the hook quenda_realtime_probe_task (RealtimeTaskScope), on the thread that runs it: the pool's
// workers are counted while they run such a task, apart from the device thread ("worker.*"), and the
// workers that ran one and how many they ran are counted too. The counts start QUENDA_PROBE_WARMUP blocks
// (200) after the file QUENDA_PROBE_ARM appears (the test makes it once the document plays), or after the
// first blocks when no such file is named; the device thread's calls inside a block and those made between
// two blocks (by the device's own loop) are counted apart. The first call counted inside a block or a worker's
// task keeps its stack, with its thread and block. Locks and condition-variable waits of the functions
// named in QUENDA_PROBE_EXEMPT_LOCKS (the pool's wait) are counted apart, as "exempt-mutex" and
// "pool-wait": the device thread's sleep while the last tasks of a pass end.
//
// A thread of the probe writes the figures to the file QUENDA_PROBE_REPORT every 50 ms and at exit, as
// "key value" lines, the stack last. The probe is built without sanitizers and forwards every call to the
// next definition (the sanitizer's allocator under ASan or TSan, else glibc's).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <new>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

enum Kind { MALLOC, CALLOC, REALLOC, FREE, ALIGNED, NEW, DELETE, MUTEX, CONDWAIT, EXEMPT_MUTEX, POOL_WAIT, KINDS };
char const* const KIND_NAMES[KINDS] = {"malloc", "calloc", "realloc",  "free",         "aligned",  "new",
                                       "delete", "mutex",  "condwait", "exempt-mutex", "pool-wait"};

bool isExempt(Kind kind) {
    return kind == EXEMPT_MUTEX || kind == POOL_WAIT;
}

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
using MemalignFn = void* (*)(size_t, size_t);
using PosixMemalignFn = int (*)(void**, size_t, size_t);
using MutexFn = int (*)(pthread_mutex_t*);
using TimedMutexFn = int (*)(pthread_mutex_t*, timespec const*);
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, timespec const*);
using CondClockWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, timespec const*);
using NewFn = void* (*)(size_t);
using AlignedNewFn = void* (*)(size_t, std::align_val_t);
using DeleteFn = void (*)(void*);
using AlignedDeleteFn = void (*)(void*, std::align_val_t);

MallocFn gMalloc;
CallocFn gCalloc;
ReallocFn gRealloc;
FreeFn gFree;
MemalignFn gMemalign;
MemalignFn gAlignedAlloc;
PosixMemalignFn gPosixMemalign;
MallocFn gValloc;
MutexFn gMutexLock;
MutexFn gMutexTrylock;
TimedMutexFn gMutexTimedlock;
CondWaitFn gCondWait;
CondTimedWaitFn gCondTimedWait;
CondClockWaitFn gCondClockWait;
NewFn gNew;
NewFn gNewArray;
AlignedNewFn gAlignedNew;
AlignedNewFn gAlignedNewArray;
DeleteFn gDelete;
DeleteFn gDeleteArray;
AlignedDeleteFn gAlignedDelete;
AlignedDeleteFn gAlignedDeleteArray;

// dlsym itself allocates while the probe resolves the next definitions: those blocks come from here and
// are never freed.
alignas(64) unsigned char gBootstrap[64 * 1024];
std::atomic<size_t> gBootstrapUsed{0};
std::atomic<bool> gResolving{false};

bool isBootstrap(void const* block) {
    return block >= gBootstrap && block < gBootstrap + sizeof gBootstrap;
}

void* bootstrapAllocate(size_t size, size_t alignment = 16) {
    size_t used = gBootstrapUsed.load();
    for (;;) {
        size_t const start = (used + alignment - 1) & ~(alignment - 1);
        if (start + size > sizeof gBootstrap)
            return nullptr;
        if (gBootstrapUsed.compare_exchange_weak(used, start + size))
            return gBootstrap + start;
    }
}

template <typename T>
T next(char const* name) {
    return reinterpret_cast<T>(dlsym(RTLD_NEXT, name));
}

std::atomic<bool> gResolved{false};

void resolve() {
    if (gResolved.load() || gResolving.exchange(true))
        return;
    // free first: a block of the next malloc may be freed as soon as malloc is known.
    gFree = next<FreeFn>("free");
    gMalloc = next<MallocFn>("malloc");
    gCalloc = next<CallocFn>("calloc");
    gRealloc = next<ReallocFn>("realloc");
    gMemalign = next<MemalignFn>("memalign");
    gAlignedAlloc = next<MemalignFn>("aligned_alloc");
    gPosixMemalign = next<PosixMemalignFn>("posix_memalign");
    gValloc = next<MallocFn>("valloc");
    gMutexLock = next<MutexFn>("pthread_mutex_lock");
    gMutexTrylock = next<MutexFn>("pthread_mutex_trylock");
    gMutexTimedlock = next<TimedMutexFn>("pthread_mutex_timedlock");
    gCondWait = next<CondWaitFn>("pthread_cond_wait");
    gCondTimedWait = next<CondTimedWaitFn>("pthread_cond_timedwait");
    gCondClockWait = next<CondClockWaitFn>("pthread_cond_clockwait");
    gNew = next<NewFn>("_Znwm");
    gNewArray = next<NewFn>("_Znam");
    gAlignedNew = next<AlignedNewFn>("_ZnwmSt11align_val_t");
    gAlignedNewArray = next<AlignedNewFn>("_ZnamSt11align_val_t");
    gDelete = next<DeleteFn>("_ZdlPv");
    gDeleteArray = next<DeleteFn>("_ZdaPv");
    gAlignedDelete = next<AlignedDeleteFn>("_ZdlPvSt11align_val_t");
    gAlignedDeleteArray = next<AlignedDeleteFn>("_ZdaPvSt11align_val_t");
    gResolved.store(true);
}

// --- The counts ---

std::atomic<pthread_t> gAudioThread{};
std::atomic<bool> gHaveAudioThread{false};
std::atomic<long> gBlocks{0};
std::atomic<long> gCountedBlocks{0};
std::atomic<unsigned> gFrames{0};
std::atomic<bool> gArmed{false};
std::atomic<bool> gInBlock{false};
long gWarmup = 200;
// Blocks after this one are counted.
std::atomic<long> gArmAfter{LONG_MAX};
char gArmPath[4096];
std::atomic<long> gInside[KINDS];
// Between two blocks: the calls since the last block's end count once the next block starts (those after
// the device's last block, as its thread ends, are no part of its loop).
std::atomic<long> gOutside[KINDS];
std::atomic<long> gOutsidePending[KINDS];
// Inside the tasks of a chunk's parallel work that other threads than the device's run.
std::atomic<long> gWorker[KINDS];
// Counted blocks in which the device thread or a worker made a counted call (not an exempt one), and the
// last such block.
std::atomic<long> gFaultyBlocks{0};
std::atomic<long> gLastFaultyBlock{0};

// The tasks, counted once armed: those the device thread ran itself and those of the other threads, and
// how many other threads ran one.
std::atomic<long> gDeviceTasks{0};
std::atomic<long> gWorkerTasks{0};
std::atomic<int> gWorkerCount{0};
// Tasks running on this thread (a task may run a nested one). Initial-exec: the preloaded library's
// thread-local storage is static, and reading it never allocates.
__attribute__((tls_model("initial-exec"))) thread_local int tTaskDepth = 0;
__attribute__((tls_model("initial-exec"))) thread_local bool tListed = false;

constexpr int MAX_FRAMES = 48;
void* gStack[MAX_FRAMES];
std::atomic<int> gStackDepth{0};
std::atomic<int> gStackKind{-1};
std::atomic<bool> gStackTaken{false};
std::atomic<bool> gStackOnWorker{false};
std::atomic<long> gStackBlock{0};
char gStackThread[16];

// Functions of the engine program whose mutex locks are counted apart (QUENDA_PROBE_EXEMPT_LOCKS, mangled
// names separated by commas): their address ranges, found in the program's symbol table.
constexpr int MAX_EXEMPT = 8;
uintptr_t gExemptStart[MAX_EXEMPT];
uintptr_t gExemptEnd[MAX_EXEMPT];
int gExemptCount = 0;

int programBase(dl_phdr_info* info, size_t, void* out) {
    *static_cast<uintptr_t*>(out) = info->dlpi_addr; // the first object is the program
    return 1;
}

void findExemptFunctions(char const* names) {
    int const fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    void* const mapped = mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED)
        return;
    uintptr_t base = 0;
    dl_iterate_phdr(programBase, &base);
    auto const* bytes = static_cast<unsigned char const*>(mapped);
    auto const* header = reinterpret_cast<Elf64_Ehdr const*>(bytes);
    auto const* sections = reinterpret_cast<Elf64_Shdr const*>(bytes + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_SYMTAB)
            continue;
        auto const* symbols = reinterpret_cast<Elf64_Sym const*>(bytes + sections[i].sh_offset);
        char const* strings = reinterpret_cast<char const*>(bytes + sections[sections[i].sh_link].sh_offset);
        size_t const count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t k = 0; k < count && gExemptCount < MAX_EXEMPT; ++k) {
            char const* name = strings + symbols[k].st_name;
            size_t const length = strlen(name);
            for (char const* at = names; *at != '\0';) {
                char const* end = strchr(at, ',');
                size_t const wanted = end != nullptr ? size_t(end - at) : strlen(at);
                if (wanted == length && length > 0 && strncmp(at, name, length) == 0) {
                    gExemptStart[gExemptCount] = base + symbols[k].st_value;
                    gExemptEnd[gExemptCount] = base + symbols[k].st_value + symbols[k].st_size;
                    ++gExemptCount;
                }
                at += wanted + (end != nullptr ? 1 : 0);
            }
        }
    }
    munmap(mapped, size_t(status.st_size));
}

// Whether one of the callers nearest the lock is an exempt function (an unoptimised build keeps the
// standard library's inline layers of a lock as frames of their own).
bool isExemptLock() {
    if (gExemptCount == 0)
        return false;
    void* frames[16];
    int const depth = backtrace(frames, 16);
    for (int f = 0; f < depth; ++f) {
        auto const address = reinterpret_cast<uintptr_t>(frames[f]);
        for (int e = 0; e < gExemptCount; ++e)
            if (address > gExemptStart[e] && address <= gExemptEnd[e])
                return true;
    }
    return false;
}

bool onAudioThread() {
    return gHaveAudioThread.load(std::memory_order_acquire) &&
           pthread_equal(gAudioThread.load(std::memory_order_relaxed), pthread_self());
}

void note(Kind kind) {
    if (!gArmed.load(std::memory_order_relaxed))
        return;
    bool const device = onAudioThread();
    if (!device && tTaskDepth == 0)
        return;
    bool const inside = !device || gInBlock.load(std::memory_order_relaxed);
    if (kind == MUTEX && isExemptLock())
        kind = EXEMPT_MUTEX;
    else if (kind == CONDWAIT && isExemptLock())
        kind = POOL_WAIT;
    (device ? (inside ? gInside : gOutsidePending) : gWorker)[kind].fetch_add(1, std::memory_order_relaxed);
    if (!inside || isExempt(kind))
        return;
    long const block = gBlocks.load(std::memory_order_relaxed);
    if (gLastFaultyBlock.exchange(block, std::memory_order_relaxed) != block)
        gFaultyBlocks.fetch_add(1, std::memory_order_relaxed);
    // backtrace() allocates nothing once its unwinder is loaded (the probe's constructor loads it).
    if (!gStackTaken.exchange(true)) {
        gStackKind.store(kind);
        gStackOnWorker.store(!device);
        gStackBlock.store(block);
        pthread_getname_np(pthread_self(), gStackThread, sizeof gStackThread);
        gStackDepth.store(backtrace(gStack, MAX_FRAMES));
    }
}

// --- The report ---

char gReportPath[4096];
char gReportTemporary[4096 + 8];

void writeReport() {
    if (gReportPath[0] == '\0')
        return;
    char text[16384];
    int length = snprintf(text, sizeof text,
                          "blocks %ld\ncounted %ld\nframes %u\nfaulty-blocks %ld\ndevice-tasks %ld\nworker-tasks "
                          "%ld\nworkers %d\n",
                          gBlocks.load(), gCountedBlocks.load(), gFrames.load(), gFaultyBlocks.load(),
                          gDeviceTasks.load(), gWorkerTasks.load(), gWorkerCount.load());
    for (int k = 0; k < KINDS; ++k)
        length += snprintf(text + length, sizeof text - size_t(length),
                           "inside.%s %ld\noutside.%s %ld\nworker.%s %ld\n", KIND_NAMES[k], gInside[k].load(),
                           KIND_NAMES[k], gOutside[k].load(), KIND_NAMES[k], gWorker[k].load());
    int const depth = gStackDepth.load();
    int const fd = open(gReportTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!write(fd, text, size_t(length));
    if (depth > 0) {
        int const kind = gStackKind.load();
        length = snprintf(text, sizeof text, "first %s on the %s thread \"%s\" in block %ld\n",
                          kind >= 0 ? KIND_NAMES[kind] : "?", gStackOnWorker.load() ? "worker" : "device", gStackThread,
                          gStackBlock.load());
        (void)!write(fd, text, size_t(length));
        backtrace_symbols_fd(gStack, depth, fd);
    }
    close(fd);
    rename(gReportTemporary, gReportPath);
}

std::atomic<bool> gStopReporter{false};
pthread_t gReporter;
bool gReporterStarted = false;
pid_t gReporterProcess = 0; // a forked child has no reporter of its own to wait for

void* report(void*) {
    while (!gStopReporter.load()) {
        if (gArmPath[0] != '\0' && gArmAfter.load() == LONG_MAX && access(gArmPath, F_OK) == 0)
            gArmAfter.store(gBlocks.load() + gWarmup);
        writeReport();
        timespec pause{0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return nullptr;
}

__attribute__((constructor)) void start() {
    resolve();
    // Loads the unwinder now, so that taking a stack on the audio thread later allocates nothing.
    void* warm[4];
    backtrace(warm, 4);
    if (char const* warmup = getenv("QUENDA_PROBE_WARMUP"))
        gWarmup = atol(warmup);
    if (char const* names = getenv("QUENDA_PROBE_EXEMPT_LOCKS"))
        findExemptFunctions(names);
    if (char const* path = getenv("QUENDA_PROBE_ARM"))
        snprintf(gArmPath, sizeof gArmPath, "%s", path);
    else
        gArmAfter.store(gWarmup);
    if (char const* path = getenv("QUENDA_PROBE_REPORT")) {
        snprintf(gReportPath, sizeof gReportPath, "%s", path);
        snprintf(gReportTemporary, sizeof gReportTemporary, "%s.part", path);
        gReporterStarted = pthread_create(&gReporter, nullptr, report, nullptr) == 0;
        gReporterProcess = getpid();
    }
}

__attribute__((destructor)) void finish() {
    // The reporter writes the same temporary file: it ends first, or the two writes would mix (a
    // truncation under the other's write leaves a hole of zeros in the stack).
    gStopReporter.store(true);
    if (gReporterStarted && getpid() == gReporterProcess)
        pthread_join(gReporter, nullptr);
    writeReport();
}

} // namespace

extern "C" {

// Device thread: phase 0 at the start of a block of `frames` frames, 1 at its end.
__attribute__((visibility("default"))) void quenda_realtime_probe_block(int phase, unsigned frames) {
    if (phase != 0) {
        gInBlock.store(false, std::memory_order_relaxed);
        return;
    }
    if (!gHaveAudioThread.load(std::memory_order_relaxed)) {
        gAudioThread.store(pthread_self(), std::memory_order_relaxed);
        gHaveAudioThread.store(true, std::memory_order_release);
    }
    for (int k = 0; k < KINDS; ++k) {
        if (long const pending = gOutsidePending[k].exchange(0, std::memory_order_relaxed))
            gOutside[k].fetch_add(pending, std::memory_order_relaxed);
    }
    long const block = gBlocks.fetch_add(1, std::memory_order_relaxed) + 1;
    gFrames.store(frames, std::memory_order_relaxed);
    if (block > gArmAfter.load(std::memory_order_relaxed)) {
        gArmed.store(true, std::memory_order_relaxed);
        gCountedBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    gInBlock.store(true, std::memory_order_relaxed);
}

// Any thread: phase 0 as it starts a task of a chunk's parallel work, 1 as it ends it.
__attribute__((visibility("default"))) void quenda_realtime_probe_task(int phase) {
    if (phase != 0) {
        --tTaskDepth;
        return;
    }
    if (tTaskDepth++ > 0 || !gArmed.load(std::memory_order_relaxed))
        return;
    if (onAudioThread()) {
        gDeviceTasks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    gWorkerTasks.fetch_add(1, std::memory_order_relaxed);
    if (!tListed) {
        tListed = true;
        gWorkerCount.fetch_add(1, std::memory_order_relaxed);
    }
}

void* malloc(size_t size) {
    if (gMalloc == nullptr) {
        resolve();
        if (gMalloc == nullptr)
            return bootstrapAllocate(size);
    }
    note(MALLOC);
    return gMalloc(size);
}

void* calloc(size_t count, size_t size) {
    if (gCalloc == nullptr) {
        resolve();
        // dlsym's own calloc while the probe resolves: zeroed static memory.
        if (gCalloc == nullptr) {
            if (size != 0 && count > SIZE_MAX / size)
                return nullptr;
            return bootstrapAllocate(count * size);
        }
    }
    note(CALLOC);
    return gCalloc(count, size);
}

void* realloc(void* block, size_t size) {
    if (gRealloc == nullptr)
        resolve();
    if (isBootstrap(block)) {
        void* moved = malloc(size);
        if (moved != nullptr)
            std::memcpy(moved, block,
                        std::min<size_t>(size, gBootstrap + sizeof gBootstrap - static_cast<unsigned char*>(block)));
        return moved;
    }
    note(REALLOC);
    return gRealloc(block, size);
}

void free(void* block) {
    if (block == nullptr || isBootstrap(block))
        return;
    if (gFree == nullptr)
        resolve();
    note(FREE);
    gFree(block);
}

void* memalign(size_t alignment, size_t size) {
    if (gMemalign == nullptr)
        resolve();
    note(ALIGNED);
    return gMemalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    if (gAlignedAlloc == nullptr)
        resolve();
    note(ALIGNED);
    return gAlignedAlloc(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (gPosixMemalign == nullptr)
        resolve();
    note(ALIGNED);
    return gPosixMemalign(out, alignment, size);
}

void* valloc(size_t size) {
    if (gValloc == nullptr)
        resolve();
    note(ALIGNED);
    return gValloc(size);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (gMutexLock == nullptr)
        resolve();
    note(MUTEX);
    return gMutexLock(mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex) {
    if (gMutexTrylock == nullptr)
        resolve();
    note(MUTEX);
    return gMutexTrylock(mutex);
}

int pthread_mutex_timedlock(pthread_mutex_t* mutex, timespec const* until) {
    if (gMutexTimedlock == nullptr)
        resolve();
    note(MUTEX);
    return gMutexTimedlock(mutex, until);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    if (gCondWait == nullptr)
        resolve();
    note(CONDWAIT);
    return gCondWait(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, timespec const* until) {
    if (gCondTimedWait == nullptr)
        resolve();
    note(CONDWAIT);
    return gCondTimedWait(condition, mutex, until);
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, timespec const* until) {
    if (gCondClockWait == nullptr)
        resolve();
    note(CONDWAIT);
    return gCondClockWait(condition, mutex, clock, until);
}

} // extern "C"

// Operator new and delete: under the sanitizers they do not reach malloc, so they are counted here.
void* operator new(size_t size) {
    if (gNew == nullptr)
        resolve();
    note(NEW);
    return gNew(size);
}
void* operator new[](size_t size) {
    if (!gResolved.load())
        resolve();
    note(NEW);
    return gNewArray(size);
}
void* operator new(size_t size, std::align_val_t alignment) {
    if (!gResolved.load())
        resolve();
    note(NEW);
    return gAlignedNew(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment) {
    if (!gResolved.load())
        resolve();
    note(NEW);
    return gAlignedNewArray(size, alignment);
}
void operator delete(void* block) noexcept {
    if (block == nullptr)
        return;
    note(DELETE);
    gDelete(block);
}
void operator delete[](void* block) noexcept {
    if (block == nullptr)
        return;
    note(DELETE);
    gDeleteArray(block);
}
void operator delete(void* block, size_t) noexcept {
    operator delete(block);
}
void operator delete[](void* block, size_t) noexcept {
    operator delete[](block);
}
void operator delete(void* block, std::align_val_t alignment) noexcept {
    if (block == nullptr)
        return;
    note(DELETE);
    gAlignedDelete(block, alignment);
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
    if (block == nullptr)
        return;
    note(DELETE);
    gAlignedDeleteArray(block, alignment);
}
void operator delete(void* block, size_t, std::align_val_t alignment) noexcept {
    operator delete(block, alignment);
}
void operator delete[](void* block, size_t, std::align_val_t alignment) noexcept {
    operator delete[](block, alignment);
}
