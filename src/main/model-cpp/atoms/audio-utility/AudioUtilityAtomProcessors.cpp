/*
 * Turns input buffers into one chunk of output per processf call for seven small processors. A
 * call looks up its buffers, settles missing inputs, then clears, copies or writes the output
 * itself: afterWrite(true) follows a constant pattern, afterWrite(false) a run of interleaved
 * frames. A buffer's state serves as the distance between its frames, 0 for a compressed one, so
 * one loop can read both forms. What outlives a chunk is the shifter's carriers and filters and
 * the noise seed; the other processors work from the current inputs alone.
 */
#include "src/main/model-cpp/atoms/audio-utility/AudioUtilityAtomProcessors.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/SampleFormatConversion.h"
#include "src/main/cpp/port/EventInport.h"
#include "src/main/include/engine/event/Events.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mvr::common_atoms {

namespace {

// Sizes the array of input pointers that the interleaver keeps on its stack, so the loops that
// fill and read it must stay below this.
constexpr unsigned MAX_CHANNELS = 8;
// The half-band filters of the shifter's two branches: the steep sixth-order pair.
constexpr unsigned HALFBAND_ORDER = 6;
constexpr bool HALFBAND_STEEP = true;

// Null when the port does not exist. The cast is unchecked, so the index must name an audio
// output.
engine::AudioBuffer* outputOf(engine::Processor* processor, unsigned index) {
    auto* port = static_cast<engine::AudioOutport*>(processor->getOutport(index));
    return port != nullptr ? port->getBuffer() : nullptr;
}

// The smaller of the chunk length and the output's capacity, so that loops over the result never
// write past the buffer.
unsigned framesOf(engine::Context const* context, engine::AudioBuffer const* out) {
    return std::min(context->getLen(), out->getFrames());
}

// Every slot of the pattern of a compressed buffer of the buffer's channel count from value(channel).
template <typename F>
void writePattern(engine::AudioBuffer& out, F value) {
    // At least 1, because the modulo below would otherwise divide by zero for a buffer without
    // channels.
    unsigned const channels = std::max(1u, std::min(out.getChannels(), engine::AudioBuffer::PATTERN_SLOTS));
    // The channels repeat through the slots: a stereo buffer gets value(0), value(1), value(0),
    // value(1) and so on.
    for (unsigned j = 0; j < engine::AudioBuffer::PATTERN_SLOTS; ++j)
        out.data()[j] = value(j % channels);
    out.afterWrite(true);
}

} // namespace

// --- Frequency shifter ---

FrequencyShifterAtomProcessor::FrequencyShifterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                             engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mInPhaseFilter(HALFBAND_ORDER, HALFBAND_STEEP, spec.actualBufferSize(env)),
      mQuadratureFilter(HALFBAND_ORDER, HALFBAND_STEEP, spec.actualBufferSize(env)) {
    // The ports have to exist before chooseProcessFunc can read the channel count of the output.
    createPorts(spec, env);
    updateNeedProcess();
    // Coefficients and a reset state are set once, here; processf relies on both and never loads
    // or resets them itself.
    mInPhaseFilter.loadCoefficients();
    mInPhaseFilter.reset();
    mQuadratureFilter.loadCoefficients();
    mQuadratureFilter.reset();
}

// The channel count is settled here once instead of per chunk. Any count but 2, and a missing
// output, selects the mono version, which checks again when it runs.
engine::ProcessableAndProcessFunc FrequencyShifterAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    engine::AudioBuffer* out = outputOf(this, 0);
    if (out != nullptr && out->getChannels() == 2)
        return engine::ProcessableAndProcessFunc::of(this, &FrequencyShifterAtomProcessor::processf<true>);
    return engine::ProcessableAndProcessFunc::of(this, &FrequencyShifterAtomProcessor::processf<false>);
}

