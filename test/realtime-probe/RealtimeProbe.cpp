// The real-time probe: a shared library preloaded into the engine program (LD_PRELOAD) that counts, on every thread
// that runs a chunk's audio work, every call of malloc, calloc, realloc, free, the aligned allocations, operator new
// (its nothrow forms too) and delete, mmap, mremap and munmap (a thread's own mappings; those the allocator makes
// inside a call already counted are not counted again, nor the probe's own), pthread mutex locks (timed and clock ones
// too), read-write locks (counted as mutex locks), condition-variable waits and semaphore waits, and file calls
// ("file"): a read or write of a regular file or a block device (read, write and their positioned, vector and checked
// forms), an open (but of a FIFO, a socket or a character device; a failed one too) and a sync (fsync, fdatasync), each
// of which may wait for the disk (the probe's own report and symbols are read and written past these hooks); under a
// sanitizer, also every other allocation and free of the sanitizer's allocator (strdup and the like, which its runtime
// intercepts itself), through the allocator's hooks, as malloc and free. The engine tells it of each device block
// through the hook quenda_realtime_probe_block (looked up by name, Engine::process); the thread that calls it is the
// device's audio thread, whichever thread that is (a restarted device or a JACK client activated again plays on a new
// one), and the threads that played counted blocks are counted ("device-threads"). It tells it of each task of a
// chunk's parallel work (a child component of a node with children, a section of a modular device's voices) through the
// hook quenda_realtime_probe_task (RealtimeTaskScope), on the thread that runs it: the pool's workers are counted while
// they run such a task, apart from the device thread ("worker.*"), and the workers that ran one and how many they ran
// are counted too. The counts start QUENDA_PROBE_WARMUP blocks (200) after the file QUENDA_PROBE_ARM appears (the test
// makes it once the document plays), or after the first blocks when no such file is named; the device thread's calls
// inside a block and those made between two of its blocks (by the device's own loop) are counted apart. The first call
// counted inside a block or a worker's task keeps its stack, with its thread and block.
//
// Three waits are the audio work's own and are counted apart, each with the times the thread really slept in
// it (its voluntary context switches over the call), each recognised by the chain of its nearest callers named
// in a variable of its own, nearest first: the device thread's wait for the last tasks of a pass, a lock or
// condition-variable wait (QUENDA_PROBE_POOL_WAIT: "exempt-mutex", "pool-wait", "pool-sleep"); a modular
// device's wait for the voices of a section, a semaphore wait (QUENDA_PROBE_VOICE_WAIT: "voice-wait",
// "voice-sleep"); the wait for a host process's answer, a read (QUENDA_PROBE_REMOTE_WAIT: "remote-wait",
// "remote-sleep"), with the write of the command it answers (QUENDA_PROBE_REMOTE_SEND; no other read or write
// of a pipe is counted). The callers are the call's nearest frames that are neither the probe's, nor the C and C++
// runtime libraries' (the C library, the C++ library, its support libraries and the sanitizers' runtimes), nor one of
// the C++ library's functions compiled into the program (std::, __gnu_cxx::, the gthread layer): the lock of a task
// that the device thread runs while it waits for the pass, however few frames below the pool's functions, and a
// wait on another pool are counted as faults. Every sleep shows in the thread's voluntary context switches,
// counted inside the counted blocks on the device thread and inside the tasks on the other threads
// ("inside.switches", "worker.switches"), with those of the probe's own stack walks ("probe-switches") and the
// page faults' apart ("major-faults", which waited for the disk, and "fault-switches", the switches beyond the
// waits' in a block or task with faults served from memory, "minor-faults", with the most in one block on the device
// thread and in one task on the others, "most-fault-switches"): a sleep the probe hooks no call of (nanosleep, a futex,
// a blocking read) is a switch that no wait above accounts for.
//
// The tasks of a time-stretch engine (segment, block and stop tasks on the "Audio Task" pool) tell it of
// themselves through the hook quenda_realtime_probe_stretch (StretchTaskScope): the threads other than the
// device's are counted while they run one, apart from the chunk's parallel work ("stretch.*"), with the tasks
// and the threads that ran them. An allocation or a free in such a task with one of the functions named in
// QUENDA_PROBE_STRETCH_ALLOW anywhere on its stack (the engine's making and destroying of its stretch worker
// object) is counted as "stretch-allowed.<kind>", not as a fault; every other counted call is one.
//
// A program that serves the engine's audio from another process (the plug-in host program) has no block
// hook: with QUENDA_PROBE_FOLLOW the probe counts its tasks from the moment that file appears (the test makes
// it once the engine's probe counts). With QUENDA_PROBE_PLUGINS_APART, a counted call whose caller (as
// above) lies outside the program, in a library other than the runtimes (a plug-in's, which the host loads
// later) or in code of no library, is counted as "plugin.<kind>", apart from the program's own; without it,
// such a call counts as the program's.
//
// A thread of the probe writes the figures to the file QUENDA_PROBE_REPORT every 50 ms and at exit, as
// "key value" lines, the stack last. The probe is built without sanitizers and forwards every call to the
// next definition (the sanitizer's allocator under ASan or TSan, else glibc's).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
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
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace {

enum Kind {
    MALLOC,
    CALLOC,
    REALLOC,
    FREE,
    ALIGNED,
    NEW,
    DELETE,
    // Memory mapped, remapped or unmapped by the thread's own call (not the allocator's, under a counted call).
    MMAP,
    MREMAP,
    MUNMAP,
    MUTEX,
    CONDWAIT,
    SEMWAIT,
    // A read or write of a regular file or a block device, an open (but of a FIFO, a socket or a character
    // device) or a sync.
    FILE_CALL,
    EXEMPT_MUTEX,
    POOL_WAIT,
    VOICE_WAIT,
    // A read or write of anything but a file counts only as this: the wait for a host process's answer, or the
    // command it answers.
    REMOTE_WAIT,
    KINDS
};
char const* const KIND_NAMES[KINDS] = {"malloc",  "calloc", "realloc",      "free",      "aligned",    "new",
                                       "delete",  "mmap",   "mremap",       "munmap",    "mutex",      "condwait",
                                       "semwait", "file",   "exempt-mutex", "pool-wait", "voice-wait", "remote-wait"};

bool isExempt(Kind kind) {
    return kind == EXEMPT_MUTEX || kind == POOL_WAIT || kind == VOICE_WAIT || kind == REMOTE_WAIT;
}

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
using MemalignFn = void* (*)(size_t, size_t);
using PosixMemalignFn = int (*)(void**, size_t, size_t);
using MutexFn = int (*)(pthread_mutex_t*);
using TimedMutexFn = int (*)(pthread_mutex_t*, timespec const*);
using ClockMutexFn = int (*)(pthread_mutex_t*, clockid_t, timespec const*);
using RwlockFn = int (*)(pthread_rwlock_t*);
using TimedRwlockFn = int (*)(pthread_rwlock_t*, timespec const*);
using ClockRwlockFn = int (*)(pthread_rwlock_t*, clockid_t, timespec const*);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, void const*, size_t);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using PwriteFn = ssize_t (*)(int, void const*, size_t, off_t);
using VectorFn = ssize_t (*)(int, iovec const*, int);
using VectorAtFn = ssize_t (*)(int, iovec const*, int, off_t);
using ReadCheckFn = ssize_t (*)(int, void*, size_t, size_t);
using PreadCheckFn = ssize_t (*)(int, void*, size_t, off_t, size_t);
using OpenFn = int (*)(char const*, int, ...);
using OpenAtFn = int (*)(int, char const*, int, ...);
using OpenCheckFn = int (*)(char const*, int);
using OpenAtCheckFn = int (*)(int, char const*, int);
using CreatFn = int (*)(char const*, mode_t);
using SyncFn = int (*)(int);
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, timespec const*);
using CondClockWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, timespec const*);
using SemWaitFn = int (*)(sem_t*);
using SemTimedWaitFn = int (*)(sem_t*, timespec const*);
using SemClockWaitFn = int (*)(sem_t*, clockid_t, timespec const*);
using NewFn = void* (*)(size_t);
using AlignedNewFn = void* (*)(size_t, std::align_val_t);
using NothrowNewFn = void* (*)(size_t, std::nothrow_t const&);
using NothrowAlignedNewFn = void* (*)(size_t, std::align_val_t, std::nothrow_t const&);
using DeleteFn = void (*)(void*);
using AlignedDeleteFn = void (*)(void*, std::align_val_t);
using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);
using MremapFn = void* (*)(void*, size_t, size_t, int, ...);
using MunmapFn = int (*)(void*, size_t);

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
ClockMutexFn gMutexClocklock;
RwlockFn gRwlockRdlock;
RwlockFn gRwlockWrlock;
RwlockFn gRwlockTryrdlock;
RwlockFn gRwlockTrywrlock;
TimedRwlockFn gRwlockTimedrdlock;
TimedRwlockFn gRwlockTimedwrlock;
ClockRwlockFn gRwlockClockrdlock;
ClockRwlockFn gRwlockClockwrlock;
ReadFn gRead;
WriteFn gWrite;
PreadFn gPread;
PreadFn gPread64;
PwriteFn gPwrite;
PwriteFn gPwrite64;
VectorFn gReadv;
VectorFn gWritev;
VectorAtFn gPreadv;
VectorAtFn gPreadv64;
VectorAtFn gPwritev;
VectorAtFn gPwritev64;
ReadCheckFn gReadCheck;
PreadCheckFn gPreadCheck;
PreadCheckFn gPread64Check;
OpenFn gOpen;
OpenFn gOpen64;
OpenAtFn gOpenat;
OpenAtFn gOpenat64;
OpenCheckFn gOpenCheck;
OpenCheckFn gOpen64Check;
OpenAtCheckFn gOpenatCheck;
OpenAtCheckFn gOpenat64Check;
CreatFn gCreat;
CreatFn gCreat64;
SyncFn gFsync;
SyncFn gFdatasync;
CondWaitFn gCondWait;
CondTimedWaitFn gCondTimedWait;
CondClockWaitFn gCondClockWait;
SemWaitFn gSemWait;
SemTimedWaitFn gSemTimedWait;
SemClockWaitFn gSemClockWait;
NewFn gNew;
NewFn gNewArray;
AlignedNewFn gAlignedNew;
AlignedNewFn gAlignedNewArray;
NothrowNewFn gNothrowNew;
NothrowNewFn gNothrowNewArray;
NothrowAlignedNewFn gNothrowAlignedNew;
NothrowAlignedNewFn gNothrowAlignedNewArray;
DeleteFn gDelete;
DeleteFn gDeleteArray;
AlignedDeleteFn gAlignedDelete;
AlignedDeleteFn gAlignedDeleteArray;
MmapFn gMmap;
MmapFn gMmap64;
MremapFn gMremap;
MunmapFn gMunmap;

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
    gMutexClocklock = next<ClockMutexFn>("pthread_mutex_clocklock");
    gRwlockRdlock = next<RwlockFn>("pthread_rwlock_rdlock");
    gRwlockWrlock = next<RwlockFn>("pthread_rwlock_wrlock");
    gRwlockTryrdlock = next<RwlockFn>("pthread_rwlock_tryrdlock");
    gRwlockTrywrlock = next<RwlockFn>("pthread_rwlock_trywrlock");
    gRwlockTimedrdlock = next<TimedRwlockFn>("pthread_rwlock_timedrdlock");
    gRwlockTimedwrlock = next<TimedRwlockFn>("pthread_rwlock_timedwrlock");
    gRwlockClockrdlock = next<ClockRwlockFn>("pthread_rwlock_clockrdlock");
    gRwlockClockwrlock = next<ClockRwlockFn>("pthread_rwlock_clockwrlock");
    gRead = next<ReadFn>("read");
    gWrite = next<WriteFn>("write");
    gPread = next<PreadFn>("pread");
    gPread64 = next<PreadFn>("pread64");
    gPwrite = next<PwriteFn>("pwrite");
    gPwrite64 = next<PwriteFn>("pwrite64");
    gReadv = next<VectorFn>("readv");
    gWritev = next<VectorFn>("writev");
    gPreadv = next<VectorAtFn>("preadv");
    gPreadv64 = next<VectorAtFn>("preadv64");
    gPwritev = next<VectorAtFn>("pwritev");
    gPwritev64 = next<VectorAtFn>("pwritev64");
    gReadCheck = next<ReadCheckFn>("__read_chk");
    gPreadCheck = next<PreadCheckFn>("__pread_chk");
    gPread64Check = next<PreadCheckFn>("__pread64_chk");
    gOpen = next<OpenFn>("open");
    gOpen64 = next<OpenFn>("open64");
    gOpenat = next<OpenAtFn>("openat");
    gOpenat64 = next<OpenAtFn>("openat64");
    gOpenCheck = next<OpenCheckFn>("__open_2");
    gOpen64Check = next<OpenCheckFn>("__open64_2");
    gOpenatCheck = next<OpenAtCheckFn>("__openat_2");
    gOpenat64Check = next<OpenAtCheckFn>("__openat64_2");
    gCreat = next<CreatFn>("creat");
    gCreat64 = next<CreatFn>("creat64");
    gFsync = next<SyncFn>("fsync");
    gFdatasync = next<SyncFn>("fdatasync");
    gCondWait = next<CondWaitFn>("pthread_cond_wait");
    gCondTimedWait = next<CondTimedWaitFn>("pthread_cond_timedwait");
    gCondClockWait = next<CondClockWaitFn>("pthread_cond_clockwait");
    gSemWait = next<SemWaitFn>("sem_wait");
    gSemTimedWait = next<SemTimedWaitFn>("sem_timedwait");
    gSemClockWait = next<SemClockWaitFn>("sem_clockwait");
    gNew = next<NewFn>("_Znwm");
    gNewArray = next<NewFn>("_Znam");
    gAlignedNew = next<AlignedNewFn>("_ZnwmSt11align_val_t");
    gAlignedNewArray = next<AlignedNewFn>("_ZnamSt11align_val_t");
    gNothrowNew = next<NothrowNewFn>("_ZnwmRKSt9nothrow_t");
    gNothrowNewArray = next<NothrowNewFn>("_ZnamRKSt9nothrow_t");
    gNothrowAlignedNew = next<NothrowAlignedNewFn>("_ZnwmSt11align_val_tRKSt9nothrow_t");
    gNothrowAlignedNewArray = next<NothrowAlignedNewFn>("_ZnamSt11align_val_tRKSt9nothrow_t");
    gDelete = next<DeleteFn>("_ZdlPv");
    gDeleteArray = next<DeleteFn>("_ZdaPv");
    gAlignedDelete = next<AlignedDeleteFn>("_ZdlPvSt11align_val_t");
    gAlignedDeleteArray = next<AlignedDeleteFn>("_ZdaPvSt11align_val_t");
    gMmap = next<MmapFn>("mmap");
    gMmap64 = next<MmapFn>("mmap64");
    gMremap = next<MremapFn>("mremap");
    gMunmap = next<MunmapFn>("munmap");
    gResolved.store(true);
}

