/*
 * Converts between audio and spectrum events. The forward processor collects samples into a frame,
 * windows and transforms it when full, and emits an event holding the address of the spectrum,
 * then keeps the overlapping tail for the next frame. The inverse processor reads such events,
 * transforms each spectrum back and adds it to the unread rest of the previous frame. Order and
 * buffers are fixed at construction, while window and overlap can change by message. An event only
 * points at its spectrum, so it must be read before the sender finishes another frame.
 */
#include "src/main/model-cpp/atoms/fft/FftAtomProcessors.h"

#include "model-gen/mavro_core/FftOrder.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/fft/AbstractFftAtom.h"
#include "src/main/model-cpp/atoms/fft/FftAtom.h"
#include "src/main/model-cpp/atoms/fft/WindowFunctions.h"
#include "src/main/model-cpp/component/GenericModule.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace mvr::common_atoms {

namespace {

AbstractFftAtom const* atomOf(engine::ProcessorSpecification const& spec) {
    return dynamic_cast<AbstractFftAtom const*>(spec.getComponent());
}

// Falls back to ordinal 0 when the component is not a spectral atom or has no window set.
mvr::core::WindowFunctionEnum windowOf(engine::ProcessorSpecification const& spec) {
    AbstractFftAtom const* atom = atomOf(spec);
    mvr::core::WindowFunction const* window = atom ? atom->getWindowFunction() : nullptr;
    return mvr::core::WindowFunctionEnum(window ? window->getId() : 0);
}

// The forward transform divides by N, so forward followed by inverse returns the original level
// without further scaling.
std::unique_ptr<vecmath::RealFft> makeFft(int order) {
    std::unique_ptr<vecmath::RealFft> fft(vecmath::RealFft::create(order, vecmath::FFT_DIV_FWD_BY_N));
    if (!fft)
        throw std::bad_alloc();
    return fft;
}

AlignedFloats zeroed(size_t floats) {
    auto* block = static_cast<float*>(vecmath::allocateAligned(floats * sizeof(float)));
    if (block == nullptr)
        throw std::bad_alloc();
    std::memset(block, 0, floats * sizeof(float));
    return AlignedFloats(block);
}

// Rounds the byte count up to whole floats: 10 bytes need 3 floats.
AlignedFloats workFor(vecmath::RealFft const& fft) {
    return zeroed((fft.workBufferBytes() + sizeof(float) - 1) / sizeof(float));
}

// One spectrum event: its time and the spectrum's address, unaligned after the time; the record is
// padded to 16 bytes.
struct SpectrumEvent {
    engine::time_fx1616 time;
    unsigned char address[sizeof(void*)];
    unsigned char padding[4];
};
// The address sits right after the 4-byte time, where a plain pointer member would be moved to
// offset 8. The size holds with 8-byte pointers.
static_assert(sizeof(SpectrumEvent) == 16);

// The Pack layout of the first N/2 + 1 bins of a spectrum in complex form (bins 0 and N/2 real).
void complexToPack(float const* spectrum, float* pack, uint32_t n) {
    // For N = 8, the real part of bin 0 goes first, floats 2 to 7 (bins 1 to 3) follow, and float
    // 8 (bin 4) goes last. The mirrored upper bins are not read.
    pack[0] = spectrum[0];
    std::memcpy(pack + 1, spectrum + 2, (n - 2) * sizeof(float));
    pack[n - 1] = spectrum[n];
}

} // namespace

// Both processors take their order from here, so atoms with the same settings agree on the frame
// size. Without an atom, the default order is clamped in the same way.
int effectiveFftOrder(engine::ProcessorSpecification const& spec) {
    AbstractFftAtom const* atom = atomOf(spec);
    return atom ? atom->getEffectiveFFTOrder()
                : std::clamp(mvr::core::GenericModule::getEnclosingFFTOrder(nullptr), MIN_WINDOW_ORDER,
                             MAX_WINDOW_ORDER);
}

AbstractFftAtomProcessor::AbstractFftAtomProcessor(engine::ProcessorSpecification const& spec,
                                                   engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
}

engine::ProcessableAndProcessFunc AbstractFftAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &AbstractFftAtomProcessor::processf);
}

FftAtomProcessor::FftAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const&)
    : FixedPortsProcessor(spec), mOutport(SPECTRUM_PORT_TYPE, OUTPORT_CAPACITY), mOrder(effectiveFftOrder(spec)),
      mWork(zeroed(2 * size_t(getSize()) + 2)), mFrame(zeroed(getSize())), mWindowed(zeroed(getSize())),
      mWindow(mvr::common_atoms::getWindowFunction(windowOf(spec), mOrder)), mFft(makeFft(mOrder)) {
    // The work buffer's size comes from the transform, so it can only be allocated once mFft
    // exists.
    mFftWork = workFor(*mFft);
    auto const* atom = dynamic_cast<FftAtom const*>(spec.getComponent());
    setOverlap(atom ? atom->getOverlap() : 0.0);
}

