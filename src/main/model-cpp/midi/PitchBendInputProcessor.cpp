/*
 * Turns incoming MIDI events into a smoothed bend signal. The constructor fixes the range;
 * processf then hands each event to bendValue, passes the accepted values to the smoother as
 * targets and lets it fill the output buffer. Channel, range and smoother state persist between
 * chunks.
 */
#include "src/main/model-cpp/midi/PitchBendInputProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/midi/PitchBendInputAtom.h"

#include <algorithm>

namespace mvr::common_atoms {

PitchBendInputProcessor::PitchBendInputProcessor(engine::ProcessorSpecification const& spec,
                                                 engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
    if (auto const* atom = dynamic_cast<PitchBendInputAtom const*>(spec.getComponent()))
        mRange = atom->getRange();
    // Set up after the range is read, since the last argument is the full span from -range to
    // +range: 4 for the default range of 2.
    mSmoother.init(spec.localSamplerate(env), 7.0f, 0.1f, 2.0f * mRange);
}

bool PitchBendInputProcessor::bendValue(int32_t midi, int32_t channel, float range, float& value) {
    int32_t const status = midi & 0xFF;
    if ((status & 0xF0) != 0xE0 || (status & 0x0F) != channel)
        return false;
    // The third byte holds the upper seven bits, the second the lower seven. With range 2, bytes 0
    // and 96 give 12288, so (12288 - 8192) * 2 / 8192 = 1. The lowest bend gives exactly -range,
    // the highest (16383) just under +range.
    int32_t const bend = ((midi >> 16) & 0x7F) * 128 + ((midi >> 8) & 0x7F);
    value = float(bend - 8192) * range / 8192.0f;
    return true;
}

void PitchBendInputProcessor::processf(engine::Context const* context) {
    auto const* in = dynamic_cast<engine::EventInport const*>(getInport(0));
    engine::EventBufferBase const* events = in != nullptr ? in->getEventBuffer() : nullptr;
    // Smaller records could not be read as MidiEvent below.
    if (events != nullptr && events->getRecordSize() >= sizeof(engine::MidiEvent)) {
        for (unsigned i = 0; i < events->getCount(); ++i) {
            float value = 0;
            auto const* event = static_cast<engine::MidiEvent const*>(events->getRecord(i));
            if (bendValue(event->midi, mChannel, mRange, value))
                mSmoother.setTarget(value);
        }
    }
    auto* out = dynamic_cast<engine::AudioOutport*>(getOutport(0));
    engine::AudioBuffer* buffer = out != nullptr ? out->getBuffer() : nullptr;
    if (buffer == nullptr)
        return;
    // A settled smoother leaves the buffer compressed with the target.
    mSmoother.process(*buffer, std::min(context->getLen(), buffer->getFrames()));
}

} // namespace mvr::common_atoms