// --- The counts ---

// The device thread is whichever thread last began a block; a thread is inside a block between its begin
// and its end (a restarted device, a JACK client activated again, plays on a new thread).
std::atomic<pthread_t> gAudioThread{};
std::atomic<bool> gHaveAudioThread{false};
std::atomic<long> gBlocks{0};
std::atomic<long> gCountedBlocks{0};
std::atomic<unsigned> gFrames{0};
std::atomic<bool> gArmed{false};
long gWarmup = 200;
// Blocks after this one are counted.
std::atomic<long> gArmAfter{LONG_MAX};
char gArmPath[4096];
char gFollowPath[4096];
std::atomic<long> gInside[KINDS];
// Between two blocks: the calls since the last block's end count once the next block starts on the same
// thread (those after a thread's last block, as it ends or hands the device to another, are no part of its
// loop).
std::atomic<long> gOutside[KINDS];
std::atomic<long> gOutsidePending[KINDS];
// Inside the tasks of a chunk's parallel work that other threads than the device's run.
std::atomic<long> gWorker[KINDS];
// Inside a time-stretch engine's tasks on the other threads than the device's: the faults, and the allocations
// and frees made under a function of QUENDA_PROBE_STRETCH_ALLOW.
std::atomic<long> gStretch[KINDS];
std::atomic<long> gStretchAllowed[KINDS];
// Inside a plug-in's own code, on a counted thread (QUENDA_PROBE_PLUGINS_APART).
std::atomic<long> gPlugin[KINDS];
bool gPluginsApart = false;
// The times the thread really slept (its voluntary context switches over the call) in the audio work's own waits,
// on the device thread inside a block and on the other threads inside a task: the pool's (its lock included), a
// voice section's and a host process's answer.
enum Sleep { POOL_SLEEP, VOICE_SLEEP, REMOTE_SLEEP, SLEEPS };
char const* const SLEEP_NAMES[SLEEPS] = {"pool-sleep", "voice-sleep", "remote-sleep"};
std::atomic<long> gInsideSleeps[SLEEPS];
std::atomic<long> gWorkerSleeps[SLEEPS];
// The voluntary context switches of the device thread inside counted blocks and of the other threads inside a
// task, every sleep of theirs: those of the waits above, those of the probe's own stack walks, which take the
// loader's lock ("probe-switches"), and those of page faults, apart: the faults that waited for the disk
// ("major-faults", the kernel's count), and the switches beyond the waits' in a block or task that had faults
// served from memory ("minor-faults"), of which one that finds the memory in reclaim or the process's memory map
// held by another thread waits ("fault-switches"), with the most of those in one block or task
// ("most-fault-switches": a run's few spread over its blocks cost little, the same few in one block a drop-out).
struct UsageCounts {
    std::atomic<long> switches{0};
    std::atomic<long> probeSwitches{0};
    std::atomic<long> majorFaults{0};
    std::atomic<long> minorFaults{0};
    std::atomic<long> faultSwitches{0};
    std::atomic<long> mostFaultSwitches{0};
};
UsageCounts gInsideUsage;
UsageCounts gWorkerUsage;
// The threads that played counted blocks.
std::atomic<int> gDeviceThreads{0};
// Counted blocks in which the device thread or a worker made a counted call (not an exempt one), and the
// last such block.
std::atomic<long> gFaultyBlocks{0};
std::atomic<long> gLastFaultyBlock{0};