// Audio thread.
template <bool STEREO>
void FrequencyShifterAtomProcessor::processf(engine::Context const* context) {
    constexpr unsigned C = STEREO ? 2 : 1;
    engine::AudioBuffer* out = outputOf(this, 0);
    if (out == nullptr)
        return;
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    engine::AudioBuffer const* shift = getInputAudioBuffer(1);
    // Besides a missing input this catches an output whose channel count does not fit the chosen
    // version, for example four channels with the mono one. It gives silence, since the loops
    // below assume exactly C channels.
    if (in == nullptr || out->getChannels() != C) {
        out->clear();
        return;
    }
    unsigned const frames = framesOf(context, out);
    // Radians per sample for one Hz: at 48000 Hz a shift of 100 Hz becomes about 0.0131.
    double const perHz = 2 * std::numbers::pi / context->getSampleRate();
    double const quarter = std::numbers::pi / 2;
    // Reads the first frame only, so the shift is constant within a chunk. A one-channel shift
    // serves both sides, and no shift input means 0 Hz.
    auto shiftOf = [shift](unsigned channel) {
        if (shift == nullptr)
            return 0.0f;
        return shift->data()[std::min(channel, shift->getChannels() - 1)];
    };
    // The rate of B minus the rate of A always equals the shift, and neither falls below pi/2. A
    // shift of 0.1 leaves A at pi/2 and sets B to pi/2 + 0.1; a shift of -0.1 sets A to pi/2 + 0.1
    // and leaves B at pi/2.
    if constexpr (STEREO) {
        double const left = shiftOf(0) * perHz, right = shiftOf(1) * perHz;
        mCarrierA.setRate(quarter - std::min(left, 0.0), quarter - std::min(right, 0.0));
        mCarrierB.setRate(quarter + std::max(left, 0.0), quarter + std::max(right, 0.0));
    } else {
        double const omega = shiftOf(0) * perHz;
        mCarrierA.setRate(quarter - std::min(omega, 0.0));
        mCarrierB.setRate(quarter + std::max(omega, 0.0));
    }
    QUENDA_STACK_AUDIO_BUFFER(inPhase, frames, C);
    QUENDA_STACK_AUDIO_BUFFER(quadrature, frames, C);
    mCarrierA.processMultiply(*in, *inPhase, *quadrature, frames);
    if constexpr (STEREO) {
        // A compressed product holds just its pattern, not a full run of frames, so there is
        // nothing for the filter to run over.
        if (!inPhase->isCompressed())
            mInPhaseFilter.processBlock(inPhase->data(), frames);
        if (!quadrature->isCompressed())
            mQuadratureFilter.processBlock(quadrature->data(), frames);
    } else if (!inPhase->isCompressed() && !quadrature->isCompressed()) {
        // The stereo filter runs the two mono branches as its two channels.
        QUENDA_STACK_AUDIO_BUFFER(pair, frames, 2);
        // Frame f of the pair holds the in-phase sample at 2f and the quadrature sample at 2f + 1.
        // One filter then treats both branches alike, and mQuadratureFilter stays idle in mono.
        float* p = pair->data();
        for (unsigned f = 0; f < frames; ++f) {
            p[2 * f] = inPhase->data()[f];
            p[2 * f + 1] = quadrature->data()[f];
        }
        mInPhaseFilter.processBlock(p, frames);
        for (unsigned f = 0; f < frames; ++f) {
            inPhase->data()[f] = p[2 * f];
            quadrature->data()[f] = p[2 * f + 1];
        }
    }
    // B has to be applied after the low-pass: the filters remove the upper image made by carrier
    // A, which would otherwise be shifted along with the wanted one.
    mCarrierB.processMultiplyInPlace(*inPhase, *quadrature, frames);
    // Multiplying by A splits the signal into two images of half amplitude and the filters keep
    // one, so the factor 2 brings the sum back to the input's level.
    out->addThenMultiplyTo(*inPhase, *quadrature, 2.0f, frames);
}

// The header only declares the template, so code in other files that uses processf needs these two
// instantiations to link.
template void FrequencyShifterAtomProcessor::processf<true>(engine::Context const*);
template void FrequencyShifterAtomProcessor::processf<false>(engine::Context const*);

