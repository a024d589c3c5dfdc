/*
 * Audio outports own one heap buffer, which replaceBuffer and the destructor release with
 * std::free, so a buffer passed in must be freeable that way and belongs to the outport from then
 * on.
 */
#include "src/main/cpp/port/AudioOutport.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "src/main/cpp/dsp/AudioBuffer.h"

#include <cstdlib>

namespace engine {

namespace {
constexpr uint32_t NULLPORT_FRAMES = 16384;
}

AudioOutport NULLPORT_MONO QUENDA_AT_PROCESS_START(12)(NULLPORT_FRAMES, 1);
AudioOutport NULLPORT_STEREO QUENDA_AT_PROCESS_START(12)(NULLPORT_FRAMES, 2);
AudioOutport NULLPORT_QUAD QUENDA_AT_PROCESS_START(12)(NULLPORT_FRAMES, 4);
AudioOutport NULLPORT_OCTA QUENDA_AT_PROCESS_START(12)(NULLPORT_FRAMES, 8);

AudioOutport::AudioOutport(uint32_t frames, uint32_t channels) {
    allocate(frames, channels);
}

AudioOutport::AudioOutport(AudioOutport const* target) {
    mNext = target;
}

AudioOutport::~AudioOutport() {
    // A proxy has no buffer, and free on null does nothing.
    std::free(mBuffer);
}

void AudioOutport::allocate(uint32_t frames, uint32_t channels) {
    if (frames == 0)
        return;
    replaceBuffer(AudioBuffer::create(frames, channels));
}

void AudioOutport::replaceBuffer(AudioBuffer* buffer) {
    // An inport that cached the old buffer keeps that pointer until connect is called again with
    // this outport.
    std::free(mBuffer);
    mBuffer = buffer;
}

AudioOutport* AudioOutport::getNullPort(int channels) {
    switch (channels) {
    case 1:
        return &NULLPORT_MONO;
    case 2:
        return &NULLPORT_STEREO;
    case 4:
        return &NULLPORT_QUAD;
    case 8:
        return &NULLPORT_OCTA;
    default:
        base::core::abort("Unreachable", __FILE__, __LINE__);
    }
}

Audio64Outport::Audio64Outport(uint32_t frames, uint32_t channels) {
    // The base part is default-built, so no float buffer is made first.
    if (frames != 0)
        replaceBuffer(AudioBuffer::create64(frames, channels));
}

} // namespace engine