// The tasks, counted once armed: those the device thread ran itself and those of the other threads, and
// how many other threads ran one.
std::atomic<long> gDeviceTasks{0};
std::atomic<long> gWorkerTasks{0};
std::atomic<int> gWorkerCount{0};
// Initial-exec: the preloaded library's thread-local storage is static, and reading it never allocates.
#define PROBE_THREAD_LOCAL __attribute__((tls_model("initial-exec"))) thread_local
// A thread's voluntary context switches, page faults and the sleeps counted in the audio work's own waits and the
// probe's walks, so far.
struct Usage {
    long switches;
    long majorFaults;
    long minorFaults;
    long accounted;
};
PROBE_THREAD_LOCAL long tAccounted = 0;
// Tasks running on this thread (a task may run a nested one), and whether the outermost one is counted.
PROBE_THREAD_LOCAL int tTaskDepth = 0;
PROBE_THREAD_LOCAL bool tTaskCounted = false;
PROBE_THREAD_LOCAL Usage tTaskStart{};
PROBE_THREAD_LOCAL bool tListed = false;
// Inside a block on this thread, whether it is counted, and whether this thread played a counted one.
PROBE_THREAD_LOCAL bool tInBlock = false;
PROBE_THREAD_LOCAL bool tBlockCounted = false;
PROBE_THREAD_LOCAL Usage tBlockStart{};
PROBE_THREAD_LOCAL bool tPlayedCounted = false;
// Inside one of the probe's allocator functions: the sanitizer's hooks then see a call already counted.
PROBE_THREAD_LOCAL int tInAllocator = 0;
// The time-stretch engines' tasks, counted once armed, on the other threads than the device's, and how many
// threads ran one; the stretch tasks running on this thread.
std::atomic<long> gStretchTasks{0};
std::atomic<int> gStretchThreadCount{0};
PROBE_THREAD_LOCAL int tStretchDepth = 0;
PROBE_THREAD_LOCAL bool tStretchListed = false;

constexpr int MAX_FRAMES = 48;
void* gStack[MAX_FRAMES];
std::atomic<int> gStackDepth{0};
std::atomic<int> gStackKind{-1};
std::atomic<bool> gStackTaken{false};
std::atomic<bool> gStackOnWorker{false};
std::atomic<bool> gStackInStretch{false};
std::atomic<long> gStackBlock{0};
char gStackThread[16];

// Copies by the probe's own loads and stores: a sanitizer's runtime, which sees the probe's calls of the C library
// but not its own code (nor the atomics that order the stack's writer and its reader), sees neither side.
void copyQuietly(void* to, void const* from, size_t count) {
    auto* out = static_cast<unsigned char volatile*>(to);
    auto const* in = static_cast<unsigned char const volatile*>(from);
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i];
}

// --- Who called ---

// The objects loaded at the start whose frames are skipped on the way to a call's caller: the probe itself
// and the C and C++ runtimes (found by name), and the program, whose functions are looked up below.
enum ObjectKind { PROGRAM, RUNTIME };
struct ObjectRange {
    uintptr_t start;
    uintptr_t end;
    ObjectKind kind;
};
constexpr int MAX_RANGES = 128;
ObjectRange gRanges[MAX_RANGES];
int gRangeCount = 0;

char const* const RUNTIME_LIBRARIES[] = {"libc.so",     "libstdc++.so",  "libgcc_s.so", "libm.so",
                                         "ld-linux",    "linux-vdso",    "libasan.so",  "libtsan.so",
                                         "libubsan.so", "libpthread.so", "libdl.so",    "libatomic.so"};

bool isRuntimeLibrary(char const* path) {
    char const* slash = strrchr(path, '/');
    char const* name = slash != nullptr ? slash + 1 : path;
    for (char const* library : RUNTIME_LIBRARIES)
        if (strncmp(name, library, strlen(library)) == 0)
            return true;
    return false;
}

int listObject(dl_phdr_info* info, size_t, void* first) {
    bool& isFirst = *static_cast<bool*>(first);
    bool const program = isFirst;
    isFirst = false;
    auto const self = reinterpret_cast<uintptr_t>(&listObject);
    bool containsProbe = false;
    for (int h = 0; h < info->dlpi_phnum; ++h) {
        Elf64_Phdr const& header = info->dlpi_phdr[h];
        uintptr_t const start = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && self >= start && self < start + header.p_memsz)
            containsProbe = true;
    }
    if (!program && !containsProbe && !isRuntimeLibrary(info->dlpi_name))
        return 0;
    for (int h = 0; h < info->dlpi_phnum && gRangeCount < MAX_RANGES; ++h) {
        Elf64_Phdr const& header = info->dlpi_phdr[h];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0)
            continue;
        uintptr_t const start = info->dlpi_addr + header.p_vaddr;
        gRanges[gRangeCount++] = ObjectRange{start, start + header.p_memsz, program ? PROGRAM : RUNTIME};
    }
    return 0;
}

// The audio work's own waits, each recognised by the chain of its nearest callers (nearest first), named in
// a variable of its own: which calls each excuses, and what it counts them as.
enum Rule { POOL_RULE, VOICE_RULE, REMOTE_RULE, REMOTE_SEND_RULE, RULES };
struct WaitRule {
    char const* variable;
    Kind lock; // what a mutex lock excused by the rule counts as, or KINDS
    Kind wait; // what a condition, semaphore or read wait excused by it counts as
    Kind call; // the kind of wait it excuses (a condition wait for the pool's, which also takes its lock)
    Sleep sleep;
};
WaitRule const WAIT_RULES[RULES] = {
    {"QUENDA_PROBE_POOL_WAIT", EXEMPT_MUTEX, POOL_WAIT, CONDWAIT, POOL_SLEEP},
    {"QUENDA_PROBE_VOICE_WAIT", KINDS, VOICE_WAIT, SEMWAIT, VOICE_SLEEP},
    {"QUENDA_PROBE_REMOTE_WAIT", KINDS, REMOTE_WAIT, REMOTE_WAIT, REMOTE_SLEEP},
    // The command's write, which waits for the pipe while the host's read of the last one holds it.
    {"QUENDA_PROBE_REMOTE_SEND", KINDS, REMOTE_WAIT, REMOTE_WAIT, REMOTE_SLEEP},
};
constexpr int MAX_CHAIN = 4;
int gChainLength[RULES];

// The program's functions, sorted by address, with what the probe needs to know of each.
enum FunctionFlag : uint32_t { LIBRARY = 1, STRETCH_ALLOWED_FUNCTION = 2 };
struct Function {
    uintptr_t start;
    uintptr_t end;
    uint32_t flags;
    int8_t chainIndex[RULES]; // its place in each rule's chain, or -1
};
Function* gFunctions = nullptr;
size_t gFunctionCount = 0;
char const* gStretchAllowNames = ""; // QUENDA_PROBE_STRETCH_ALLOW