// --- Stereo width ---

StereoWidthAtomProcessor::StereoWidthAtomProcessor(engine::ProcessorSpecification const& spec,
                                                   engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), std::max(1u, spec.outPorts().numChannels(0))) {}

engine::Inport* StereoWidthAtomProcessor::getInport(unsigned int index) {
    switch (index) {
    case 0:
        return &mSignal;
    case 1:
        return &mWidth;
    default:
        return nullptr;
    }
}

// Audio thread.
void StereoWidthAtomProcessor::processf(engine::Context const* context) {
    // Silence is handled first, then signals without a side part, so the main loop can rely on two
    // channels at both ends.
    engine::AudioBuffer* out = mOutport.getBuffer();
    engine::AudioBuffer const* in = mSignal.getBuffer();
    if (in == nullptr || (in->isCompressed() && in->isSilent())) {
        out->clear();
        return;
    }
    unsigned const frames = framesOf(context, out);
    // With one channel on either side there is no left-right difference to scale, so the width has
    // no effect.
    if (in->getChannels() == 1 || out->getChannels() == 1) {
        out->copyTo(*in, frames);
        return;
    }
    engine::AudioBuffer const* width = mWidth.getBuffer();
    // As strides, the states let the loop read any mix of full and compressed inputs: a stride of
    // 0 rereads the first frame each time.
    unsigned const stride = unsigned(in->state);
    unsigned const widthStride = width != nullptr ? unsigned(width->state) : 0;
    float const* w = width != nullptr ? width->data() : nullptr;
    unsigned const channels = out->getChannels();
    float const* x = in->data();
    float* y = out->data();
    for (unsigned f = 0; f < frames; ++f) {
        float const l = x[size_t(f) * stride], r = x[size_t(f) * stride + 1];
        float const mid = (l + r) * 0.5f;
        // An unconnected width counts as 1, which restores l and r. For l = 1 and r = 0, mid is
        // 0.5: width 0 gives 0.5 and 0.5, width 1 gives 1 and 0, width 2 gives 1.5 and -0.5. The
        // width is not clamped.
        float const side = (w != nullptr ? w[size_t(f) * widthStride] : 1.0f) * 0.5f * (l - r);
        y[size_t(f) * channels] = mid + side;
        y[size_t(f) * channels + 1] = mid - side;
        // Channels past the second carry no signal, but they must be written because the whole
        // buffer is declared as full frames below.
        for (unsigned c = 2; c < channels; ++c)
            y[size_t(f) * channels + c] = 0;
    }
    out->afterWrite(false);
}

// --- Noise ---

NoiseProcessor::NoiseProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), std::max(1u, spec.outPorts().numChannels(0))),
      mSeed(uint32_t(std::rand())) {}

// Audio thread.
void NoiseProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutport.getBuffer();
    unsigned const frames = framesOf(context, out);
    // Counts samples, not frames, so every channel gets values of its own: 64 stereo frames take
    // 128. The seed is passed by address and kept in the processor, which lets the sequence run on
    // from chunk to chunk.
    engine::randUniformDirect(out->data(), int(frames * out->getChannels()), -1.0f, 1.0f, &mSeed);
    out->afterWrite(false);
}

// --- Interleave ---

InterleaveProcessor::InterleaveProcessor(engine::ProcessorSpecification const& spec,
                                         engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
}

