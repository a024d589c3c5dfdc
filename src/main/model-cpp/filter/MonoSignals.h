// How the one-channel filter atoms meet wider ports: they filter channel 0 of their input and write the
// result into every channel of their output. Audio thread; the copies live in the caller's stack frame.
#pragma once

#include "src/main/cpp/dsp/AudioBuffer.h"

#include <algorithm>
#include <alloca.h>
#include <cstdint>

namespace mvr::common_atoms {

inline uint32_t monoScratchBytes(uint32_t frames) {
    return std::max(engine::AudioBuffer::getRequiredTotalSize(frames, 1), engine::AudioBuffer::MIN_BLOCK_SIZE) + 31;
}

inline engine::AudioBuffer* monoScratchAt(void* raw, uint32_t frames) {
    auto const address = (reinterpret_cast<uintptr_t>(raw) + 31) & ~uintptr_t(31);
    return engine::AudioBuffer::createOnStack(frames, 1, reinterpret_cast<void*>(address));
}

// A one-channel buffer of `frames` in the calling function's stack frame.
#define QUENDA_MONO_STACK_BUFFER(frames) monoScratchAt(alloca(monoScratchBytes(frames)), (frames))

inline bool isMono(engine::AudioBuffer const* buffer) {
    return buffer != nullptr && buffer->getChannels() == 1;
}

// Channel 0 of `buffer` as a one-channel signal in `spare` (keeping the compressed form); `fallback` as a
// constant when there is no signal.
inline engine::AudioBuffer const* channelZero(engine::AudioBuffer const* buffer, engine::AudioBuffer* spare,
                                              float fallback, uint32_t frames) {
    if (isMono(buffer))
        return buffer;
    float* out = spare->data();
    if (buffer == nullptr || buffer->getChannels() == 0 || buffer->isCompressed()) {
        float const value = buffer == nullptr || buffer->getChannels() == 0 ? fallback : buffer->data()[0];
        for (uint32_t i = 0; i < engine::AudioBuffer::PATTERN_SLOTS; ++i)
            out[i] = value;
        spare->afterWrite(true);
        return spare;
    }
    uint32_t const stride = uint32_t(buffer->state);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = buffer->data()[size_t(i) * stride];
    spare->afterWrite(false);
    return spare;
}

// out := the one-channel full `mono` in each of its channels.
inline void spreadMono(engine::AudioBuffer const& mono, engine::AudioBuffer& out, uint32_t frames) {
    uint32_t const channels = out.getChannels();
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            out.data()[size_t(i) * channels + c] = mono.data()[i];
    out.afterWrite(false);
}

} // namespace mvr::common_atoms