// Whether a mangled name is one of the C++ library's: std:: (St, or the abbreviations Sa, Sb, Ss, Si, So, Sd),
// __gnu_cxx:: or the gthread layer, also as a local entity of such a function.
bool isLibraryName(char const* name) {
    if (strncmp(name, "__gthread", 9) == 0)
        return true;
    if (strncmp(name, "_Z", 2) != 0)
        return false;
    char const* at = name + 2;
    while (*at == 'Z') // a local entity: the enclosing function's name follows
        ++at;
    if (*at == 'L')
        ++at;
    if (*at == 'N') {
        ++at;
        while (*at == 'K' || *at == 'V' || *at == 'r')
            ++at;
    }
    if (at[0] == 'S' && at[1] != '\0' && strchr("tabsiod", at[1]) != nullptr)
        return true;
    if (*at < '0' || *at > '9')
        return false;
    long const length = strtol(at, const_cast<char**>(&at), 10);
    return (length >= 9 && strncmp(at, "__gthread", 9) == 0) || (length == 9 && strncmp(at, "__gnu_cxx", 9) == 0);
}

// Whether `name` is one of the comma-separated `names`; its place among them.
int findName(char const* names, char const* name) {
    size_t const length = strlen(name);
    int index = 0;
    for (char const* at = names; *at != '\0'; ++index) {
        char const* end = strchr(at, ',');
        size_t const wanted = end != nullptr ? size_t(end - at) : strlen(at);
        if (wanted == length && length > 0 && strncmp(at, name, length) == 0)
            return index;
        at += wanted + (end != nullptr ? 1 : 0);
    }
    return -1;
}

int countNames(char const* names) {
    if (*names == '\0')
        return 0;
    int count = 1;
    for (char const* at = names; *at != '\0'; ++at)
        count += *at == ',';
    return count;
}

int programBase(dl_phdr_info* info, size_t, void* out) {
    *static_cast<uintptr_t*>(out) = info->dlpi_addr; // the first object is the program
    return 1;
}

// The probe's own mappings, made by the system calls themselves: never counted, whatever thread makes them.
void* mapQuietly(size_t length, int protection, int flags, int fd) {
    return reinterpret_cast<void*>(syscall(SYS_mmap, nullptr, length, protection, flags, fd, off_t(0)));
}

void unmapQuietly(void* address, size_t length) {
    syscall(SYS_munmap, address, length);
}

// The probe's own files (the program's symbols, its report), opened and written by the next definitions themselves,
// past the probe's hooks: never counted as file calls, whatever thread makes them (the program's end on its device
// thread writes the report). A sanitizer's runtime sees them as it sees every other descriptor: with the report's
// opens, writes and closes made by the system calls, which ThreadSanitizer's runtime does not see, its build's engine
// on a JACK server crashed in a worker's task at its start in each of 10 runs (in none of 5 through the runtime).
int openOwn(char const* path, int flags, mode_t mode = 0) {
    return gOpen(path, flags, mode);
}

void writeOwn(int fd, char const* text, size_t length) {
    (void)!gWrite(fd, text, length);
}

