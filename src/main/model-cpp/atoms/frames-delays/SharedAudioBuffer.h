// The ring a buffer writer atom records one voice into and its readers read back: capacity floats (a
// power of two, interleaved when stereo) followed by 4 floats that mirror the first 4, so that any 4
// consecutive floats are one access. Made on the object-manager thread with its writer atom; the writer
// processor writes it and reader processors read it on audio threads, possibly at the same time, without a
// lock: the readers' minimum delay keeps them away from the floats being written, and the write position
// is published after the floats before it (release), so a reader that sees the new position (acquire)
// sees what was written before it. Counted: the writer atom and
// each reader processor hold a reference; a reference dropped on the audio thread that would free the
// ring goes back to the object-manager thread (see releaseFromAudioThread).
#pragma once

#include "base/core/Object.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/include/engine/vector/AlignedArrays.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace mvr::common_atoms {

class SharedAudioBuffer final : public base::core::RefCountable, public mvr::core::RetiredBlock {
public:
    // Throws std::bad_alloc.
    SharedAudioBuffer(int32_t channels, int32_t capacity);

    // The smallest power of two, from 1, not below int(rate × length) + 32.
    static int32_t capacityFor(int rate, double lengthInSeconds);

    int32_t getChannels() const { return mChannels; }
    int32_t getCapacity() const { return mCapacity; }
    int32_t getMask() const { return mCapacity - 1; }
    float* samples() { return mSamples.data; }
    float const* samples() const { return mSamples.data; }
    int32_t getWritePosition() const { return mWritePosition.load(std::memory_order_acquire); }
    int32_t getFilled() const { return mFilled.load(std::memory_order_relaxed); }
    // Writer: after the floats up to `position` are stored.
    void setWritePosition(int32_t position) { mWritePosition.store(position, std::memory_order_release); }
    void setFilled(int32_t filled) { mFilled.store(filled, std::memory_order_relaxed); }

    // Stores v[0..3] at position w (0 to capacity - 1) and keeps the mirror equal to the first 4 floats.
    void store4(int32_t w, float const* v);
    // Copies the first 4 floats to the mirror where they differ: a reader may be reading an unchanged
    // mirror at that moment.
    void refreshMirror();

    // Audio thread: drops a reference; the last one is destroyed on the object-manager thread.
    void releaseFromAudioThread() const;

private:
    engine::float_array mSamples;
    int32_t mChannels;
    int32_t mCapacity;
    std::atomic<int32_t> mWritePosition{0};
    std::atomic<int32_t> mFilled{0};
};

// The rings of a writer's voices, each with a reference of its own, as a reader atom hands them to its
// processors (message 0): made on the object-manager thread and destroyed there (the reader's node retires
// it once its processors took theirs), so that a writer atom deleted while the message is on its way
// leaves nothing behind that the audio thread would read.
class SharedAudioBufferSet final : public mvr::core::RetiredBlock {
public:
    // Any thread: the ring of voice `voice`, or null beyond the set.
    SharedAudioBuffer* ringOf(int32_t voice) const {
        return voice >= 0 && size_t(voice) < rings.size() ? rings[size_t(voice)].get() : nullptr;
    }

    std::vector<base::core::SmartPtr<SharedAudioBuffer>> rings;
};

} // namespace mvr::common_atoms
