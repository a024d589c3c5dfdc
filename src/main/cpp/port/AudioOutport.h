#pragma once

#include "src/main/cpp/port/Outport.h"

#include <cstdint>

namespace engine {

class AudioBuffer;

// Owns a float audio buffer of frames x channels, born compressed silent; 0 frames means no buffer.
class AudioOutport : public Outport {
public:
    AudioOutport() = default;
    AudioOutport(uint32_t frames, uint32_t channels);
    // No buffer; forwards to target.
    explicit AudioOutport(AudioOutport const* target);
    ~AudioOutport() override;

    // Replaces the buffer (0 frames: no change). Not on the audio thread.
    void allocate(uint32_t frames, uint32_t channels);
    // The effective buffer.
    AudioBuffer* getBuffer() const { return static_cast<AudioBuffer*>(getEffectiveBuffer()); }

    // The shared silent outport of 1, 2, 4 or 8 channels; any other count stops the process.
    static AudioOutport* getNullPort(int channels);

protected:
    void replaceBuffer(AudioBuffer* buffer);
};

// 64-bit samples.
class Audio64Outport : public AudioOutport {
public:
    Audio64Outport(uint32_t frames, uint32_t channels);
};

class ProxyAudioOutport : public AudioOutport {
public:
    ProxyAudioOutport() = default;
    explicit ProxyAudioOutport(AudioOutport const* target) : AudioOutport(target) {}
    void setTarget(AudioOutport const* target) { mNext = target; }
};

// Shared silent outports of 16384 frames for unconnected inputs, built at start-up, destroyed at exit.
extern AudioOutport NULLPORT_MONO;
extern AudioOutport NULLPORT_STEREO;
extern AudioOutport NULLPORT_QUAD;
extern AudioOutport NULLPORT_OCTA;

} // namespace engine
