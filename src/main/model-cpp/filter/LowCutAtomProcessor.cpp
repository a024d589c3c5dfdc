/*
 * Copies the signal input to the output, clears the output when there is no input, and adapts the
 * channels when the counts differ.
 */
#include "src/main/model-cpp/filter/LowCutAtomProcessor.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"

namespace mvr::common_atoms {

void LowCutAtomProcessor::processf(engine::Context const* context) {
    auto* outport = dynamic_cast<engine::AudioOutport*>(getOutport(0));
    engine::AudioBuffer* out = outport ? outport->getBuffer() : nullptr;
    if (out == nullptr)
        return;
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    uint32_t const frames = context->getLen();
    if (in == nullptr) {
        out->clear();
    } else if (in->getChannels() == out->getChannels()) {
        // The input is const, so despite its name copyTo fills out from its argument here.
        out->copyTo(*in, frames);
    } else {
        // Surplus input channels are dropped and missing ones are written as 0: a mono sample x
        // becomes (x, 0) in a stereo output.
        uint32_t const oc = out->getChannels(), ic = in->getChannels(), stride = uint32_t(in->state);
        for (uint32_t i = 0; i < frames; ++i)
            for (uint32_t c = 0; c < oc; ++c)
                out->data()[size_t(i) * oc + c] = c < ic ? in->data()[size_t(i) * stride + c] : 0.0f;
        out->afterWrite(false);
    }
}

} // namespace mvr::common_atoms
