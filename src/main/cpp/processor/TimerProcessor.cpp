/*
 * Turns a pitch signal into tick events with a phase accumulator. mAccumulator holds the distance
 * to the next tick in units of rate, so dividing it by the frequency gives samples. processf
 * clears the event buffer, walks the chunk, calls emit for each tick and stores the rest for the
 * next chunk.
 */
#include "src/main/cpp/processor/TimerProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/dsp/UnitConversions.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <cmath>

namespace engine {

namespace {

// At most one tick per sample: a pitch beyond that (or not a number) would never let the phase catch up.
float limitFrequency(float f, float rate) {
    // Written as a negation so that NaN ends here too. With 0 the loops below never run, because
    // the accumulator is never negative, and nothing is divided by zero.
    if (!(f > 0.0f))
        return 0.0f;
    return f < rate ? f : rate;
}

} // namespace

TimerProcessor::TimerProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mRate(float(int32_t(spec.localSamplerate(env)))) {
    init(spec, env);
}

ProcessableAndProcessFunc TimerProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &TimerProcessor::processf);
}

void TimerProcessor::emit(double time) {
    Event event;
    event.time = time_fx1616(std::floor(time));
    static_cast<EventBuffer<Event>*>(static_cast<EventOutport*>(getOutport(0))->getEventBuffer())->addEvent(event);
}

void TimerProcessor::processf(Context const* context) {
    auto* outport = static_cast<EventOutport*>(getOutport(0));
    outport->getEventBuffer()->clear();
    AudioBuffer const* pitch = static_cast<AudioInport const*>(getInport(0))->getBuffer();
    if (pitch == nullptr)
        return;
    unsigned frames = context->getLen();
    float a = mAccumulator;
    if (pitch->isCompressed()) {
        float f = limitFrequency(semitoneToHertz(pitch->data()[0]), mRate);
        float span = float(frames) * f;
        // At rate 48000 and 480 Hz, 256 frames span 122880. Ticks fall at a = 0, 48000 and 96000,
        // which is samples 0, 100 and 200. The remaining 21120 puts the next tick 44 samples into
        // the following chunk.
        while (a < span) {
            emit(256.0 * double(a) / double(f));
            a += mRate;
        }
        a -= span;
    } else {
        unsigned stride = unsigned(pitch->state);
        for (unsigned i = 0; i < frames; ++i) {
            float semitones = pitch->data()[size_t(i) * stride];
            float f = limitFrequency(440.0f * std::exp2((semitones - 69.0f) * 0.083333336f), mRate);
            // As f is at most the rate, one added period ends the loop. With a = 240 and f = 480
            // the tick lies half a sample after frame i.
            while (a < f) {
                emit((double(a) / double(f) + double(i)) * 256.0);
                a += mRate;
            }
            a -= f;
        }
    }
    mAccumulator = a;
}

} // namespace engine