// Audio thread.
void InterleaveProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(this, 0);
    if (out == nullptr)
        return;
    unsigned const channels = std::min(out->getChannels(), MAX_CHANNELS);
    // There is no sample to write without channels; the output is just marked as compressed.
    if (channels == 0) {
        out->state = 0;
        return;
    }
    engine::AudioBuffer const* inputs[MAX_CHANNELS] = {};
    bool allCompressed = true;
    // Entries without a matching inport stay null and count as silent, so they do not prevent a
    // compressed result.
    for (unsigned k = 0; k < channels && k < numInports(); ++k) {
        inputs[k] = getInputAudioBuffer(k);
        allCompressed = allCompressed && (inputs[k] == nullptr || inputs[k]->isCompressed());
    }
    // All inputs are constant, so one value per channel describes the chunk: a constant 0.3 on
    // input 0 and nothing on input 1 gives the pattern 0.3, 0, 0.3, 0.
    if (allCompressed) {
        writePattern(*out, [&](unsigned k) { return inputs[k] != nullptr ? inputs[k]->data()[0] : 0.0f; });
        return;
    }
    unsigned const frames = framesOf(context, out);
    float* y = out->data();
    for (unsigned k = 0; k < channels; ++k) {
        engine::AudioBuffer const* in = inputs[k];
        if (in == nullptr) {
            for (unsigned f = 0; f < frames; ++f)
                y[size_t(f) * channels + k] = 0;
            continue;
        }
        // A compressed input among full ones has stride 0 and repeats its constant. Only the first
        // channel of an input is read.
        unsigned const stride = unsigned(in->state);
        float const* x = in->data();
        for (unsigned f = 0; f < frames; ++f)
            y[size_t(f) * channels + k] = x[size_t(f) * stride];
    }
    out->afterWrite(false);
}

// --- Deinterleave ---

DeinterleaveProcessor::DeinterleaveProcessor(engine::ProcessorSpecification const& spec,
                                             engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
}

// Audio thread.
void DeinterleaveProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    if (in == nullptr)
        return;
    unsigned const channels = std::min(in->getChannels(), MAX_CHANNELS);
    if (channels == 0)
        return;
    // Outputs past the last input channel are still written, with zeros, so they hold no samples
    // from an earlier chunk.
    for (unsigned k = 0; k < numOutports(); ++k) {
        engine::AudioBuffer* out = outputOf(this, k);
        if (out == nullptr)
            continue;
        // Slot k of the pattern is the constant of channel k, so the output can stay compressed
        // too.
        if (in->isCompressed()) {
            float const value = k < channels ? in->data()[k] : 0.0f;
            writePattern(*out, [value](unsigned) { return value; });
            continue;
        }
        unsigned const frames = framesOf(context, out);
        unsigned const outChannels = out->getChannels();
        float* y = out->data();
        for (unsigned f = 0; f < frames; ++f) {
            // For a stereo input, output 1 takes frame 3 from index 3 x 2 + 1 = 7. The sample is
            // copied to all channels of the output.
            float const v = k < channels ? in->data()[size_t(f) * channels + k] : 0.0f;
            for (unsigned c = 0; c < outChannels; ++c)
                y[size_t(f) * outChannels + c] = v;
        }
        out->afterWrite(false);
    }
}

// --- Multiplexer ---

MultiplexerAtomProcessor::MultiplexerAtomProcessor(engine::ProcessorSpecification const& spec,
                                                   engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
}

