// The shared plug-in audio memory: one fixed-size slot per engine audio thread, through which audio,
// events, automation and the transport state reach a plug-in, in the engine process or in a plug-in host
// process that maps the same bytes.
//
// The engine creates the block once at start-up, before any plug-in work (init(threads, true)); a host
// process opens it with the slot count the engine passes on (init(threads, false)). The layout is a format
// shared with the other processes: slot k starts at byte k x SLOT_SIZE of the mapping, and the block is
// slotCount x SLOT_SIZE + 15 bytes (the last 15 are never used). init and shutdown run before or after
// the threads that use the slots; a slot is used by one audio thread at a time and needs no locks.
// shutdown() releases the block; the creating process thereby removes its name (also at process exit).
#pragma once

#include "base/core/Object.h"
#include "base/core/SharedMemory.h"

#include <cstddef>
#include <cstdint>

// One slot of the block. The offsets are from the slot's start; all values little-endian.
class PluginAudioThreadContext {
public:
    static constexpr size_t SIZE = 1079920;
    static constexpr int MAX_INPUT_CHANNELS = 4;
    static constexpr int MAX_OUTPUT_CHANNELS = 128;
    static constexpr int CHANNEL_SAMPLES = 1024;
    static constexpr size_t CHANNEL_BYTES = CHANNEL_SAMPLES * sizeof(float);
    static constexpr int MAX_EVENTS = 256;
    static constexpr size_t EVENT_SIZE = 29;
    static constexpr int MAX_AUTOMATION_EVENTS = 65536;
    static constexpr size_t AUTOMATION_EVENT_SIZE = 8;
    static constexpr size_t TRANSPORT_SIZE = 100;

    static constexpr size_t INPUT_AUDIO_OFFSET = 0;
    static constexpr size_t OUTPUT_AUDIO_OFFSET = INPUT_AUDIO_OFFSET + MAX_INPUT_CHANNELS * CHANNEL_BYTES;
    static constexpr size_t INPUT_EVENTS_OFFSET = OUTPUT_AUDIO_OFFSET + MAX_OUTPUT_CHANNELS * CHANNEL_BYTES;
    static constexpr size_t OUTPUT_EVENTS_OFFSET = INPUT_EVENTS_OFFSET + MAX_EVENTS * EVENT_SIZE;
    static constexpr size_t AUTOMATION_EVENTS_OFFSET = OUTPUT_EVENTS_OFFSET + MAX_EVENTS * EVENT_SIZE;
    static constexpr size_t INPUT_EVENT_COUNT_OFFSET = AUTOMATION_EVENTS_OFFSET + MAX_AUTOMATION_EVENTS * AUTOMATION_EVENT_SIZE;
    static constexpr size_t AUTOMATION_EVENT_COUNT_OFFSET = INPUT_EVENT_COUNT_OFFSET + 4;
    static constexpr size_t OUTPUT_EVENT_COUNT_OFFSET = AUTOMATION_EVENT_COUNT_OFFSET + 4;
    static constexpr size_t TRANSPORT_OFFSET = OUTPUT_EVENT_COUNT_OFFSET + 4;
    static_assert(TRANSPORT_OFFSET + TRANSPORT_SIZE == SIZE, "the slot layout adds up to the slot size");

    // The start of slot k of the process's block; null before init and for a k outside the block. Any thread.
    static uint8_t* get(int k) noexcept;
};

class PluginAudioThreadContextManager {
public:
    static constexpr char const* SHARED_MEMORY_NAME = "quenda-plugin-audio";
    static constexpr size_t UNUSED_TAIL = 15;

    // create true: creates the block as its owner (replacing a stale one of the same name) and fills it
    // with zeros; false: opens the block another process created. A block this process held before is
    // released first. Throws IOException, also for a slot count below 1.
    static void init(int slotCount, bool create);
    // Releases the block. Nothing happens when there is none.
    static void shutdown();
    // Removes the block's name (in the creating process) and keeps the mapping: for a process that ends at
    // once while an audio thread may still be writing into its slot.
    static void removeName();
    static PluginAudioThreadContextManager* getInstance() noexcept;

    static uint64_t getSharedMemorySize(int slotCount) noexcept {
        return static_cast<uint64_t>(slotCount) * PluginAudioThreadContext::SIZE + UNUSED_TAIL;
    }

    int getSlotCount() const noexcept { return mSlotCount; }
    uint8_t* getBaseAddress() const noexcept { return mBase; }
    base::core::SharedMemory* getSharedMemory() const noexcept { return mMemory.get(); }

private:
    PluginAudioThreadContextManager() = default;

    base::core::SmartPtr<base::core::SharedMemory> mMemory;
    uint8_t* mBase = nullptr;
    int mSlotCount = 0;
};
