/*
 * Gathers input samples into frames of N and blends the power of each full frame into the shared
 * record. processFromAudioInput fills mFrame and calls analyseFrame, which fetches the bins from
 * the base's beginSpectrum and then runs the window, the transform and the smoothing through
 * mScratch. Overlap and window come from the constructor or from messages, and both paths end in
 * setOverlap and setWindow. Between samples mFill stays below N, which the write into mFrame
 * relies on.
 */
#include "src/main/model-cpp/analysis/SpectrumAnalyserComponentNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/vecmath/RealFft.h"
#include "src/main/model-cpp/analysis/SpectrumAnalyserComponent.h"
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::core {

// The base is built first, so getOrder() and getSize() already give the limited order here. mFft
// has to stay declared before mWork, whose size it supplies.
SpectrumAnalyserComponentNode::SpectrumAnalyserComponentNode(SpectrumAnalyserComponent const* component)
    : SpectrumReadoutComponentNode(component), mFft(vecmath::RealFft::create(getOrder(), vecmath::FFT_DIV_FWD_BY_N)),
      mFrame(new float[getSize()]()), mScratch(new float[getSize()]()),
      mWork(new unsigned char[mFft->workBufferBytes()]) {
    setOverlap(component->getOverlap());
    setWindow(component->getWindowFunction() != nullptr ? component->getWindowFunction()->get() : 0);
}

SpectrumAnalyserComponentNode::~SpectrumAnalyserComponentNode() = default;

void SpectrumAnalyserComponentNode::setOverlap(double overlap) {
    uint32_t const size = getSize();
    // The overlap is also the smoothing factor: at 1 a spectrum would never leave its first value while a
    // frame is analysed every sample, so it stops one sample short of a full frame.
    mOverlap = std::isnan(overlap) ? 0.0 : std::clamp(overlap, 0.0, 1.0 - 1.0 / double(size));
    // With N = 1024 and an overlap of 0.75, 768 samples stay and a frame is analysed every 256.
    // The min leaves room for at least one new sample per frame.
    mKeep = std::min(size - 1, uint32_t(double(size) * mOverlap));
    mFill = std::min(mFill, size - 1);
}

void SpectrumAnalyserComponentNode::setWindow(int32_t id) {
    // Keeps the id as requested, even when the table of another window is used below.
    mWindowId = id;
    // "HFT248D" has no table: the flat-top window next to it stands in, so that the readout does not go
    // dark under the tables' zero block.
    WindowFunctionEnum const window =
        id == int32_t(WindowFunctionEnum::HFT248D) ? WindowFunctionEnum::HFT223D : WindowFunctionEnum(id);
    mWindow = common_atoms::getWindowFunction(window, getOrder());
}

void SpectrumAnalyserComponentNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A window or overlap message without a value changes nothing here and goes on to the base's
    // handler.
    bool const valued = arguments != nullptr && arguments->getCount() > 0;
    if (message == SET_WINDOW && valued)
        setWindow(arguments->getInt(0));
    else if (message == SET_OVERLAP && valued)
        setOverlap(arguments->getDouble(0));
    else
        SpectrumReadoutComponentNode::onMessage(message, arguments);
}

engine::ProcessableAndProcessFunc SpectrumAnalyserComponentNode::chooseProcessFunc(engine::ProcessableOptions*) {
    // processFromAudioInput uses input() without a null check and depends on this test.
    if (!isUpdatedByEngine() || input() == nullptr)
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &SpectrumAnalyserComponentNode::processFromAudioInput);
}

// Audio thread.
void SpectrumAnalyserComponentNode::processFromAudioInput(engine::Context const* context) {
    // Leaves before any sample is taken, so a partly filled frame waits and later continues with
    // the samples that come then.
    if (getRecord(getRecordBytes()) == nullptr || !isUpdatedByEngine())
        return;
    engine::AudioBuffer const* buffer = static_cast<engine::AudioOutport const*>(input())->getBuffer();
    if (buffer == nullptr)
        return;
    float const* data = buffer->data();
    // A compressed buffer is read as one value that holds for the whole block: stride 0 repeats
    // data[0] for each frame.
    size_t const stride = buffer->isCompressed() ? 0 : size_t(buffer->state);
    uint32_t const size = getSize();
    for (uint32_t i = 0, frames = context->getLen(); i < frames; ++i) {
        mFrame[mFill++] = data[i * stride];
        if (mFill < size)
            continue;
        analyseFrame();
        // Moves the newest samples to the front: with N = 4 and keep = 2, samples 2 and 3 become 0
        // and 1, and two more complete the next frame. The ranges overlap once keep exceeds N / 2,
        // hence memmove.
        std::memmove(mFrame.get(), mFrame.get() + (size - mKeep), mKeep * sizeof(float));
        mFill = mKeep;
    }
}

void SpectrumAnalyserComponentNode::applyWindow(float const* frame, float const* window, float* out, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i)
        out[i] = frame[i] * window[i];
}

void SpectrumAnalyserComponentNode::smoothPowerFromPack(float const* pack, uint32_t size, double overlap, float* bins) {
    double const o = overlap;
    for (uint32_t k = 0, half = size / 2; k < half; ++k) {
        // Bin 0 has no imaginary part in this layout, which shifts the others by one: bin 1 reads
        // pack[1] and pack[2], bin 2 reads pack[3] and pack[4].
        double const re = pack[k == 0 ? 0 : 2 * k - 1];
        double const im = k == 0 ? 0.0 : pack[2 * k];
        float previous;
        std::memcpy(&previous, bins + k, sizeof previous);
        // The previous value comes from the record itself, so the smoothing has no other state.
        // With o = 0.75 and a steady power of 1, a bin starting at 0 goes to 0.25, then 0.4375.
        float const smoothed = float((re * re + im * im) * (1.0 - o) + double(previous) * o);
        std::memcpy(bins + k, &smoothed, sizeof smoothed);
    }
}

void SpectrumAnalyserComponentNode::analyseFrame() {
    // Asked for first, so that without a record neither the transform nor the counter runs; the
    // caller still advances the frame.
    float* bins = beginSpectrum();
    if (bins == nullptr)
        return;
    uint32_t const size = getSize();
    applyWindow(mFrame.get(), mWindow, mScratch.get(), size);
    mFft->forwardToPack(mScratch.get(), mScratch.get(), mWork.get());
    smoothPowerFromPack(mScratch.get(), size, mOverlap, bins);
}

} // namespace mvr::core
