/*
 * Stateless helpers for chain containers: one filters a note event and moves it to another
 * channel, one gathers several note outputs into a single buffer, one copies a pair of channels
 * with a level check. None calls another, and results go only into objects the caller passes in.
 */
#include "src/main/model-cpp/device/NestedChainRouting.h"

#include "src/main/cpp/dsp/AudioBuffer.h"

#include <array>

namespace mvr::core::nestedchains {

bool routeToChain(engine::NoteEvent const& event, int32_t filterChannel, int32_t overrideChannel,
                  engine::NoteEvent* routed) {
    // The event's channel is masked to its low four bits but the filter is not, so a filter of 16
    // or more matches nothing. On refusal *routed keeps what it held.
    if (filterChannel != ANY_CHANNEL && filterChannel != (event.channel & 0x0F))
        return false;
    *routed = event;
    if (overrideChannel != ANY_CHANNEL) {
        routed->channel = overrideChannel & 0x0F;
        // The low four bits of the status byte are the channel: 0x93 with override 5 becomes 0x95.
        if (event.type == engine::NoteEvent::WRAPPED_MIDI)
            routed->midi = (event.midi & ~0x0F) | (overrideChannel & 0x0F);
    }
    return true;
}

void mergeByFrame(engine::EventBufferBase const* const* outputs, unsigned count, unsigned frames,
                  engine::EventBuffer<engine::NoteEvent>& out) {
    constexpr unsigned MAX_OUTPUTS = 1024;
    std::array<uint16_t, MAX_OUTPUTS> next{};
    count = count < MAX_OUTPUTS ? count : MAX_OUTPUTS;
    for (unsigned frame = 0; frame <= frames; ++frame) {
        bool const last = frame == frames;
        for (unsigned o = 0; o < count; ++o) {
            engine::EventBufferBase const* output = outputs[o];
            if (output == nullptr)
                continue;
            // Each output is read from where the last frame left off, and the break relies on its
            // events being in time order. An event at time 700 has 700 >> 8 = 2, so it waits for
            // frame 2.
            while (next[o] < output->getCount()) {
                auto const* event = static_cast<engine::NoteEvent const*>(output->getRecord(next[o]));
                int32_t const at = event->time >> 8;
                if (!last && at > int32_t(frame))
                    break;
                out.addEvent(*event);
                ++next[o];
            }
        }
    }
}

bool feedOutputPair(float const* const* channels, int32_t channelCount, int32_t left, int32_t right, uint32_t frames,
                    engine::AudioBuffer& input) {
    if (left < 0 || right < 0 || left >= channelCount || right >= channelCount)
        return false;
    float const* pair[2] = {channels[left], channels[right]};
    float const peak = input.fromChannelArrayWithMaxAsOutput(pair, frames);
    // A peak of exactly MAX_PEAK, or any between the two bounds, leaves the copied samples as they
    // are.
    if (peak > MAX_PEAK)
        input.limitRange(-MAX_PEAK, MAX_PEAK, frames);
    else if (peak < SILENCE_PEAK)
        input.clear();
    return true;
}

} // namespace mvr::core::nestedchains