FftAtomProcessor::~FftAtomProcessor() = default;

void FftAtomProcessor::setOverlap(double overlap) {
    mOverlap = overlap;
    double length = double(getSize()) * overlap;
    // At least one sample of each frame must be new. If the whole frame were kept, mFill would
    // stay at N and the loop in processf would never advance. With N = 1024, overlap 0.75 keeps
    // 768 samples and overlap 1 keeps 1023.
    int32_t longest = int32_t(getSize()) - 1;
    // Not a number or negative: no overlap.
    mOverlapLength = length > 0 ? int32_t(std::min(length, double(longest))) : 0;
}

void FftAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    // Both messages need one argument, so an empty one is dropped and the current settings stay.
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    if (id == SET_WINDOW_MESSAGE)
        mWindow = mvr::common_atoms::getWindowFunction(mvr::core::WindowFunctionEnum(arguments->getInt(0)), mOrder);
    else if (id == SET_OVERLAP_MESSAGE)
        setOverlap(arguments->getDouble(0));
}

engine::ProcessableAndProcessFunc FftAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &FftAtomProcessor::processf);
}

// Audio thread.
void FftAtomProcessor::finishFrame(int sample) {
    uint32_t const n = getSize();
    float* frame = mFrame.get();
    float* windowed = mWindowed.get();
    // The window goes into a separate buffer because the raw tail of the frame is used again by
    // the next one. A window changed midway therefore applies to the whole frame.
    for (uint32_t i = 0; i < n; ++i)
        windowed[i] = frame[i] * mWindow[i];
    // Pack layout, then the complex form of bins 0 to N/2 (zero imaginary parts of bins 0 and N/2
    // written out), then bins N/2 + 1 to N - 1 as the conjugates of their mirrors.
    float* spectrum = mWork.get();
    mFft->forwardToPack(windowed, spectrum, mFftWork.get());
    // Saved first, because the shift below overwrites this last float.
    float const nyquist = spectrum[n - 1];
    // Moves bins 1 to N/2 - 1 up by one float to make room for the imaginary part of bin 0. The
    // ranges overlap, hence memmove.
    std::memmove(spectrum + 2, spectrum + 1, (n - 2) * sizeof(float));
    spectrum[1] = 0.0f;
    spectrum[n] = nyquist;
    spectrum[n + 1] = 0.0f;
    // For N = 8, bin 5 takes the real part of bin 3 and its negated imaginary part, and bins 6 and
    // 7 do the same from bins 2 and 1.
    for (uint32_t k = n / 2 + 1; k < n; ++k) {
        spectrum[2 * k] = spectrum[2 * (n - k)];
        spectrum[2 * k + 1] = -spectrum[2 * (n - k) + 1];
    }
    SpectrumEvent event{};
    event.time = engine::time_fx1616(sample * 256);
    // Stores the address of mWork, not a copy. Every event of this processor points at the same
    // buffer, which the next frame overwrites.
    std::memcpy(event.address, &spectrum, sizeof spectrum);
    mOutport.getEventBuffer()->appendRecord(&event);
    // Counting the kept tail as already filled sets the hop: with N = 1024 and 768 kept, the next
    // frame is complete after 256 new samples.
    mFill = uint32_t(mOverlapLength);
    if (mFill > 0)
        std::memmove(frame, frame + (n - mFill), mFill * sizeof(float));
}

// Audio thread.
void FftAtomProcessor::processf(engine::Context const* context) {
    mOutport.getEventBuffer()->clear();
    engine::AudioBuffer const* in = getInputAudioBuffer(0);
    uint32_t const len = context->getLen();
    uint32_t const n = getSize();
    // The input is read as one channel: a buffer of more is taken as interleaved samples of one.
    float const* input = in ? in->data() : nullptr;
    // State 0 marks a buffer whose first sample stands for the whole block. A missing input is
    // treated as constant silence.
    bool const constant = in == nullptr || in->state == 0;
    float const value = in ? input[0] : 0.0f;
    uint32_t pos = 0;
    while (pos < len) {
        // Checked before copying, so a frame filled by the last sample of a block is finished at
        // sample 0 of the next, and event times stay below the block length.
        if (mFill == n) {
            finishFrame(int(pos));
            continue;
        }
        // Takes as many samples as both the block and the frame allow, so one block can finish
        // several frames and one frame can span several blocks.
        uint32_t const m = std::min(len - pos, n - mFill);
        float* to = mFrame.get() + mFill;
        if (constant)
            std::fill(to, to + m, value);
        else
            std::memcpy(to, input + pos, m * sizeof(float));
        mFill += m;
        pos += m;
    }
}

