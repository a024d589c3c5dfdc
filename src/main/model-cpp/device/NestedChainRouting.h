// How chain containers hand their input to their nested chains and gather what the chains give back:
// note routing by a chain's filter and override channel, the frame-ordered merge of the note outputs of
// note-effect chains, and the feeding of a plug-in output pair into its chain. Audio thread; nothing here
// allocates but the growth of event buffers.
#pragma once

#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>

namespace engine {
class AudioBuffer;
}

namespace mvr::core::nestedchains {

constexpr int32_t ANY_CHANNEL = -1;
// Peaks beyond this are limited to [-MAX_PEAK, MAX_PEAK].
constexpr float MAX_PEAK = 4.0f;
// 2^-23: a peak below this is silence.
constexpr float SILENCE_PEAK = 1.1920929e-7f;

// Whether a chain filtering on filterChannel (ANY_CHANNEL: every one) takes the event; when it does,
// *routed is the copy to deliver, on overrideChannel unless that is ANY_CHANNEL (a wrapped MIDI event
// gets the channel in its status byte too).
bool routeToChain(engine::NoteEvent const& event, int32_t filterChannel, int32_t overrideChannel,
                  engine::NoteEvent* routed);

// Appends the events of the outputs to out frame by frame: for each frame of the block, the outputs in
// order, each output's events of that frame (time >> 8). Events past the block's last frame follow at
// the end in the same order, so none is lost.
void mergeByFrame(engine::EventBufferBase const* const* outputs, unsigned count, unsigned frames,
                  engine::EventBuffer<engine::NoteEvent>& out);

// Copies plug-in output channels left and right (of channelCount, each frames long) into the chain's
// input buffer. False, and nothing written, when either index lies outside [0, channelCount). A peak
// above MAX_PEAK is limited to the range; one below SILENCE_PEAK leaves compressed silence.
bool feedOutputPair(float const* const* channels, int32_t channelCount, int32_t left, int32_t right, uint32_t frames,
                    engine::AudioBuffer& input);

} // namespace mvr::core::nestedchains
