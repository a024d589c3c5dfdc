#include "src/main/cpp/plugin/PluginAudioThreadContextManager.h"

#include "base/core/Exception.h"
#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"

using base::core::SharedMemory;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

void PluginAudioThreadContextManager::init(int slotCount, bool create) {
    // A host process takes the count from its command line: never let it turn into a size.
    if (slotCount < 1)
        throw base::core::IOException(
            String(StringBuilder("Invalid number of plug-in audio threads: ") + slotCount));
    PluginAudioThreadContextManager* manager = getInstance();
    shutdown();
    String name(SHARED_MEMORY_NAME);
    unsigned long size = static_cast<unsigned long>(getSharedMemorySize(slotCount));
    SmartPtr<SharedMemory> memory(create ? SharedMemory::createServer(name, size) : SharedMemory::createClient(name, size));
    manager->mMemory = memory;
    manager->mBase = static_cast<uint8_t*>(memory->getAddress());
    manager->mSlotCount = slotCount;
}

void PluginAudioThreadContextManager::shutdown() {
    PluginAudioThreadContextManager* manager = getInstance();
    manager->mBase = nullptr;
    manager->mSlotCount = 0;
    manager->mMemory = nullptr;
}

void PluginAudioThreadContextManager::removeName() {
    PluginAudioThreadContextManager* manager = getInstance();
    if (manager->mMemory)
        manager->mMemory->removeName();
}

PluginAudioThreadContextManager* PluginAudioThreadContextManager::getInstance() noexcept {
    // Destroyed at process exit, which releases the block (and removes its name in the creating process).
    static PluginAudioThreadContextManager manager;
    return &manager;
}

namespace {
// The empty holder of the audio memory is made at its start-up step, after the standards' singletons.
struct AudioMemoryHolderAtStart {
    AudioMemoryHolderAtStart() { PluginAudioThreadContextManager::getInstance(); }
};
AudioMemoryHolderAtStart const audioMemoryHolderAtStart QUENDA_AT_PROCESS_START_AFTER(9, 4);
} // namespace

uint8_t* PluginAudioThreadContext::get(int k) noexcept {
    PluginAudioThreadContextManager const* manager = PluginAudioThreadContextManager::getInstance();
    uint8_t* base = manager->getBaseAddress();
    // A thread without a slot of its own gets none rather than the memory after the block.
    if (base == nullptr || k < 0 || k >= manager->getSlotCount())
        return nullptr;
    return base + static_cast<size_t>(k) * SIZE;
}