void readProgramFunctions() {
    char const* chains[RULES];
    for (int r = 0; r < RULES; ++r) {
        char const* names = getenv(WAIT_RULES[r].variable);
        chains[r] = names != nullptr ? names : "";
        gChainLength[r] = std::min(countNames(chains[r]), MAX_CHAIN);
    }
    int const fd = openOwn("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    void* const mapped = mapQuietly(size_t(status.st_size), PROT_READ, MAP_PRIVATE, fd);
    close(fd);
    if (mapped == MAP_FAILED)
        return;
    uintptr_t base = 0;
    dl_iterate_phdr(programBase, &base);
    auto const* bytes = static_cast<unsigned char const*>(mapped);
    auto const* header = reinterpret_cast<Elf64_Ehdr const*>(bytes);
    auto const* sections = reinterpret_cast<Elf64_Shdr const*>(bytes + header->e_shoff);
    for (int pass = 0; pass < 2; ++pass) {
        size_t count = 0;
        for (int i = 0; i < header->e_shnum; ++i) {
            if (sections[i].sh_type != SHT_SYMTAB)
                continue;
            auto const* symbols = reinterpret_cast<Elf64_Sym const*>(bytes + sections[i].sh_offset);
            char const* strings = reinterpret_cast<char const*>(bytes + sections[sections[i].sh_link].sh_offset);
            size_t const total = sections[i].sh_size / sizeof(Elf64_Sym);
            for (size_t k = 0; k < total; ++k) {
                if (ELF64_ST_TYPE(symbols[k].st_info) != STT_FUNC || symbols[k].st_size == 0 ||
                    symbols[k].st_shndx == SHN_UNDEF)
                    continue;
                if (pass == 1) {
                    char const* name = strings + symbols[k].st_name;
                    Function& function = gFunctions[count];
                    function.start = base + symbols[k].st_value;
                    function.end = function.start + symbols[k].st_size;
                    function.flags = (isLibraryName(name) ? LIBRARY : 0u) |
                                     (findName(gStretchAllowNames, name) >= 0 ? STRETCH_ALLOWED_FUNCTION : 0u);
                    for (int r = 0; r < RULES; ++r) {
                        int const chain = findName(chains[r], name);
                        function.chainIndex[r] = int8_t(chain < MAX_CHAIN ? chain : -1);
                    }
                }
                ++count;
            }
        }
        if (pass == 0) {
            void* const table = mapQuietly(std::max<size_t>(count, 1) * sizeof(Function), PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1);
            if (table == MAP_FAILED)
                break;
            gFunctions = static_cast<Function*>(table);
        } else {
            gFunctionCount = count;
        }
    }
    unmapQuietly(mapped, size_t(status.st_size));
    std::sort(gFunctions, gFunctions + gFunctionCount,
              [](Function const& a, Function const& b) { return a.start < b.start; });
}

Function const* findFunction(uintptr_t address) {
    Function const* const first = gFunctions;
    Function const* after = std::upper_bound(first, first + gFunctionCount, address,
                                             [](uintptr_t value, Function const& f) { return value < f.start; });
    // Symbols may nest (an alias, a cold part): the nearest start below that still covers the address.
    for (int tries = 0; after != first && tries < 4; ++tries) {
        --after;
        if (address < after->end)
            return after;
    }
    return nullptr;
}

ObjectRange const* findObject(uintptr_t address) {
    for (int r = 0; r < gRangeCount; ++r)
        if (address >= gRanges[r].start && address < gRanges[r].end)
            return &gRanges[r];
    return nullptr;
}

// What a call's caller is: the program's own code (or a program address outside its symbols), code outside the
// program and the runtimes (a plug-in's library), or else the audio work's own wait of that Rule.
enum Caller { OWN = -2, PLUGIN = -1 };

int findCaller(Kind kind) {
    constexpr int DEPTH = 48;
    void* frames[DEPTH];
    int const depth = backtrace(frames, DEPTH);
    Function const* own[MAX_CHAIN] = {};
    int owned = 0;
    for (int f = 0; f < depth && owned < MAX_CHAIN; ++f) {
        // A return address: the call is the instruction before it.
        uintptr_t const address = reinterpret_cast<uintptr_t>(frames[f]) - 1;
        ObjectRange const* object = findObject(address);
        if (object == nullptr) {
            if (owned == 0)
                return PLUGIN;
            break;
        }
        if (object->kind == RUNTIME)
            continue;
        Function const* function = findFunction(address);
        if (function == nullptr) {
            if (owned == 0)
                return OWN;
            break;
        }
        if ((function->flags & LIBRARY) != 0)
            continue;
        own[owned++] = function;
    }
    for (int r = 0; r < RULES; ++r) {
        WaitRule const& rule = WAIT_RULES[r];
        if ((kind != rule.call && !(kind == MUTEX && rule.lock != KINDS)) || gChainLength[r] == 0 ||
            owned < gChainLength[r])
            continue;
        bool matches = true;
        for (int c = 0; c < gChainLength[r]; ++c)
            matches = matches && own[c]->chainIndex[r] == c;
        if (matches)
            return r;
    }
    return OWN;
}

bool isAllocation(Kind kind) {
    return kind == MALLOC || kind == CALLOC || kind == REALLOC || kind == FREE || kind == ALIGNED || kind == NEW ||
           kind == DELETE || kind == MMAP || kind == MREMAP || kind == MUNMAP;
}

// Whether one of the functions of QUENDA_PROBE_STRETCH_ALLOW is on the calling thread's stack.
bool calledByAllowedStretchFunction() {
    constexpr int DEPTH = 64;
    void* frames[DEPTH];
    int const depth = backtrace(frames, DEPTH);
    for (int f = 0; f < depth; ++f) {
        uintptr_t const address = reinterpret_cast<uintptr_t>(frames[f]) - 1;
        ObjectRange const* object = findObject(address);
        if (object == nullptr || object->kind != PROGRAM)
            continue;
        Function const* function = findFunction(address);
        if (function != nullptr && (function->flags & STRETCH_ALLOWED_FUNCTION) != 0)
            return true;
    }
    return false;
}

bool onAudioThread() {
    return gHaveAudioThread.load(std::memory_order_acquire) &&
           pthread_equal(gAudioThread.load(std::memory_order_relaxed), pthread_self());
}

// Where the calling thread's calls are counted: not at all, on the device thread inside a block or between two,
// on another thread inside a task of a chunk's parallel work, or inside a time-stretch engine's task.
enum Place { NOWHERE, DEVICE_INSIDE, DEVICE_BETWEEN, WORKER, STRETCH };

Place place() {
    if (!gArmed.load(std::memory_order_relaxed))
        return NOWHERE;
    if (tInBlock)
        return DEVICE_INSIDE;
    if (onAudioThread())
        return DEVICE_BETWEEN;
    if (tTaskDepth > 0)
        return WORKER;
    return tStretchDepth > 0 ? STRETCH : NOWHERE;
}

std::atomic<long>* counters(Place at) {
    return at == DEVICE_INSIDE ? gInside : at == DEVICE_BETWEEN ? gOutsidePending : at == STRETCH ? gStretch : gWorker;
}

// Whether the thread's voluntary context switches are counted where it is (a counted block or task), and with
// them its sleeps.
bool switchesCounted(Place at) {
    return (at == DEVICE_INSIDE && tBlockCounted) || (at == WORKER && tTaskCounted);
}

Usage threadUsage() {
    rusage usage;
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return Usage{0, 0, 0, tAccounted};
    return Usage{usage.ru_nvcsw, usage.ru_majflt, usage.ru_minflt, tAccounted};
}

long voluntarySwitches() {
    return threadUsage().switches;
}

// Adds what the thread used since `start` to the counts of a block or task.
void addUsage(Usage const& start, UsageCounts& counts) {
    Usage const now = threadUsage();
    long const switches = now.switches - start.switches;
    long const majorFaults = now.majorFaults - start.majorFaults;
    long const minorFaults = now.minorFaults - start.minorFaults;
    counts.switches.fetch_add(switches, std::memory_order_relaxed);
    counts.majorFaults.fetch_add(majorFaults, std::memory_order_relaxed);
    counts.minorFaults.fetch_add(minorFaults, std::memory_order_relaxed);
    long const beyond = switches - majorFaults - (now.accounted - start.accounted);
    if (beyond <= 0 || minorFaults <= 0)
        return;
    long const faultSwitches = std::min(beyond, minorFaults);
    counts.faultSwitches.fetch_add(faultSwitches, std::memory_order_relaxed);
    // Raised by whichever worker ends the task with more; lock-free, and it gives up once another raised it as far.
    long most = counts.mostFaultSwitches.load(std::memory_order_relaxed);
    while (faultSwitches > most &&
           !counts.mostFaultSwitches.compare_exchange_weak(most, faultSwitches, std::memory_order_relaxed)) {
    }
}

// The probe's own stack walk at `at`: its sleeps (the unwinder takes the loader's lock) are counted apart.
template <typename Walk>
auto probeWalk(Place at, Walk walk) {
    bool const counted = switchesCounted(at);
    Usage const before = counted ? threadUsage() : Usage{};
    auto const result = walk();
    if (counted) {
        // A page fault of the walk is counted as one.
        Usage const after = threadUsage();
        if (long const slept = (after.switches - before.switches) - (after.majorFaults - before.majorFaults);
            slept > 0) {
            (at == DEVICE_INSIDE ? gInsideUsage : gWorkerUsage)
                .probeSwitches.fetch_add(slept, std::memory_order_relaxed);
            tAccounted += slept;
        }
    }
    return result;
}

// Counts a call of `kind` on a counted thread; answers what it was counted as (the kind of one of the audio
// work's own waits when it was one, or KINDS when it was not counted) and where.
Kind note(Kind kind, Place* where = nullptr) {
    Place const at = place();
    if (where != nullptr)
        *where = at;
    if (at == NOWHERE)
        return KINDS;
    int caller = OWN;
    if (kind == MUTEX || kind == CONDWAIT || kind == SEMWAIT || kind == REMOTE_WAIT || gPluginsApart)
        caller = probeWalk(at, [&] { return findCaller(kind); });
    if (caller >= 0)
        kind = kind == MUTEX ? WAIT_RULES[caller].lock : WAIT_RULES[caller].wait;
    else if (kind == REMOTE_WAIT)
        return KINDS; // any other read
    if (caller == PLUGIN && gPluginsApart) {
        gPlugin[kind].fetch_add(1, std::memory_order_relaxed);
        return kind;
    }
    if (at == STRETCH && isAllocation(kind) && calledByAllowedStretchFunction()) {
        gStretchAllowed[kind].fetch_add(1, std::memory_order_relaxed);
        return kind;
    }
    counters(at)[kind].fetch_add(1, std::memory_order_relaxed);
    if (at == DEVICE_BETWEEN || isExempt(kind))
        return kind;
    long const block = gBlocks.load(std::memory_order_relaxed);
    if (gLastFaultyBlock.exchange(block, std::memory_order_relaxed) != block)
        gFaultyBlocks.fetch_add(1, std::memory_order_relaxed);
    // backtrace() allocates nothing once its unwinder is loaded (the probe's constructor loads it).
    if (!gStackTaken.exchange(true)) {
        gStackKind.store(kind);
        gStackOnWorker.store(at == WORKER || at == STRETCH);
        gStackInStretch.store(at == STRETCH);
        gStackBlock.store(block);
        char name[sizeof gStackThread] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        copyQuietly(gStackThread, name, sizeof name);
        void* frames[MAX_FRAMES];
        int const depth = probeWalk(at, [&] { return backtrace(frames, MAX_FRAMES); });
        copyQuietly(gStack, frames, sizeof(void*) * size_t(depth));
        gStackDepth.store(depth);
    }
    return kind;
}

// A lock or wait of `kind` around `wait`, the forwarded call: counted, and when it was one of the audio work's
// own waits (or the pool's lock for its wait) inside a counted block or task, the times the thread slept in it
// (once in the wait, and again when it finds the mutex taken as it wakes).
template <typename Wait>
auto countedWait(Kind kind, Wait wait) {
    Place at = NOWHERE;
    Kind const counted = note(kind, &at);
    int rule = 0;
    while (rule < RULES && WAIT_RULES[rule].wait != counted && WAIT_RULES[rule].lock != counted)
        ++rule;
    // (An uncounted call, KINDS, is none of the waits, though a rule that excuses no lock has KINDS for its lock.)
    if (counted == KINDS || rule == RULES || !switchesCounted(at))
        return wait();
    long const before = voluntarySwitches();
    auto const result = wait();
    if (long const slept = voluntarySwitches() - before) {
        (at == DEVICE_INSIDE ? gInsideSleeps : gWorkerSleeps)[WAIT_RULES[rule].sleep].fetch_add(
            slept, std::memory_order_relaxed);
        tAccounted += slept;
    }
    return result;
}

// One of the probe's allocator functions, forwarded by `forward`: counted once on a counted thread, whatever else
// of the probe's functions or the sanitizer's hooks the call passes through on its way. Elsewhere it is a tail
// call, so that the sanitizer sees the caller's own allocation (its leak checker knows the dynamic linker's
// allocations by their caller).
template <typename Forward>
inline auto allocation(Kind kind, Forward forward) {
    if (tInAllocator != 0 || place() == NOWHERE)
        return forward();
    struct Depth {
        Depth() { ++tInAllocator; }
        ~Depth() { --tInAllocator; }
    } const depth;
    note(kind);
    return forward();
}

// A file's descriptor, asked of the kernel itself (no sanitizer's interceptor sees it): whether its reads and writes
// are a regular file's or a block device's, whose pages wait for the disk when they are not in memory (not a pipe's, a
// FIFO's, a socket's, an event's or a character device's, where the other end or the device answers).
bool transfersAFile(int fd) {
    struct stat status;
    return syscall(SYS_fstat, fd, &status) == 0 && (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode));
}

