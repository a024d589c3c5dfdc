// The ALSA device's sample formats and the engine's floats: one sample either way, and one channel of a
// device area either way. An area is ALSA's description of where a channel's samples lie (address, first
// bit, step in bits), so the memory-mapped ring, interleaved and non-interleaved buffers all go through
// the same code. Positions past the end of the ring continue at its start.
//
// To the device: FLOAT_LE is clamped to [-1, 1]; S32_LE is x * 2^31 saturated (below -1 the most negative
// value); S24_3LE is x * 2^23 truncated and clamped to [-2^23, 2^23 - 1] in three little-endian bytes;
// S16_LE is x * 2^15 truncated and clamped to [-2^15, 2^15 - 1]. A NaN becomes silence in every format.
// From the device: FLOAT_LE as it is, S32_LE * 2^-31, S24_3LE (sign-extended) * 2^-23, S16_LE * 2^-15.
// Other formats are not written and read as silence.
//
// Audio thread: no allocation, no lock, no system call.
#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>

namespace mvr::preferences {

class AlsaSampleConversion {
public:
    // The formats a stream may choose, in the order of preference.
    static constexpr snd_pcm_format_t FORMATS[] = {SND_PCM_FORMAT_FLOAT_LE, SND_PCM_FORMAT_S32_LE,
                                                   SND_PCM_FORMAT_S24_3LE, SND_PCM_FORMAT_S16_LE};

    static void writeSample(snd_pcm_format_t format, float value, uint8_t* destination);
    static float readSample(snd_pcm_format_t format, uint8_t const* source);

    // frames samples of source (every sourceStride-th float) into the area from ring position on.
    static void toDevice(snd_pcm_format_t format, float const* source, size_t sourceStride,
                         snd_pcm_channel_area_t const& area, snd_pcm_uframes_t position, snd_pcm_uframes_t ringSize,
                         unsigned int frames);
    // frames samples of the area from ring position on into destination (every destinationStride-th float).
    static void fromDevice(snd_pcm_format_t format, snd_pcm_channel_area_t const& area, snd_pcm_uframes_t position,
                           snd_pcm_uframes_t ringSize, float* destination, size_t destinationStride,
                           unsigned int frames);
};

} // namespace mvr::preferences