IfftAtomProcessor::IfftAtomProcessor(engine::ProcessorSpecification const& spec,
                                     engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec),
      mOutport(spec.actualBufferSize(env), spec.numOutPorts() ? spec.outPorts().numChannels(0) : 1),
      mOrder(effectiveFftOrder(spec)), mFirst(zeroed(getSize())), mSecond(zeroed(getSize())),
      mPacked(zeroed(getSize())), mWindow(mvr::common_atoms::getWindowFunction(windowOf(spec), mOrder)),
      mFft(makeFft(mOrder)) {
    // As in the forward processor, this has to wait until mFft exists.
    mFftWork = workFor(*mFft);
}

IfftAtomProcessor::~IfftAtomProcessor() = default;

void IfftAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (id == SET_WINDOW_MESSAGE && arguments != nullptr && arguments->getCount() >= 1)
        mWindow = mvr::common_atoms::getWindowFunction(mvr::core::WindowFunctionEnum(arguments->getInt(0)), mOrder);
}

engine::ProcessableAndProcessFunc IfftAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &IfftAtomProcessor::processf);
}

// Audio thread.
void IfftAtomProcessor::writeOutput(engine::AudioBuffer& out, uint32_t from, uint32_t to) {
    uint32_t const n = getSize();
    // Once the frame is used up, mRead stays at N and the rest of the range is filled with zeros,
    // so the output falls silent until a new spectrum arrives.
    uint32_t const copied = std::min(to - from, n - mRead);
    float const* source = frame(mCurrent) + mRead;
    float* samples = out.data();
    uint32_t const channels = out.channels;
    if (channels == 1) {
        std::memcpy(samples + from, source, copied * sizeof(float));
        std::fill(samples + from + copied, samples + to, 0.0f);
    } else {
        // Every channel carries the one signal.
        for (uint32_t i = from; i < to; ++i) {
            float const v = i - from < copied ? source[i - from] : 0.0f;
            std::fill(samples + size_t(i) * channels, samples + size_t(i + 1) * channels, v);
        }
    }
    mRead += copied;
}

// Audio thread.
void IfftAtomProcessor::startFrame(float const* spectrum) {
    uint32_t const n = getSize();
    // Taken before the switch of buffers, since its samples from mRead on have still to be added
    // to the new frame.
    float const* previous = frame(mCurrent);
    mCurrent ^= 1;
    float* next = frame(mCurrent);
    // Packing into a buffer of its own leaves the sender's spectrum unchanged. That spectrum must
    // hold at least N + 1 floats.
    complexToPack(spectrum, mPacked.get(), n);
    mFft->inverseFromPack(mPacked.get(), next, mFftWork.get());
    for (uint32_t i = 0; i < n; ++i)
        next[i] *= mWindow[i];
    // Overlap-add: if 256 of 1024 samples were played, the remaining 768 are added to the start of
    // the new frame. That tail already contains what was left of older frames, so two buffers are
    // enough for any overlap.
    for (uint32_t i = 0; mRead + i < n; ++i)
        next[i] += previous[mRead + i];
    mRead = 0;
}

// Audio thread.
void IfftAtomProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer* out = mOutport.getBuffer();
    uint32_t const len = std::min(context->getLen(), out->frames);
    engine::EventBufferBase const* events = mInport.isConnected() ? mInport.getEventBuffer() : nullptr;
    uint32_t written = 0;
    unsigned const count = events ? events->getCount() : 0;
    for (unsigned e = 0; e < count; ++e) {
        SpectrumEvent event;
        // Copied out of the record because the address inside it is not aligned for direct
        // reading.
        std::memcpy(&event, events->getRecord(e), sizeof event);
        // Keeps positions rising and inside the block: an event earlier than what is already
        // written starts at once, and one past the end starts at the end.
        uint32_t const at = uint32_t(std::clamp<int32_t>(event.time >> 8, int32_t(written), int32_t(len)));
        // The old frame must be played up to this point first, because startFrame uses mRead to
        // find the tail still to be added.
        if (at != written)
            writeOutput(*out, written, at);
        float const* spectrum;
        std::memcpy(&spectrum, event.address, sizeof spectrum);
        // A null address starts nothing, and the current frame plays on.
        if (spectrum != nullptr)
            startFrame(spectrum);
        written = at;
    }
    // Plays the current frame to the end of the block; without any events this call writes the
    // whole block.
    writeOutput(*out, written, len);
    out->afterWrite(false);
}

} // namespace mvr::common_atoms
