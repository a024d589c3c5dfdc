#include "stretch/test/StretchTaskHookStandIn.h"

#include <atomic>
#include <unistd.h>

namespace stretchhook {

namespace {

// An entry as one word: (thread << 8) | (kind + 1); 0 while unwritten.
std::atomic<uint64_t> gLog[CAPACITY];
std::atomic<int> gClaimed{0};

void record(Kind kind) {
    int const i = gClaimed.fetch_add(1, std::memory_order_relaxed);
    if (i >= CAPACITY)
        return;
    uint64_t const thread = uint64_t(uint32_t(gettid()));
    gLog[i].store((thread << 8) | uint64_t(kind + 1), std::memory_order_release);
}

} // namespace

void mark() {
    record(WORK);
}

int claimed() {
    return gClaimed.load(std::memory_order_relaxed);
}

bool entry(int i, Entry& out) {
    if (i < 0 || i >= CAPACITY)
        return false;
    uint64_t const word = gLog[i].load(std::memory_order_acquire);
    if (word == 0)
        return false;
    out.kind = Kind(int(word & 0xFF) - 1);
    out.thread = pid_t(word >> 8);
    return true;
}

void clear() {
    for (std::atomic<uint64_t>& word : gLog)
        word.store(0, std::memory_order_relaxed);
    gClaimed.store(0, std::memory_order_release);
}

} // namespace stretchhook

// The hook the engine looks up by name: phase 0 as a stretch task starts, 1 as it ends.
extern "C" __attribute__((visibility("default"))) void quenda_realtime_probe_stretch(int phase) {
    stretchhook::record(phase == 0   ? stretchhook::SCOPE_OPENS
                        : phase == 1 ? stretchhook::SCOPE_CLOSES
                                     : stretchhook::OTHER_PHASE);
}