// Whether a read or write of `fd` is a file call on a counted thread.
bool isFileTransfer(int fd) {
    return place() != NOWHERE && transfersAFile(fd);
}

// A read or write of `fd` other than read and write themselves (which also serve the host processes' pipes), forwarded
// by `forward`: a file call where the descriptor is a file's.
template <typename Forward>
auto transfer(int fd, Forward forward) {
    if (isFileTransfer(fd))
        note(FILE_CALL);
    return forward();
}

// An open, forwarded by `forward`: a file call on a counted thread whatever it opens or creates, a directory too, but a
// FIFO, a socket or a character device, which are opened for the reads and writes of their other end or device (a host
// process's pipes, the JACK client library's own FIFOs between its blocks): the walk of the path reads directories and
// inodes as a file's read reads its pages. An open that failed walked the path as well and is counted too. The caller
// sees the open's own errno.
template <typename Forward>
int opened(Forward forward) {
    int const fd = forward();
    if (place() == NOWHERE)
        return fd;
    int const error = errno;
    struct stat status;
    if (fd < 0 || syscall(SYS_fstat, fd, &status) != 0 ||
        !(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode)))
        note(FILE_CALL);
    errno = error;
    return fd;
}

// A sync, forwarded by `forward`: a file call on a counted thread, whatever it names (it waits for the disk, or fails
// at once for a pipe).
template <typename Forward>
int synced(Forward forward) {
    if (place() != NOWHERE)
        note(FILE_CALL);
    return forward();
}

// The sanitizer allocator's hooks see every allocation of it, also those that never pass the probe's functions
// (the functions the sanitizer's runtime intercepts itself: strdup, reallocarray, ...):
// they count as malloc and free.
void sanitizerMallocHook(void const volatile*, size_t) {
    if (tInAllocator == 0)
        note(MALLOC);
}

void sanitizerFreeHook(void const volatile* block) {
    if (block != nullptr && tInAllocator == 0)
        note(FREE);
}

// --- The report ---

char gReportPath[4096];
char gReportTemporary[4096 + 8];

