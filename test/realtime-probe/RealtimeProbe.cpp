// The real-time probe: a shared library preloaded into the engine program (LD_PRELOAD) that counts, on the
// device's audio thread, every call of malloc, calloc, realloc, free, the aligned allocations, operator
// new and delete, and pthread mutex locks. The engine tells it of each device block through the hook
// quenda_realtime_probe_block (looked up by name, Engine::process); the thread that calls it is the audio
// thread. The counts start QUENDA_PROBE_WARMUP blocks (200) after the file QUENDA_PROBE_ARM appears (the
// test makes it once the document plays), or after the first blocks when no such file is named; calls made
// inside a block and those made between blocks (by the device's own loop) are counted apart. The first
// call counted inside a block keeps its stack. Locks taken by the functions named in
// QUENDA_PROBE_EXEMPT_LOCKS are counted apart, as "exempt-mutex".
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

enum Kind { MALLOC, CALLOC, REALLOC, FREE, ALIGNED, NEW, DELETE, MUTEX, EXEMPT_MUTEX, KINDS };
char const* const KIND_NAMES[KINDS] = {"malloc", "calloc", "realloc", "free",        "aligned",
                                       "new",    "delete", "mutex",   "exempt-mutex"};

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
using MemalignFn = void* (*)(size_t, size_t);
using PosixMemalignFn = int (*)(void**, size_t, size_t);
using MutexFn = int (*)(pthread_mutex_t*);
using TimedMutexFn = int (*)(pthread_mutex_t*, timespec const*);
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

// --- The audio thread's counts ---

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
std::atomic<long> gOutside[KINDS];

constexpr int MAX_FRAMES = 48;
void* gStack[MAX_FRAMES];
std::atomic<int> gStackDepth{0};
std::atomic<int> gStackKind{-1};
std::atomic<bool> gStackTaken{false};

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

// Whether one of the few callers nearest the lock is an exempt function.
bool isExemptLock() {
    if (gExemptCount == 0)
        return false;
    void* frames[8];
    int const depth = backtrace(frames, 8);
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
    if (!gArmed.load(std::memory_order_relaxed) || !onAudioThread())
        return;
    bool const inside = gInBlock.load(std::memory_order_relaxed);
    if (kind == MUTEX && isExemptLock())
        kind = EXEMPT_MUTEX;
    (inside ? gInside : gOutside)[kind].fetch_add(1, std::memory_order_relaxed);
    // backtrace() allocates nothing once its unwinder is loaded (the probe's constructor loads it).
    if (inside && kind != EXEMPT_MUTEX && !gStackTaken.exchange(true)) {
        gStackKind.store(kind);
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
    int length = snprintf(text, sizeof text, "blocks %ld\ncounted %ld\nframes %u\n", gBlocks.load(),
                          gCountedBlocks.load(), gFrames.load());
    for (int k = 0; k < KINDS; ++k)
        length += snprintf(text + length, sizeof text - size_t(length), "inside.%s %ld\noutside.%s %ld\n",
                           KIND_NAMES[k], gInside[k].load(), KIND_NAMES[k], gOutside[k].load());
    int const depth = gStackDepth.load();
    int const fd = open(gReportTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!write(fd, text, size_t(length));
    if (depth > 0) {
        int const kind = gStackKind.load();
        length = snprintf(text, sizeof text, "first %s\n", kind >= 0 ? KIND_NAMES[kind] : "?");
        (void)!write(fd, text, size_t(length));
        backtrace_symbols_fd(gStack, depth, fd);
    }
    close(fd);
    rename(gReportTemporary, gReportPath);
}

std::atomic<bool> gStopReporter{false};
pthread_t gReporter;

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
        pthread_create(&gReporter, nullptr, report, nullptr);
    }
}

__attribute__((destructor)) void finish() {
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
    long const block = gBlocks.fetch_add(1, std::memory_order_relaxed) + 1;
    gFrames.store(frames, std::memory_order_relaxed);
    if (block > gArmAfter.load(std::memory_order_relaxed)) {
        gArmed.store(true, std::memory_order_relaxed);
        gCountedBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    gInBlock.store(true, std::memory_order_relaxed);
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
