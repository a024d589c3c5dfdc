// The real-time probe's test program for the time-stretch engines' tasks (RealtimeProbeTest), run with the
// probe preloaded: it plays the part of the device thread for `blocks` blocks of 64 frames (the probe's block
// hook around each), and in each block hands one task to a thread named "Audio Task 1", which runs it inside
// the engine's StretchTaskScope, as a time-stretch engine's task runs on the "Audio Task" pool. Every task
// makes and destroys an object in quenda_probe_test_make_worker, as the segment task makes its stretch
// worker; then it commits the fault named by `fault` ("none", "malloc", "new" or "mutex") in
// quenda_probe_test_fault_in_a_stretch_task. The device thread waits for each task by spinning, so that it
// neither locks nor sleeps. Ends with status 0.
#include "src/main/cpp/core/RealtimeTaskScope.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <xmmintrin.h>

namespace {

std::string gFault;
std::mutex gMutex;
void* volatile gKept = nullptr;
// The block whose task the device thread handed over, and the last one whose task has run.
std::atomic<long> gHanded{0};
std::atomic<long> gRan{0};

} // namespace

// Exported (the program is linked with its symbols exported), so that the probe finds them by name and its
// stack names them.
extern "C" __attribute__((visibility("default"), noinline)) void quenda_probe_test_make_worker() {
    gKept = new std::string(64, 'w');
    delete static_cast<std::string*>(gKept);
}

extern "C" __attribute__((visibility("default"), noinline)) void quenda_probe_test_fault_in_a_stretch_task() {
    if (gFault == "malloc") {
        gKept = std::malloc(48);
        std::free(gKept);
    } else if (gFault == "new") {
        gKept = new std::string(64, 'x');
        delete static_cast<std::string*>(gKept);
    } else if (gFault == "mutex") {
        std::lock_guard<std::mutex> const lock(gMutex);
        gKept = &gMutex;
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <blocks> none|malloc|new|mutex\n", argv[0]);
        return 2;
    }
    long const blocks = std::atol(argv[1]);
    gFault = argv[2];
    using BlockProbe = void (*)(int phase, unsigned int frames);
    auto const probe = reinterpret_cast<BlockProbe>(dlsym(RTLD_DEFAULT, "quenda_realtime_probe_block"));
    if (probe == nullptr) {
        std::fprintf(stderr, "not under the probe\n");
        return 2;
    }
    std::thread stretch([blocks] {
        pthread_setname_np(pthread_self(), "Audio Task 1");
        for (long block = 1; block <= blocks; ++block) {
            while (gHanded.load(std::memory_order_acquire) < block)
                std::this_thread::yield();
            {
                engine::StretchTaskScope const scope;
                quenda_probe_test_make_worker();
                quenda_probe_test_fault_in_a_stretch_task();
            }
            gRan.store(block, std::memory_order_release);
        }
    });
    for (long block = 1; block <= blocks; ++block) {
        probe(0, 64);
        gHanded.store(block, std::memory_order_release);
        while (gRan.load(std::memory_order_acquire) < block)
            _mm_pause();
        probe(1, 64);
    }
    stretch.join();
    std::printf("%ld stretch tasks\n", blocks);
    return 0;
}