void writeReport() {
    if (gReportPath[0] == '\0')
        return;
    char text[16384];
    int length = snprintf(text, sizeof text,
                          "blocks %ld\ncounted %ld\nframes %u\ndevice-threads %d\nfaulty-blocks %ld\ndevice-tasks "
                          "%ld\nworker-tasks %ld\nworkers %d\n",
                          gBlocks.load(), gCountedBlocks.load(), gFrames.load(), gDeviceThreads.load(),
                          gFaultyBlocks.load(), gDeviceTasks.load(), gWorkerTasks.load(), gWorkerCount.load());
    for (int k = 0; k < KINDS; ++k)
        length += snprintf(text + length, sizeof text - size_t(length),
                           "inside.%s %ld\noutside.%s %ld\nworker.%s %ld\nplugin.%s %ld\n", KIND_NAMES[k],
                           gInside[k].load(), KIND_NAMES[k], gOutside[k].load(), KIND_NAMES[k], gWorker[k].load(),
                           KIND_NAMES[k], gPlugin[k].load());
    for (int k = 0; k < SLEEPS; ++k)
        length += snprintf(text + length, sizeof text - size_t(length), "inside.%s %ld\nworker.%s %ld\n",
                           SLEEP_NAMES[k], gInsideSleeps[k].load(), SLEEP_NAMES[k], gWorkerSleeps[k].load());
    for (int place = 0; place < 2; ++place) {
        char const* name = place == 0 ? "inside" : "worker";
        UsageCounts const& usage = place == 0 ? gInsideUsage : gWorkerUsage;
        length += snprintf(text + length, sizeof text - size_t(length),
                           "%s.switches %ld\n%s.probe-switches %ld\n%s.major-faults %ld\n%s.minor-faults "
                           "%ld\n%s.fault-switches %ld\n%s.most-fault-switches %ld\n",
                           name, usage.switches.load(), name, usage.probeSwitches.load(), name,
                           usage.majorFaults.load(), name, usage.minorFaults.load(), name, usage.faultSwitches.load(),
                           name, usage.mostFaultSwitches.load());
    }
    length += snprintf(text + length, sizeof text - size_t(length), "stretch-tasks %ld\nstretch-threads %d\n",
                       gStretchTasks.load(), gStretchThreadCount.load());
    for (int k = 0; k < KINDS; ++k)
        length += snprintf(text + length, sizeof text - size_t(length), "stretch.%s %ld\nstretch-allowed.%s %ld\n",
                           KIND_NAMES[k], gStretch[k].load(), KIND_NAMES[k], gStretchAllowed[k].load());
    int const depth = gStackDepth.load();
    int const fd = openOwn(gReportTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeOwn(fd, text, size_t(length));
    if (depth > 0) {
        int const kind = gStackKind.load();
        char thread[sizeof gStackThread];
        copyQuietly(thread, gStackThread, sizeof thread);
        thread[sizeof thread - 1] = '\0';
        void* frames[MAX_FRAMES];
        copyQuietly(frames, gStack, sizeof(void*) * size_t(depth));
        char const* const where = gStackInStretch.load() ? "stretch" : gStackOnWorker.load() ? "worker" : "device";
        length = snprintf(text, sizeof text, "first %s on the %s thread \"%s\" in block %ld\n",
                          kind >= 0 ? KIND_NAMES[kind] : "?", where, thread, gStackBlock.load());
        writeOwn(fd, text, size_t(length));
        backtrace_symbols_fd(frames, depth, fd);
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
        if (gFollowPath[0] != '\0' && !gArmed.load() && access(gFollowPath, F_OK) == 0)
            gArmed.store(true);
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
    bool first = true;
    dl_iterate_phdr(listObject, &first);
    if (char const* stretchAllowed = getenv("QUENDA_PROBE_STRETCH_ALLOW"))
        gStretchAllowNames = stretchAllowed;
    readProgramFunctions();
    using MallocHook = void (*)(void const volatile*, size_t);
    using FreeHook = void (*)(void const volatile*);
    using InstallHooks = int (*)(MallocHook, FreeHook);
    if (auto const install =
            reinterpret_cast<InstallHooks>(dlsym(RTLD_DEFAULT, "__sanitizer_install_malloc_and_free_hooks")))
        install(sanitizerMallocHook, sanitizerFreeHook);
    gPluginsApart = getenv("QUENDA_PROBE_PLUGINS_APART") != nullptr;
    if (char const* path = getenv("QUENDA_PROBE_ARM"))
        snprintf(gArmPath, sizeof gArmPath, "%s", path);
    else if (char const* follow = getenv("QUENDA_PROBE_FOLLOW"))
        snprintf(gFollowPath, sizeof gFollowPath, "%s", follow);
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

// The device thread, whichever thread it is: phase 0 at the start of a block of `frames` frames, 1 at its end.
__attribute__((visibility("default"))) void quenda_realtime_probe_block(int phase, unsigned frames) {
    if (phase != 0) {
        tInBlock = false;
        if (tBlockCounted)
            addUsage(tBlockStart, gInsideUsage);
        tBlockCounted = false;
        return;
    }
    bool const same = onAudioThread();
    if (!same) {
        gAudioThread.store(pthread_self(), std::memory_order_relaxed);
        gHaveAudioThread.store(true, std::memory_order_release);
    }
    // The calls since this thread's last block; another thread's are those of its end as the device thread.
    for (int k = 0; k < KINDS; ++k) {
        if (long const pending = gOutsidePending[k].exchange(0, std::memory_order_relaxed); pending != 0 && same)
            gOutside[k].fetch_add(pending, std::memory_order_relaxed);
    }
    long const block = gBlocks.fetch_add(1, std::memory_order_relaxed) + 1;
    gFrames.store(frames, std::memory_order_relaxed);
    if (block > gArmAfter.load(std::memory_order_relaxed)) {
        gArmed.store(true, std::memory_order_relaxed);
        gCountedBlocks.fetch_add(1, std::memory_order_relaxed);
        tBlockCounted = true;
        if (!tPlayedCounted) {
            tPlayedCounted = true;
            gDeviceThreads.fetch_add(1, std::memory_order_relaxed);
        }
        tBlockStart = threadUsage();
    }
    tInBlock = true;
}

// Any thread: phase 0 as it starts a task of a chunk's parallel work, 1 as it ends it.
__attribute__((visibility("default"))) void quenda_realtime_probe_task(int phase) {
    if (phase != 0) {
        if (--tTaskDepth == 0 && tTaskCounted) {
            addUsage(tTaskStart, gWorkerUsage);
            tTaskCounted = false;
        }
        return;
    }
    if (tTaskDepth++ > 0 || !gArmed.load(std::memory_order_relaxed))
        return;
    if (tInBlock || onAudioThread()) {
        gDeviceTasks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    gWorkerTasks.fetch_add(1, std::memory_order_relaxed);
    if (!tListed) {
        tListed = true;
        gWorkerCount.fetch_add(1, std::memory_order_relaxed);
    }
    tTaskCounted = true;
    tTaskStart = threadUsage();
}

// Any thread: phase 0 as it starts a task of a time-stretch engine, 1 as it ends it. On the device thread (a
// task run at once offline) its calls are the device thread's.
__attribute__((visibility("default"))) void quenda_realtime_probe_stretch(int phase) {
    if (phase != 0) {
        --tStretchDepth;
        return;
    }
    if (tStretchDepth++ > 0 || !gArmed.load(std::memory_order_relaxed) || tInBlock || onAudioThread())
        return;
    gStretchTasks.fetch_add(1, std::memory_order_relaxed);
    if (!tStretchListed) {
        tStretchListed = true;
        gStretchThreadCount.fetch_add(1, std::memory_order_relaxed);
    }
}

void* malloc(size_t size) {
    if (gMalloc == nullptr) {
        resolve();
        if (gMalloc == nullptr)
            return bootstrapAllocate(size);
    }
    return allocation(MALLOC, [&] { return gMalloc(size); });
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
    return allocation(CALLOC, [&] { return gCalloc(count, size); });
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
    return allocation(REALLOC, [&] { return gRealloc(block, size); });
}

void free(void* block) {
    if (block == nullptr || isBootstrap(block))
        return;
    if (gFree == nullptr)
        resolve();
    allocation(FREE, [&] { gFree(block); });
}

void* memalign(size_t alignment, size_t size) {
    if (gMemalign == nullptr)
        resolve();
    return allocation(ALIGNED, [&] { return gMemalign(alignment, size); });
}

void* aligned_alloc(size_t alignment, size_t size) {
    if (gAlignedAlloc == nullptr)
        resolve();
    return allocation(ALIGNED, [&] { return gAlignedAlloc(alignment, size); });
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (gPosixMemalign == nullptr)
        resolve();
    return allocation(ALIGNED, [&] { return gPosixMemalign(out, alignment, size); });
}

void* valloc(size_t size) {
    if (gValloc == nullptr)
        resolve();
    return allocation(ALIGNED, [&] { return gValloc(size); });
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (gMutexLock == nullptr)
        resolve();
    return countedWait(MUTEX, [&] { return gMutexLock(mutex); });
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

int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock, timespec const* until) {
    if (gMutexClocklock == nullptr)
        resolve();
    note(MUTEX);
    return gMutexClocklock(mutex, clock, until);
}

// Read-write locks (std::shared_mutex) count as mutex locks.
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    if (gRwlockRdlock == nullptr)
        resolve();
    note(MUTEX);
    return gRwlockRdlock(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    if (gRwlockWrlock == nullptr)
        resolve();
    note(MUTEX);
    return gRwlockWrlock(lock);
}

int pthread_rwlock_tryrdlock(pthread_rwlock_t* lock) {
    if (gRwlockTryrdlock == nullptr)
        resolve();
    note(MUTEX);
    return gRwlockTryrdlock(lock);
}

int pthread_rwlock_trywrlock(pthread_rwlock_t* lock) {
    if (gRwlockTrywrlock == nullptr)
        resolve();
    note(MUTEX);
    return gRwlockTrywrlock(lock);
}

int pthread_rwlock_timedrdlock(pthread_rwlock_t* lock, timespec const* until) {
    if (gRwlockTimedrdlock == nullptr)
        resolve();
    note(MUTEX);
    return gRwlockTimedrdlock(lock, until);
}

int pthread_rwlock_timedwrlock(pthread_rwlock_t* lock, timespec const* until) {
    if (gRwlockTimedwrlock == nullptr)
        resolve();
    note(MUTEX);
    return gRwlockTimedwrlock(lock, until);
}

int pthread_rwlock_clockrdlock(pthread_rwlock_t* lock, clockid_t clock, timespec const* until) {
    if (gRwlockClockrdlock == nullptr)
        resolve();
    note(MUTEX);
    return gRwlockClockrdlock(lock, clock, until);
}

int pthread_rwlock_clockwrlock(pthread_rwlock_t* lock, clockid_t clock, timespec const* until) {
    if (gRwlockClockwrlock == nullptr)
        resolve();
    note(MUTEX);
    return gRwlockClockwrlock(lock, clock, until);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    if (gCondWait == nullptr)
        resolve();
    return countedWait(CONDWAIT, [&] { return gCondWait(condition, mutex); });
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, timespec const* until) {
    if (gCondTimedWait == nullptr)
        resolve();
    return countedWait(CONDWAIT, [&] { return gCondTimedWait(condition, mutex, until); });
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, timespec const* until) {
    if (gCondClockWait == nullptr)
        resolve();
    return countedWait(CONDWAIT, [&] { return gCondClockWait(condition, mutex, clock, until); });
}

int sem_wait(sem_t* semaphore) {
    if (gSemWait == nullptr)
        resolve();
    return countedWait(SEMWAIT, [&] { return gSemWait(semaphore); });
}

int sem_timedwait(sem_t* semaphore, timespec const* until) {
    if (gSemTimedWait == nullptr)
        resolve();
    return countedWait(SEMWAIT, [&] { return gSemTimedWait(semaphore, until); });
}

int sem_clockwait(sem_t* semaphore, clockid_t clock, timespec const* until) {
    if (gSemClockWait == nullptr)
        resolve();
    return countedWait(SEMWAIT, [&] { return gSemClockWait(semaphore, clock, until); });
}

// A read of a file is a file call; any other counts only as the wait for a host process's answer
// (QUENDA_PROBE_REMOTE_WAIT), with its sleeps.
ssize_t read(int fd, void* buffer, size_t count) {
    if (gRead == nullptr) {
        resolve();
        if (gRead == nullptr) // a read while the probe resolves the next definitions
            return syscall(SYS_read, fd, buffer, count);
    }
    if (isFileTransfer(fd)) {
        note(FILE_CALL);
        return gRead(fd, buffer, count);
    }
    return countedWait(REMOTE_WAIT, [&] { return gRead(fd, buffer, count); });
}

// A write of a file is a file call; any other counts only as the command a host process answers
// (QUENDA_PROBE_REMOTE_SEND), with its sleeps.
ssize_t write(int fd, void const* buffer, size_t count) {
    if (gWrite == nullptr) {
        resolve();
        if (gWrite == nullptr)
            return syscall(SYS_write, fd, buffer, count);
    }
    if (isFileTransfer(fd)) {
        note(FILE_CALL);
        return gWrite(fd, buffer, count);
    }
    return countedWait(REMOTE_WAIT, [&] { return gWrite(fd, buffer, count); });
}

// The other reads and writes count only as file calls; each one's 64-bit name is the same function in the C library,
// which a program built with 64-bit file offsets calls by that name, and the checked reads are those of a program built
// with _FORTIFY_SOURCE (the distributions' plug-ins).
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    if (gPread == nullptr)
        resolve();
    return transfer(fd, [&] { return gPread(fd, buffer, count, offset); });
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    if (gPread64 == nullptr)
        resolve();
    return transfer(fd, [&] { return gPread64(fd, buffer, count, offset); });
}

ssize_t pwrite(int fd, void const* buffer, size_t count, off_t offset) {
    if (gPwrite == nullptr)
        resolve();
    return transfer(fd, [&] { return gPwrite(fd, buffer, count, offset); });
}

ssize_t pwrite64(int fd, void const* buffer, size_t count, off_t offset) {
    if (gPwrite64 == nullptr)
        resolve();
    return transfer(fd, [&] { return gPwrite64(fd, buffer, count, offset); });
}

ssize_t readv(int fd, iovec const* vector, int count) {
    if (gReadv == nullptr)
        resolve();
    return transfer(fd, [&] { return gReadv(fd, vector, count); });
}

ssize_t writev(int fd, iovec const* vector, int count) {
    if (gWritev == nullptr)
        resolve();
    return transfer(fd, [&] { return gWritev(fd, vector, count); });
}

ssize_t preadv(int fd, iovec const* vector, int count, off_t offset) {
    if (gPreadv == nullptr)
        resolve();
    return transfer(fd, [&] { return gPreadv(fd, vector, count, offset); });
}

ssize_t preadv64(int fd, iovec const* vector, int count, off_t offset) {
    if (gPreadv64 == nullptr)
        resolve();
    return transfer(fd, [&] { return gPreadv64(fd, vector, count, offset); });
}

ssize_t pwritev(int fd, iovec const* vector, int count, off_t offset) {
    if (gPwritev == nullptr)
        resolve();
    return transfer(fd, [&] { return gPwritev(fd, vector, count, offset); });
}

ssize_t pwritev64(int fd, iovec const* vector, int count, off_t offset) {
    if (gPwritev64 == nullptr)
        resolve();
    return transfer(fd, [&] { return gPwritev64(fd, vector, count, offset); });
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t size) {
    if (gReadCheck == nullptr)
        resolve();
    return transfer(fd, [&] { return gReadCheck(fd, buffer, count, size); });
}

ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t offset, size_t size) {
    if (gPreadCheck == nullptr)
        resolve();
    return transfer(fd, [&] { return gPreadCheck(fd, buffer, count, offset, size); });
}

ssize_t __pread64_chk(int fd, void* buffer, size_t count, off_t offset, size_t size) {
    if (gPread64Check == nullptr)
        resolve();
    return transfer(fd, [&] { return gPread64Check(fd, buffer, count, offset, size); });
}

// The mode follows only where the flags create a file (O_CREAT, O_TMPFILE).
mode_t openMode(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

// The opens: a file call but for a FIFO, a socket or a character device (see opened()). One made while the probe
// resolves the next definitions goes to the system call.
int open(char const* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t const mode = openMode(flags, arguments);
    va_end(arguments);
    if (gOpen == nullptr) {
        resolve();
        if (gOpen == nullptr)
            return int(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    }
    return opened([&] { return gOpen(path, flags, mode); });
}

int open64(char const* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t const mode = openMode(flags, arguments);
    va_end(arguments);
    if (gOpen64 == nullptr) {
        resolve();
        if (gOpen64 == nullptr)
            return int(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    }
    return opened([&] { return gOpen64(path, flags, mode); });
}

int openat(int directory, char const* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t const mode = openMode(flags, arguments);
    va_end(arguments);
    if (gOpenat == nullptr) {
        resolve();
        if (gOpenat == nullptr)
            return int(syscall(SYS_openat, directory, path, flags, mode));
    }
    return opened([&] { return gOpenat(directory, path, flags, mode); });
}

int openat64(int directory, char const* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t const mode = openMode(flags, arguments);
    va_end(arguments);
    if (gOpenat64 == nullptr) {
        resolve();
        if (gOpenat64 == nullptr)
            return int(syscall(SYS_openat, directory, path, flags, mode));
    }
    return opened([&] { return gOpenat64(directory, path, flags, mode); });
}

int __open_2(char const* path, int flags) {
    if (gOpenCheck == nullptr)
        resolve();
    return opened([&] { return gOpenCheck(path, flags); });
}

int __open64_2(char const* path, int flags) {
    if (gOpen64Check == nullptr)
        resolve();
    return opened([&] { return gOpen64Check(path, flags); });
}

int __openat_2(int directory, char const* path, int flags) {
    if (gOpenatCheck == nullptr)
        resolve();
    return opened([&] { return gOpenatCheck(directory, path, flags); });
}

int __openat64_2(int directory, char const* path, int flags) {
    if (gOpenat64Check == nullptr)
        resolve();
    return opened([&] { return gOpenat64Check(directory, path, flags); });
}

int creat(char const* path, mode_t mode) {
    if (gCreat == nullptr)
        resolve();
    return opened([&] { return gCreat(path, mode); });
}

int creat64(char const* path, mode_t mode) {
    if (gCreat64 == nullptr)
        resolve();
    return opened([&] { return gCreat64(path, mode); });
}

int fsync(int fd) {
    if (gFsync == nullptr)
        resolve();
    return synced([&] { return gFsync(fd); });
}

int fdatasync(int fd) {
    if (gFdatasync == nullptr)
        resolve();
    return synced([&] { return gFdatasync(fd); });
}

// The thread's own mappings count as its allocations; those that the allocator makes inside a call the probe already
// counts (a large malloc, glibc's arena growing) do not count again, and the sanitizers' runtimes map their memory by
// the system call itself, which passes no hook.
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    if (gMmap == nullptr) {
        resolve();
        if (gMmap == nullptr)
            return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
    }
    return allocation(MMAP, [&] { return gMmap(address, length, protection, flags, fd, offset); });
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    if (gMmap64 == nullptr) {
        resolve();
        if (gMmap64 == nullptr)
            return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
    }
    return allocation(MMAP, [&] { return gMmap64(address, length, protection, flags, fd, offset); });
}

void* mremap(void* address, size_t length, size_t newLength, int flags, ...) {
    void* newAddress = nullptr;
    if ((flags & MREMAP_FIXED) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        newAddress = va_arg(arguments, void*);
        va_end(arguments);
    }
    if (gMremap == nullptr) {
        resolve();
        if (gMremap == nullptr)
            return reinterpret_cast<void*>(syscall(SYS_mremap, address, length, newLength, flags, newAddress));
    }
    return allocation(MREMAP, [&] { return gMremap(address, length, newLength, flags, newAddress); });
}

int munmap(void* address, size_t length) {
    if (gMunmap == nullptr) {
        resolve();
        if (gMunmap == nullptr)
            return int(syscall(SYS_munmap, address, length));
    }
    return allocation(MUNMAP, [&] { return gMunmap(address, length); });
}

} // extern "C"

// Operator new and delete: under the sanitizers they do not reach malloc, so they are counted here.
void* operator new(size_t size) {
    if (gNew == nullptr)
        resolve();
    return allocation(NEW, [&] { return gNew(size); });
}
void* operator new[](size_t size) {
    if (!gResolved.load())
        resolve();
    return allocation(NEW, [&] { return gNewArray(size); });
}
void* operator new(size_t size, std::align_val_t alignment) {
    if (!gResolved.load())
        resolve();
    return allocation(NEW, [&] { return gAlignedNew(size, alignment); });
}
void* operator new[](size_t size, std::align_val_t alignment) {
    if (!gResolved.load())
        resolve();
    return allocation(NEW, [&] { return gAlignedNewArray(size, alignment); });
}
void* operator new(size_t size, std::nothrow_t const& tag) noexcept {
    if (!gResolved.load())
        resolve();
    return allocation(NEW, [&] { return gNothrowNew(size, tag); });
}
void* operator new[](size_t size, std::nothrow_t const& tag) noexcept {
    if (!gResolved.load())
        resolve();
    return allocation(NEW, [&] { return gNothrowNewArray(size, tag); });
}
void* operator new(size_t size, std::align_val_t alignment, std::nothrow_t const& tag) noexcept {
    if (!gResolved.load())
        resolve();
    return allocation(NEW, [&] { return gNothrowAlignedNew(size, alignment, tag); });
}
void* operator new[](size_t size, std::align_val_t alignment, std::nothrow_t const& tag) noexcept {
    if (!gResolved.load())
        resolve();
    return allocation(NEW, [&] { return gNothrowAlignedNewArray(size, alignment, tag); });
}
void operator delete(void* block) noexcept {
    if (block == nullptr)
        return;
    allocation(DELETE, [&] { gDelete(block); });
}
void operator delete[](void* block) noexcept {
    if (block == nullptr)
        return;
    allocation(DELETE, [&] { gDeleteArray(block); });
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
    allocation(DELETE, [&] { gAlignedDelete(block, alignment); });
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
    if (block == nullptr)
        return;
    allocation(DELETE, [&] { gAlignedDeleteArray(block, alignment); });
}
void operator delete(void* block, size_t, std::align_val_t alignment) noexcept {
    operator delete(block, alignment);
}
void operator delete[](void* block, size_t, std::align_val_t alignment) noexcept {
    operator delete[](block, alignment);
}
