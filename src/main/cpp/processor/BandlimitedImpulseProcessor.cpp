#include "src/main/cpp/processor/BandlimitedImpulseProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"

#include <algorithm>
#include <cstring>

namespace engine {

BandlimitedImpulseProcessor::BandlimitedImpulseProcessor(ProcessorSpecification const& spec,
                                                         ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

ProcessableAndProcessFunc BandlimitedImpulseProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &BandlimitedImpulseProcessor::processf);
}

unsigned int BandlimitedImpulseProcessor::requiredOutportSize(unsigned int, unsigned int frames) {
    return frames + TAPS;
}

void BandlimitedImpulseProcessor::processf(Context const* context) {
    AudioBuffer* out = static_cast<AudioOutport*>(getOutport(0))->getBuffer();
    if (out == nullptr)
        return;
    auto const* inport = static_cast<EventInport const*>(getInport(0));
    EventBufferBase const* events = inport->getEventBuffer();
    unsigned count = events ? events->getCount() : 0;
    if (count == 0 && mTailLength == 0)
        return out->clear();
    uint32_t channels = out->getChannels();
    // The shared impulse is written as mono or as the same signal on both channels of a stereo pair.
    if (channels > 2)
        return out->clear();
    uint32_t frames = std::min(context->getLen(), out->getFrames() - TAPS);
    float* data = out->data();
    if (mTailLength != 0) {
        std::memmove(data, data + mTailLength, channels * TAPS * sizeof(float));
        std::memset(data + channels * TAPS, 0, size_t(channels) * frames * sizeof(float));
    } else {
        std::memset(data, 0, size_t(channels) * (frames + TAPS) * sizeof(float));
    }
    auto const& table = shared_constants::sinc_table_default;
    bool added = false;
    for (unsigned i = 0; i < count; ++i) {
        auto const* event = static_cast<FloatEvent const*>(events->getRecord(i));
        // Only events inside the chunk are placed; others would write outside the buffer.
        if (event->time < 0 || uint32_t(event->time >> 8) >= frames)
            continue;
        // A table row for phase f peaks at tap 7 + f: written from the frame after the event's, the impulse
        // peaks exactly the reported latency after the event.
        uint32_t start = (uint32_t(event->time) >> 8) + 1;
        float const* taps = table.entry(int(uint32_t(event->time) & 0xFFu));
        float* dst = data + size_t(start) * channels;
        for (unsigned j = 0; j < TAPS; ++j)
            for (uint32_t c = 0; c < channels; ++c)
                dst[j * channels + c] += event->value * taps[j];
        added = true;
    }
    // The carried frames were all written out when the chunk is at least as long as the impulse.
    mTailLength = added || (mTailLength != 0 && frames < TAPS) ? channels * frames : 0;
    out->afterWrite(false);
}

} // namespace engine
