/*
 * Watches a mode stream and three control signals, and emits new biquad coefficients when a
 * sampled input differs from the one last used. Each block clears the outport, then compares whole
 * buffers with the remembered inputs, and walks the frames only if that comparison fails. The
 * remembered inputs are written together just before the coefficients are computed, so they
 * describe the latest event sent. The hold counter survives from block to block, which keeps the
 * spacing of examinations independent of block length.
 */
#include "src/main/cpp/processor/BiquadCoeffProcessor.h"

#include "base/core/Assert.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/cpp/port/EventOutport.h"

#include <cmath>
#include <string>

namespace engine {

namespace {

// The place this report has always named, kept so that reports read the same.
constexpr char const* UNKNOWN_TYPE_REPORT_FILE = "src/main/cpp/processor/BiquadCoeffProcessor";
constexpr int UNKNOWN_TYPE_REPORT_LINE = 124;

// Each slot has to match exactly; one differing slot, or an uncompressed buffer, counts as a
// change and sends processf to its frame loop.
bool patternEquals(AudioBuffer const* buffer, float value) {
    if (!buffer->isCompressed())
        return false;
    float const* pattern = buffer->data();
    for (uint32_t i = 0; i < AudioBuffer::PATTERN_SLOTS; ++i)
        if (pattern[i] != value)
            return false;
    return true;
}

} // namespace

BiquadCoeffProcessor::BiquadCoeffProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

ProcessableAndProcessFunc BiquadCoeffProcessor::chooseProcessFunc(ProcessableOptions*) {
    return ProcessableAndProcessFunc::of(this, &BiquadCoeffProcessor::processf);
}

BiquadCoeff<double> BiquadCoeffProcessor::calcCoefficients(float frequency, float gain, float q, FilterType type,
                                                           double sampleRate) {
    BiquadCoeff<double> c;
    // Checked before anything else, so at gain 1 neither the frequency nor Q affects these types.
    if ((type == PEAK || type == PEAK2 || type == LOSHELF || type == HISHELF) && gain == 1.0f)
        return c.fromCoefficients(1, 0, 0, 1, 0, 0);
    if (type > HISHELF)
        base::core::abort(base::core::String(base::core::StringBuilder("Illegal state: ") +
                                             "Unknown FilterType: " + std::to_string(unsigned(type))),
                          UNKNOWN_TYPE_REPORT_FILE, UNKNOWN_TYPE_REPORT_LINE);
    // Angular frequency in radians per sample: 12000 Hz at a sample rate of 48000 gives 0.25 * 2 *
    // pi, about 1.571.
    double omega = double(frequency) / sampleRate * 2.0 * M_PI;
    switch (type) {
    case LOWPASS:
        return c.calcLowpass(omega, q);
    case HIGHPASS:
        return c.calcHighpass(omega, q);
    case BANDPASS:
        return c.calcBandpass(omega, q);
    case ALLPASS:
        return c.calcAllpass(omega, q);
    case NOTCH:
        return c.calcNotch(omega, q);
    case LOSHELF:
        return c.calcLoShelf(omega, gain, q);
    case HISHELF:
        return c.calcHiShelf(omega, gain, q);
    case PEAK:
    case PEAK2:
        return c.calcPeak(omega, gain, q);
    }
    return c;
}

bool BiquadCoeffProcessor::inputsUnchanged(AudioBuffer const* frequency, AudioBuffer const* gain,
                                           AudioBuffer const* q) {
    if (!patternEquals(frequency, mLastFrequency) || !patternEquals(q, mLastQ))
        return false;
    if (!gain->isCompressed() || !gain->compressedValueEquals(mLastGain))
        return false;
    auto const* mode = static_cast<DiscreteParameterInport const*>(getInport(0));
    EventBufferBase const* events = mode->getEventBuffer();
    // No buffer, no event or several events count as a possible change; that costs only the frame
    // loop, which compares the type itself.
    return events != nullptr && events->getCount() == 1 &&
           filterTypeForMode(static_cast<IntEvent const*>(events->getRecord(0))->value) == mLastType;
}

void BiquadCoeffProcessor::processf(Context const* context) {
    auto* outport = static_cast<DiscreteParameterOutport*>(getOutport(0));
    outport->clear();
    auto const* mode = static_cast<DiscreteParameterInport const*>(getInport(0));
    AudioBuffer const* frequency = static_cast<AudioInport const*>(getInport(1))->getBuffer();
    AudioBuffer const* gain = static_cast<AudioInport const*>(getInport(2))->getBuffer();
    AudioBuffer const* q = static_cast<AudioInport const*>(getInport(3))->getBuffer();
    if (frequency == nullptr || gain == nullptr || q == nullptr)
        return;
    if (inputsUnchanged(frequency, gain, q)) {
        // Drops any remaining hold, so the next block that differs is examined at its frame 0
        // instead of up to 512 frames later.
        mHoldCounter = 0;
        return;
    }
    // Mapped once per block: the loop sees a single type even when the mode changes partway
    // through.
    FilterType type = filterTypeForMode(mode->getLastIntEvent());
    auto* buffer = static_cast<EventBuffer<BiquadEvent>*>(outport->getEventBuffer());
    unsigned frames = context->getLen();
    for (unsigned i = 0; i < frames; ++i) {
        // After an examination at frame 0 the counter falls from 512 to 0 over frames 1 to 512, so
        // frame 513 is next, in a later block if this one is shorter.
        if (mHoldCounter > 0) {
            --mHoldCounter;
            continue;
        }
        // The buffer state doubles as the index stride: 0 rereads element 0 for each frame, 1
        // reads element i.
        float f = frequency->data()[size_t(i) * unsigned(frequency->state)];
        float qv = q->data()[size_t(i) * unsigned(q->state)];
        float g = gain->data()[size_t(i) * unsigned(gain->state)];
        if (f != mLastFrequency || qv != mLastQ || g != mLastGain || type != mLastType) {
            mLastFrequency = f;
            mLastQ = qv;
            mLastGain = g;
            mLastType = type;
            BiquadCoeff<double> c = calcCoefficients(f, g, qv, type, context->getSampleRate());
            BiquadEvent event;
            // Event times carry 8 fractional bits, so frame 3 becomes 768.
            event.time = time_fx1616(i * 256);
            event.producerValue = mFirstComputation ? 0 : RECHECK_INTERVAL;
            c.get(event.coefficients[0], event.coefficients[1], event.coefficients[2], event.coefficients[3],
                  event.coefficients[4]);
            buffer->addEvent(event);
            mFirstComputation = false;
        }
        // Set even when nothing changed, so an input that moves during the hold and returns before
        // the next examination goes unnoticed.
        mHoldCounter = RECHECK_INTERVAL;
    }
}

} // namespace engine