// Audio thread.
void MultiplexerAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = outputOf(this, 0);
    if (out == nullptr)
        return;
    // Port 0 is the selector, so one inport fewer carries audio.
    int32_t const inputs = int32_t(numInports()) - 1;
    auto const* selector = static_cast<engine::DiscreteParameterInport const*>(getInport(0));
    // Without a connected selector the event path is skipped and the first audio input is used.
    bool const connected = selector != nullptr && selector->isConnected();
    // The input that selector value k names, or null for silence.
    auto source = [&](int32_t k) -> engine::AudioBuffer const* {
        return k >= 0 && k < inputs ? getInputAudioBuffer(unsigned(k) + 1) : nullptr;
    };
    unsigned const frames = framesOf(context, out);
    unsigned const channels = out->getChannels();
    // The selection may change within the chunk, so the source is looked up again for each frame.
    if (connected && selector->hasEventsInThisBlock()) {
        engine::EventBufferBase const* events = selector->getEventBuffer();
        unsigned const count = events->getCount();
        unsigned index = 0;
        float* y = out->data();
        for (unsigned i = 0; i < frames; ++i) {
            // Event times count 256 units per frame, so frame 10 is at 2560.
            auto const time = engine::time_fx1616(i * 256);
            // Moves on to the last record that is due at this frame; of several with the same time
            // the last one wins. Record 0 is used without a time test, so there is a selection
            // from the first frame on.
            while (index + 1 < count && events->getTimeAt(index + 1) <= time)
                ++index;
            engine::AudioBuffer const* in =
                source(static_cast<engine::IntEvent const*>(events->getRecord(index))->value);
            // The last channel of a narrower input repeats, so a mono input reaches both sides of
            // a stereo output. The state as stride covers compressed inputs.
            for (unsigned c = 0; c < channels; ++c)
                y[size_t(i) * channels + c] =
                    in != nullptr ? in->data()[size_t(i) * unsigned(in->state) + std::min(c, in->getChannels() - 1)]
                                  : 0.0f;
        }
        out->afterWrite(false);
        return;
    }
    // One selection holds for the whole chunk, so the cheapest way that fits the channel counts is
    // chosen below.
    engine::AudioBuffer const* in = source(connected ? selector->getLastIntEvent(0) : 0);
    if (in == nullptr) {
        out->clear();
    } else if (in->getChannels() == channels) {
        out->copyTo(*in, frames);
    } else if (in->isCompressed()) {
        // The input is constant but differs in channel count; rebuilding the pattern, with the
        // last channel repeated where needed, keeps the output compressed.
        writePattern(*out, [in](unsigned c) { return in->data()[std::min(c, in->getChannels() - 1)]; });
    } else {
        float* y = out->data();
        for (unsigned i = 0; i < frames; ++i)
            for (unsigned c = 0; c < channels; ++c)
                y[size_t(i) * channels + c] =
                    in->data()[size_t(i) * in->getChannels() + std::min(c, in->getChannels() - 1)];
        out->afterWrite(false);
    }
}

// --- Velocity amp multiplier ---

VelocityAmpMultiplierAtomProcessor::VelocityAmpMultiplierAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                       engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), std::max(1u, spec.outPorts().numChannels(0))) {}

engine::Inport* VelocityAmpMultiplierAtomProcessor::getInport(unsigned int index) {
    switch (index) {
    case 0:
        return &mSignal;
    case 1:
        return &mVelocity;
    case 2:
        return &mRange;
    default:
        return nullptr;
    }
}

// Audio thread.
void VelocityAmpMultiplierAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutport.getBuffer();
    engine::AudioBuffer const* signal = mSignal.getBuffer();
    engine::AudioBuffer const* velocity = mVelocity.getBuffer();
    engine::AudioBuffer const* range = mRange.getBuffer();
    if (signal == nullptr) {
        out->clear();
        return;
    }
    unsigned const frames = framesOf(context, out);
    // The gain needs both values; if either is missing the signal passes at its own level.
    if (velocity == nullptr || range == nullptr) {
        out->copyTo(*signal, frames);
        return;
    }
    // ln(10) / 20: 10^(x / 20) = e^(x ln(10) / 20).
    constexpr float DB_TO_EXPONENT = 0.115129255f;
    QUENDA_STACK_AUDIO_BUFFER(gain, frames, 1);
    // Builds the gain in place: velocity 0.5 and range 40 dB give -0.5, then -20 dB, then -2.303,
    // then a factor of 0.1. Velocity 1 gives a factor of 1 whatever the range.
    gain->subTo(*velocity, 1.0f, frames);
    gain->mul(*range, frames);
    gain->mul(DB_TO_EXPONENT, frames);
    gain->exp(engine::FPU_PRECISION_21_BITS, frames);
    // The gain has one channel and applies to all channels of a frame. The two common layouts use
    // versions with fixed channel counts, anything else the general one.
    if (signal->getChannels() == 2 && out->getChannels() == 2)
        out->mulTo<2, 1>(*signal, *gain, frames);
    else if (signal->getChannels() == 1 && out->getChannels() == 1)
        out->mulTo<1, 1>(*signal, *gain, frames);
    else
        out->mulTo(*signal, *gain, frames);
}

} // namespace mvr::common_atoms
