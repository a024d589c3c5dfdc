/*
 * Moves a delay-time offset up and down at a constant slope, so that a delay read with it shifts
 * the pitch by a steady ratio that flips at the ends of the span. The depth sets the slope, while
 * rate and time range set where it turns. Offset and direction carry over between blocks, so the
 * triangle runs on without a jump.
 */
#include "src/main/model-cpp/atoms/notes/VibratoDelaytimeModulationAtomProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/atoms/AtomInputs.h"
#include "src/main/model-cpp/atoms/notes/VibratoDelaytimeModulationAtom.h"

#include <algorithm>
#include <cmath>

namespace mvr::common_atoms {

namespace {

constexpr double RETURN_SPEED = 0.01; // seconds of offset per second

double timeRangeOf(engine::ProcessorSpecification const& spec) {
    auto const* atom = dynamic_cast<VibratoDelaytimeModulationAtom const*>(spec.getComponent());
    return atom ? atom->getTimeRangeInSeconds() : 0.05;
}

} // namespace

VibratoDelaytimeModulationAtomProcessor::VibratoDelaytimeModulationAtomProcessor(
    engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec), mTimeRange(timeRangeOf(spec)) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc
VibratoDelaytimeModulationAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &VibratoDelaytimeModulationAtomProcessor::processf);
}

void VibratoDelaytimeModulationAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id == TIME_RANGE_MESSAGE && arguments != nullptr && arguments->getCount() >= 1)
        mTimeRange = arguments->getDouble(0);
}

void VibratoDelaytimeModulationAtomProcessor::processf(engine::Context const* context) {
    auto* outport = dynamic_cast<engine::AudioOutport*>(getOutport(0));
    engine::AudioBuffer* out = outport ? outport->getBuffer() : nullptr;
    if (out == nullptr)
        return;
    double depth = firstSampleValue(*this, 1), rate = firstSampleValue(*this, 0);
    double up = std::exp2(depth / 24), down = std::exp2(-depth / 24);
    // Half a cycle lasts 0.5 / rate seconds, which at the slope up - down covers this span: depth
    // 1 and rate 5 give 0.0578 * 0.1 = 0.00578 s. A smaller time range wins, and the swing then
    // turns sooner. Zero depth at zero rate gives NaN, which std::min passes on and the check
    // below turns into 0.
    double span = std::min((up - down) * 0.5 / rate, mTimeRange);
    if (!std::isfinite(span))
        span = 0;
    double perFrame = context->getInvSampleRate();
    unsigned frames = std::min(context->getLen(), out->getFrames());
    unsigned channels = out->getChannels();
    if (span == 0 && mOffset == 0)
        return out->clear();
    float* dst = out->data();
    for (unsigned i = 0; i < frames; ++i) {
        if (span != 0) {
            mOffset += float((up - down) * mDirection * perFrame);
            if (mOffset >= span / 2)
                mDirection = -1;
            else if (mOffset <= -span / 2)
                mDirection = 1;
        } else {
            // Without a span the offset glides back and stops at exactly 0, which lets a later
            // block take the early exit above.
            float step = float(RETURN_SPEED * perFrame);
            mOffset = mOffset > 0 ? std::max(0.0f, mOffset - step) : std::min(0.0f, mOffset + step);
        }
        for (unsigned c = 0; c < channels; ++c)
            dst[size_t(i) * channels + c] = mOffset;
    }
    out->afterWrite(false);
}

} // namespace mvr::common_atoms
