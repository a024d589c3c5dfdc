/*
 * Runs a two-integrator state-variable filter over audio, with one SSE lane per channel or, in the
 * cascaded modes, per channel and stage. Messages store the settings, chooseProcessFunc picks a
 * processf instance from them and the output layout, and processf sends each chunk through runMode
 * to the kernel of the current mode. A kernel first computes its coefficient buffers on the stack,
 * then loads the registers from mState, steps through the frames and stores the registers back.
 * All kernels share that state layout, and a mode change does not clear it.
 */
#include "src/main/model-cpp/filter/SvfFilterAtomProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/filter/SvfFilterAtom.h"

#include <algorithm>
#include <alloca.h>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>
#include <xmmintrin.h>

namespace mvr::common_atoms {

namespace {

using engine::AudioBuffer;
using V = __m128;

uint32_t scratchBytes(uint32_t frames) {
    // The extra 31 bytes let scratchAt move the start up to a 32-byte boundary without losing room
    // at the end.
    return std::max(AudioBuffer::getRequiredTotalSize(frames, 1), AudioBuffer::MIN_BLOCK_SIZE) + 31;
}

AudioBuffer* scratchAt(void* raw, uint32_t frames) {
    // Rounds up to a multiple of 32: 100 becomes 131, then 128. The memory belongs to the stack
    // frame that called alloca, which is why the macro does that in the kernel; taken in a helper
    // it would be gone on return.
    auto const address = (reinterpret_cast<uintptr_t>(raw) + 31) & ~uintptr_t(31);
    return AudioBuffer::createOnStack(frames, 1, reinterpret_cast<void*>(address));
}

// A one-channel scratch buffer of the chunk in the calling kernel's stack frame (audio thread).
#define SVF_STACK_BUFFER(frames) scratchAt(alloca(scratchBytes(frames)), (frames))

// A parameter inport as the one-channel signal the coefficient steps need: its own buffer when it has one
// channel, else channel 0 copied into `spare` (the fallback constant when nothing is connected).
bool needsMonoCopy(AudioBuffer const* buffer) {
    // The kernels ask this first and pass a null `spare` when the answer is false, so monoSignal
    // must decide by the same test.
    return buffer == nullptr || buffer->getChannels() != 1;
}

AudioBuffer const* monoSignal(AudioBuffer const* buffer, AudioBuffer* spare, float fallback, uint32_t frames) {
    if (!needsMonoCopy(buffer))
        return buffer;
    float* out = spare->data();
    // All three cases amount to one constant. Null is tested before the data is touched, and a
    // buffer without channels counts as not connected.
    if (buffer == nullptr || buffer->getChannels() == 0 || buffer->isCompressed()) {
        float const value = buffer == nullptr || buffer->getChannels() == 0 ? fallback : buffer->data()[0];
        // Filling the pattern slots is enough for any chunk length, because the buffer is then
        // marked compressed and Stepped reads its first value for every frame.
        for (uint32_t i = 0; i < AudioBuffer::PATTERN_SLOTS; ++i)
            out[i] = value;
        spare->afterWrite(true);
        return spare;
    }
    uint32_t const stride = uint32_t(buffer->state);
    for (uint32_t i = 0; i < frames; ++i)
        out[i] = buffer->data()[size_t(i) * stride];
    spare->afterWrite(false);
    return spare;
}

void warpedCutoff(AudioBuffer& g, AudioBuffer const& cutoff, int n, double samplePeriod, uint32_t frames) {
    // The angle pi f T is divided by the n sub-steps of a frame. A cutoff of 12000 Hz at 48000 Hz
    // gives pi/4 and g = 1 for one sub-step, pi/8 and about 0.414 for two, as long as the limit
    // does not cut in.
    float const p = float(std::numbers::pi / n * samplePeriod);
    g.mulTo(cutoff, p, frames);
    // The limit has to come before the tangent, which has a pole at pi/2. The table is indexed by
    // the sub-step count, so it needs an entry for each count in use.
    g.min(SvfFilterAtomProcessor::CUTOFF_LIMIT[n], frames);
    AudioBuffer::tanInPlace(g, frames);
}

// a = g / (1 + g (g + k)), in the order the recurrence was tuned for.
void integratorGain(AudioBuffer& a, AudioBuffer const& g, AudioBuffer const& k, uint32_t frames) {
    // `a` serves as the accumulator while g is read twice more, so the two must be different
    // buffers. With g = 1 and k = 1 the steps give 2, 2, 3, 1/3 and 1/3.
    a.addTo(g, k, frames);
    a.mul(g, frames);
    a.add(1.0f, frames);
    a.rcp(frames);
    a.mul(g, frames);
}

void limiterCoefficient(AudioBuffer& d, AudioBuffer const& g, AudioBuffer const& k, float inverseClipLevel,
                        uint32_t frames) {
    // Less damping gives a larger coefficient and so stronger limiting. The floor of 0.1 takes
    // over from k = 0.9 upwards, so a well damped filter is still limited. With k = 0.5, g = 1 and
    // an inverse clip level of 1 the result is 0.5 * 0.1 * 1 = 0.05.
    d.subTo(1.0f, k, frames);
    d.max(0.1f, frames);
    float const scale = 0.1f * inverseClipLevel;
    if (scale != 1.0f)
        d.mul(scale, frames);
    d.mul(g, frames);
}

// A coefficient buffer read per frame: stride 0 for a compressed one.
struct Stepped {
    // Holds a bare pointer and reads the compressed state once, so it must be built after the
    // coefficient steps have finished with the buffer.
    explicit Stepped(AudioBuffer const* b) : p(b->data()), stride(b->isCompressed() ? 0u : 1u) {}
    float at(uint32_t i) const { return p[size_t(i) * stride]; }
    float const* p;
    uint32_t stride;
};

// The first `lanes` values of an input frame, the others zero.
inline V loadLanes(float const* p, uint32_t lanes) {
    // Each case reads no more floats than the frame has, so the last frame is not read past its
    // end. Callers cap `lanes` at C, which keeps the default case to four.
    switch (lanes) {
    case 0:
        return _mm_setzero_ps();
    case 1:
        return _mm_set_ss(p[0]);
    case 2:
        return _mm_setr_ps(p[0], p[1], 0.0f, 0.0f);
    case 3:
        return _mm_setr_ps(p[0], p[1], p[2], 0.0f);
    default:
        return _mm_loadu_ps(p);
    }
}

template <int C>
inline void storeLanes(float* p, V y) {
    // The width must not exceed the output frame: four lanes stored into a stereo frame would
    // spill into the next frame, and past the buffer at the last one.
    if constexpr (C == 1) {
        _mm_store_ss(p, y);
    } else if constexpr (C == 2) {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), y);
    } else {
        _mm_storeu_ps(p, y);
    }
}

// The filter's registers over a chunk.
struct Lanes {
    // The state is five groups of four floats: the previous input, the band and low integrators,
    // the limiter gain and the cascade's last output. The aligned loads need the state on a
    // 16-byte boundary.
    explicit Lanes(float const* state)
        : xp(_mm_load_ps(state)), b(_mm_load_ps(state + 4)), l(_mm_load_ps(state + 8)), m(_mm_load_ps(state + 12)),
          y(_mm_load_ps(state + 16)) {}
    void store(float* state, bool limiter, bool cascade) const {
        _mm_store_ps(state, xp);
        _mm_store_ps(state + 4, b);
        _mm_store_ps(state + 8, l);
        // The gain and the cascade output are written back by those kernels that change them; for
        // the others the stored values stay as they were.
        if (limiter)
            _mm_store_ps(state + 12, m);
        if (cascade)
            _mm_store_ps(state + 16, y);
    }
    V xp, b, l, m, y;
};

// One sub-step: v = s - 2l; b += a v - 2a (g + k) b; l += g a v + 2 a b (b from before the step). The
// limited first sub-step scales both by the limiter gain m and then sets m = max(1 - d b^2, 0.1).
template <bool LIMIT>
inline void subStep(Lanes& r, V s, V g, V damping, V a, V d) {
    V const two = _mm_set1_ps(2.0f);
    // The step is the trapezoidal rule solved in closed form, where s is the sum of the current
    // and the previous input and l grows by g times (old b + new b). From rest with g = 1, k = 1,
    // a = 1/3 and s = 1, both b and l become 1/3. With s = 2 on the next step, b stays 1/3 and l
    // reaches 1.
    V const v = _mm_sub_ps(s, _mm_mul_ps(two, r.l));
    V const av = _mm_mul_ps(a, v);
    V const c = _mm_mul_ps(_mm_mul_ps(two, a), _mm_add_ps(g, damping));
    V nb = _mm_sub_ps(_mm_add_ps(r.b, av), _mm_mul_ps(c, r.b));
    V nl = _mm_add_ps(_mm_add_ps(r.l, _mm_mul_ps(g, av)), _mm_mul_ps(_mm_mul_ps(two, a), r.b));
    if constexpr (LIMIT) {
        nb = _mm_mul_ps(nb, r.m);
        nl = _mm_mul_ps(nl, r.m);
        V const one = _mm_set1_ps(1.0f);
        // The new gain comes from the b just limited and acts on the next limited sub-step, one
        // frame later. With d = 0.05 and b = 2 it is 1 - 0.05 * 4 = 0.8. The floor keeps a large b
        // from turning the gain zero or negative, which would flip the sign of the state.
        r.m = _mm_max_ps(_mm_sub_ps(one, _mm_mul_ps(d, _mm_mul_ps(nb, nb))), _mm_set1_ps(0.1f));
    }
    r.b = nb;
    r.l = nl;
}

template <int N, bool LIMIT>
inline void filterFrame(Lanes& r, V s, V g, V damping, V a, V d) {
    // Limiting just the first sub-step applies the gain once per frame, whatever N is.
    subStep<LIMIT>(r, s, g, damping, a, d);
    for (int j = 1; j < N; ++j)
        subStep<false>(r, s, g, damping, a, d);
}

} // namespace

// --- construction, ports and messages (object-manager thread, then audio thread) ---

SvfFilterAtomProcessor::SvfFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                               engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)) {
    void* block = nullptr;
    // The five groups of state take 80 bytes; 96 rounds that up to a multiple of the alignment.
    if (posix_memalign(&block, 32, 96) != 0)
        throw std::bad_alloc();
    mState = static_cast<float*>(block);
    // The limiter gain starts at 0 too. The first limited sub-step therefore yields b = l = 0 and
    // then sets the gain to max(1 - 0, 0.1) = 1.
    std::memset(mState, 0, 96);
    // With any other component the members keep their initial values.
    if (auto const* atom = dynamic_cast<SvfFilterAtom const*>(spec.getComponent())) {
        mNonlinearity = atom->getNonlinearity() ? atom->getNonlinearity()->getId() : SOFT_LIMIT;
        mResonanceMode = atom->getResonanceMode() ? atom->getResonanceMode()->getId() : 0;
        mInternalOversampling = atom->getInternalOversampling();
        // The same conversion as in the atom's clip level message, so a new processor starts at
        // the level the running ones were sent: -20 dB gives 0.1 and an inverse of 10. The two
        // formulas must change together.
        mClipLevel = float(std::pow(10.0, 0.05 * atom->getClipLevel()));
        mInverseClipLevel = 1.0f / mClipLevel;
    }
}

SvfFilterAtomProcessor::~SvfFilterAtomProcessor() {
    // The block comes from posix_memalign, so it is released with free and not with delete.
    std::free(mState);
}

engine::Inport* SvfFilterAtomProcessor::getInport(unsigned int index) {
    switch (index) {
    case 0:
        return &mSignal;
    case 1:
        return &mMode;
    case 2:
        return &mCutoff;
    case 3:
        return &mGain;
    case 4:
        return &mResonance;
    case 5:
        return &mActive;
    default:
        return nullptr;
    }
}

void SvfFilterAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    // The cases below read argument 0 without a further check, so an empty message has to stop
    // here.
    if (arguments == nullptr || arguments->getCount() == 0)
        return;
    switch (id) {
    case MESSAGE_SET_INTERNAL_OVERSAMPLING:
        mInternalOversampling = arguments->getInt(0);
        // The factor and the nonlinearity are template arguments chosen in chooseProcessFunc, so
        // storing them does not change the function in use. Clip level and resonance mode are read
        // by the kernels on each chunk and need no such call.
        reconfigureAndNotifyParent();
        break;
    case MESSAGE_SET_NONLINEARITY:
        mNonlinearity = arguments->getInt(0);
        reconfigureAndNotifyParent();
        break;
    case MESSAGE_SET_CLIP_LEVEL:
        mClipLevel = arguments->getFloat(0);
        // The kernels take the inverse, so it has to follow every change of the level.
        mInverseClipLevel = 1.0f / mClipLevel;
        break;
    case MESSAGE_SET_RESONANCE_MODE:
        mResonanceMode = arguments->getInt(0);
        break;
    default:
        break;
    }
}

void SvfFilterAtomProcessor::startProcessing() {
    FixedPortsProcessor::startProcessing();
    std::memset(mState, 0, sizeof(float) * STATE_SIZE);
}

namespace {

template <int A, int C>
engine::ProcessableAndProcessFunc forNonlinearity(SvfFilterAtomProcessor* p, int32_t b) {
    using P = SvfFilterAtomProcessor;
    // Turns the run-time id into a template argument. An unknown id gets the instance for 0, which
    // processf forwards to 1.
    switch (b) {
    case 1:
        return engine::ProcessableAndProcessFunc::of(p, &P::processf<A, 1, C>);
    case 2:
        return engine::ProcessableAndProcessFunc::of(p, &P::processf<A, 2, C>);
    case 3:
        return engine::ProcessableAndProcessFunc::of(p, &P::processf<A, 3, C>);
    case 4:
        return engine::ProcessableAndProcessFunc::of(p, &P::processf<A, 4, C>);
    default:
        return engine::ProcessableAndProcessFunc::of(p, &P::processf<A, 0, C>);
    }
}

template <int C>
engine::ProcessableAndProcessFunc forOversampling(SvfFilterAtomProcessor* p, int32_t a, int32_t b) {
    // A factor outside 1 to 4 yields an empty function instead of the nearest factor.
    switch (a) {
    case 1:
        return forNonlinearity<1, C>(p, b);
    case 2:
        return forNonlinearity<2, C>(p, b);
    case 3:
        return forNonlinearity<3, C>(p, b);
    case 4:
        return forNonlinearity<4, C>(p, b);
    default:
        return {};
    }
}

} // namespace

engine::ProcessableAndProcessFunc SvfFilterAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    // The lane count follows the output layout, so the choice holds for as long as that layout
    // does. Layouts other than 2 and 4 run one lane: with three channels, channel 0 is filtered
    // and passOtherChannels fills the other two.
    AudioBuffer const* out = mOutport.getBuffer();
    uint32_t const channels = out ? out->getChannels() : 0;
    if (channels == 4)
        return forOversampling<4>(this, mInternalOversampling, mNonlinearity);
    if (channels == 2)
        return forOversampling<2>(this, mInternalOversampling, mNonlinearity);
    return forOversampling<1>(this, mInternalOversampling, mNonlinearity);
}

// --- coefficient steps (audio thread) ---

template <int N>
AudioBuffer const* SvfFilterAtomProcessor::computeCoefficients(AudioBuffer& g, AudioBuffer& k, AudioBuffer& a,
                                                               AudioBuffer const& cutoff, AudioBuffer const& resonance,
                                                               int32_t resonanceMode, double samplePeriod, uint32_t n) {
    warpedCutoff(g, cutoff, N, samplePeriod, n);
    AudioBuffer const* damping = &resonance;
    // In mode 0 the resonance is a Q and the damping its reciprocal: 0.5 gives 2, and 0 is raised
    // to 0.1 and gives 10. In other modes the resonance signal is itself the damping and `k` stays
    // unwritten, so callers must read the returned buffer and not `k`.
    if (resonanceMode == 0) {
        k.maxTo(resonance, 0.1f, n);
        k.rcp(n);
        damping = &k;
    }
    integratorGain(a, g, *damping, n);
    return damping;
}

template <int N>
AudioBuffer const* SvfFilterAtomProcessor::computeCoefficientsWithDrive(AudioBuffer& g, AudioBuffer& k, AudioBuffer& a,
                                                                        AudioBuffer& d, AudioBuffer const& cutoff,
                                                                        AudioBuffer const& resonance,
                                                                        int32_t resonanceMode, float inverseClipLevel,
                                                                        double samplePeriod, uint32_t n) {
    AudioBuffer const* damping = computeCoefficients<N>(g, k, a, cutoff, resonance, resonanceMode, samplePeriod, n);
    // Takes the damping in use, which is known only once the other coefficients are done.
    limiterCoefficient(d, g, *damping, inverseClipLevel, n);
    return damping;
}

template <int N>
void SvfFilterAtomProcessor::computeShelfCoefficients(AudioBuffer& g, AudioBuffer& a, AudioBuffer const& cutoff,
                                                      double samplePeriod, uint32_t n) {
    warpedCutoff(g, cutoff, N, samplePeriod, n);
    // This is integratorGain with the damping fixed at 1, so g = 1 gives 1/3. shelfKernel passes
    // the same 1 to its recurrence, and the two must agree.
    a.addTo(g, 1.0f, n);
    a.mul(g, n);
    a.add(1.0f, n);
    a.rcp(n);
    a.mul(g, n);
}

void SvfFilterAtomProcessor::computeBellCoefficients(AudioBuffer& g, AudioBuffer& k, AudioBuffer& a, AudioBuffer& c,
                                                     AudioBuffer* d, AudioBuffer const& cutoff,
                                                     AudioBuffer const& resonance, AudioBuffer const& gain,
                                                     float inverseClipLevel, double samplePeriod, uint32_t n) {
    // The guard on the gain keeps the damping 1 / (q sqrt(G)) finite.
    warpedCutoff(g, cutoff, 1, samplePeriod, n);
    c.maxTo(gain, FLT_MIN, n);
    // With q = 1 and a gain of 4, k goes from 1 to 4 and then to 1/sqrt(4) = 0.5.
    k.maxTo(resonance, 0.1f, n);
    k.powerOf(2, n);
    k.mul(c, n);
    // The product needs its own guard: 0.1 squared times FLT_MIN falls below the normal float
    // range, and a zero would make the reciprocal root infinite.
    k.max(FLT_MIN, n);
    k.rsqrt(n);
    integratorGain(a, g, k, n);
    // Until here `c` held the gain that k needed; now it becomes the input scale (G - 1) k. For a
    // gain of 4 and k = 0.5 that is 1.5. At the cutoff the band output is the scaled input divided
    // by k, so 3 x is added to x and the peak reaches the gain of 4.
    c.add(-1.0f, n);
    c.mul(k, n);
    if (d != nullptr)
        limiterCoefficient(*d, g, k, inverseClipLevel, n);
}

// The template bodies are in a .cpp, so code in other translation units can link only to instances
// named here, one set for each factor from 1 to 4.
#define QUENDA_SVF_COEFFICIENTS(N)                                                                                     \
    template AudioBuffer const* SvfFilterAtomProcessor::computeCoefficients<N>(                                        \
        AudioBuffer&, AudioBuffer&, AudioBuffer&, AudioBuffer const&, AudioBuffer const&, int32_t, double, uint32_t);  \
    template AudioBuffer const* SvfFilterAtomProcessor::computeCoefficientsWithDrive<N>(                               \
        AudioBuffer&, AudioBuffer&, AudioBuffer&, AudioBuffer&, AudioBuffer const&, AudioBuffer const&, int32_t,       \
        float, double, uint32_t);                                                                                      \
    template void SvfFilterAtomProcessor::computeShelfCoefficients<N>(AudioBuffer&, AudioBuffer&, AudioBuffer const&,  \
                                                                      double, uint32_t);
QUENDA_SVF_COEFFICIENTS(1)
QUENDA_SVF_COEFFICIENTS(2)
QUENDA_SVF_COEFFICIENTS(3)
QUENDA_SVF_COEFFICIENTS(4)
#undef QUENDA_SVF_COEFFICIENTS

// --- chunks (audio thread) ---

void SvfFilterAtomProcessor::copyInput(uint32_t frames) {
    AudioBuffer* out = mOutport.getBuffer();
    AudioBuffer const* in = mSignal.getBuffer();
    if (out == nullptr)
        return;
    // Without an input the output is cleared, so it does not keep the samples of an earlier chunk.
    if (in == nullptr) {
        out->clear();
        return;
    }
    if (in->getChannels() == out->getChannels()) {
        out->copyTo(*in, frames);
        return;
    }
    // Another layout: the common channels, the others silent; never more than either buffer holds.
    uint32_t const oc = out->getChannels(), ic = in->getChannels(), stride = uint32_t(in->state);
    // A mono input into a stereo output gives (x, 0) for each frame. A stride of 0 reads the first
    // frame again each time.
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < oc; ++c)
            out->data()[size_t(i) * oc + c] = c < ic ? in->data()[size_t(i) * stride + c] : 0.0f;
    out->afterWrite(false);
}

void SvfFilterAtomProcessor::passOtherChannels(AudioBuffer const& in, AudioBuffer& out, uint32_t frames) {
    // Starts at channel 1 because the one-lane kernels have already written channel 0.
    uint32_t const oc = out.getChannels(), ic = in.getChannels(), stride = uint32_t(in.state);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 1; c < oc; ++c)
            out.data()[size_t(i) * oc + c] = c < ic ? in.data()[size_t(i) * stride + c] : 0.0f;
}

template <int A, int B, int C>
void SvfFilterAtomProcessor::processf(engine::Context const* context) {
    // Ids 0, 2 and 3 share the code of 1, which saves compiling the kernels again for them.
    if constexpr (B == 0 || B == 2 || B == 3) {
        processf<A, 1, C>(context);
    } else {
        uint32_t const frames = context->getLen();
        // An unconnected switch, or one without an event so far, leaves the filter on. An unset
        // mode, in contrast, counts as bypass. Both are read once per chunk, so a change takes
        // effect at a chunk border.
        bool const inactive = mActive.isConnected() && !mActive.getLastBoolEvent(true);
        int32_t const mode = mMode.getLastIntEvent(BYPASS);
        if (inactive || mode == BYPASS) {
            // Bypass leaves mState alone, so the filter later resumes from the values it had when
            // it was switched off.
            copyInput(frames);
            return;
        }
        runMode<A, B == SOFT_LIMIT, C>(mode, context);
    }
}

template <int A, bool LIMITED, int C>
void SvfFilterAtomProcessor::runMode(int32_t mode, engine::Context const* context) {
    // The cascade runs at least two sub-steps per frame: factor 1 becomes 2, while 2 to 4 stay as
    // they are.
    constexpr int CASCADE_STEPS = A < 2 ? 2 : A;
    switch (mode) {
    case LOWPASS12:
        return singleKernel<LOWPASS12, A, LIMITED, C>(context);
    case HIGHPASS12:
        return singleKernel<HIGHPASS12, A, LIMITED, C>(context);
    case BANDPASS:
        return singleKernel<BANDPASS, A, LIMITED, C>(context);
    case NOTCH:
        return singleKernel<NOTCH, A, LIMITED, C>(context);
    case ALLPASS:
        return singleKernel<ALLPASS, A, LIMITED, C>(context);
    case BELL:
        // The bell takes no factor and runs one sub-step per frame.
        return bellKernel<LIMITED, C>(context);
    case LOSHELF:
        // The shelves have no limiter and ignore the nonlinearity, whereas the cascades below are
        // limited whatever it is set to.
        return shelfKernel<LOSHELF, A, C>(context);
    case HISHELF:
        return shelfKernel<HISHELF, A, C>(context);
    case LOWPASS24:
        return cascadeKernel<LOWPASS24, CASCADE_STEPS, C>(context);
    case HIGHPASS24:
        return cascadeKernel<HIGHPASS24, CASCADE_STEPS, C>(context);
    case BANDPASS12:
        return cascadeKernel<BANDPASS12, CASCADE_STEPS, C>(context);
    default:
        // No member of the enumeration: the input passes, so the output never holds stale samples.
        copyInput(context->getLen());
        return;
    }
}

template <int MODE, int N, bool LIMITED, int C>
void SvfFilterAtomProcessor::singleKernel(engine::Context const* context) {
    uint32_t const n = context->getLen();
    AudioBuffer* out = mOutport.getBuffer();
    AudioBuffer const* in = mSignal.getBuffer();
    if (out == nullptr || in == nullptr) {
        copyInput(n);
        return;
    }
    AudioBuffer const* cutoff = mCutoff.getBuffer();
    AudioBuffer const* resonance = mResonance.getBuffer();
    AudioBuffer* spareF = needsMonoCopy(cutoff) ? SVF_STACK_BUFFER(n) : nullptr;
    AudioBuffer* spareR = needsMonoCopy(resonance) ? SVF_STACK_BUFFER(n) : nullptr;
    // An unconnected cutoff counts as 0, which makes g and a zero, so without the limiter the
    // integrators hold their values. An unconnected resonance of 0 means a damping of 10 in mode
    // 0.
    cutoff = monoSignal(cutoff, spareF, 0.0f, n);
    resonance = monoSignal(resonance, spareR, 0.0f, n);
    AudioBuffer* g = SVF_STACK_BUFFER(n);
    AudioBuffer* k = SVF_STACK_BUFFER(n);
    AudioBuffer* a = SVF_STACK_BUFFER(n);
    AudioBuffer* d = LIMITED ? SVF_STACK_BUFFER(n) : nullptr;
    AudioBuffer const* damping =
        LIMITED
            ? computeCoefficientsWithDrive<N>(*g, *k, *a, *d, *cutoff, *resonance, mResonanceMode, mInverseClipLevel,
                                              context->getInvSampleRate(), n)
            : computeCoefficients<N>(*g, *k, *a, *cutoff, *resonance, mResonanceMode, context->getInvSampleRate(), n);
    out->afterWrite(false);
    // Without the limiter there is no `d`; `a` stands in so that Stepped has a buffer to point at,
    // and the unlimited sub-step does not read it.
    Stepped const sg(g), sk(damping), sa(a), sd(LIMITED ? d : a);
    uint32_t const inStride = uint32_t(in->state), outStride = out->getChannels();
    // A mono input on a stereo filter fills one lane and leaves the other silent, the same rule
    // copyInput follows.
    uint32_t const lanes = std::min<uint32_t>(C, in->getChannels());
    float const* x = in->data();
    float* y = out->data();
    Lanes r(mState);
    for (uint32_t i = 0; i < n; ++i) {
        V const xv = loadLanes(x + size_t(i) * inStride, lanes);
        V const kv = _mm_set1_ps(sk.at(i));
        filterFrame<N, LIMITED>(r, _mm_add_ps(xv, r.xp), _mm_set1_ps(sg.at(i)), kv, _mm_set1_ps(sa.at(i)),
                                _mm_set1_ps(sd.at(i)));
        // Must follow filterFrame, which needs the sum of this input and the one before.
        r.xp = xv;
        // The outputs are mixed from the input and the two integrators. With x = 1, l = 0.5, b =
        // 0.2 and k = 1 the highpass is 0.3, the notch 0.8, which is highpass plus lowpass, and
        // the allpass 0.6.
        V yv;
        if constexpr (MODE == LOWPASS12)
            yv = r.l;
        else if constexpr (MODE == BANDPASS)
            yv = r.b;
        else if constexpr (MODE == HIGHPASS12)
            yv = _mm_sub_ps(_mm_sub_ps(xv, r.l), _mm_mul_ps(kv, r.b));
        else if constexpr (MODE == NOTCH)
            yv = _mm_sub_ps(xv, _mm_mul_ps(kv, r.b));
        else // ALLPASS: x - 2 k b
            yv = _mm_sub_ps(xv, _mm_mul_ps(_mm_add_ps(kv, kv), r.b));
        storeLanes<C>(y + size_t(i) * outStride, yv);
    }
    r.store(mState, LIMITED, false);
    if (C == 1 && outStride > 1)
        passOtherChannels(*in, *out, n);
}

template <bool LIMITED, int C>
void SvfFilterAtomProcessor::bellKernel(engine::Context const* context) {
    uint32_t const n = context->getLen();
    AudioBuffer* out = mOutport.getBuffer();
    AudioBuffer const* in = mSignal.getBuffer();
    AudioBuffer const* gain = mGain.getBuffer();
    // A constant gain of 1 scales the filter's input to 0, so the input is passed on and the
    // coefficient work saved.
    if (out == nullptr || in == nullptr || (gain != nullptr && AudioBuffer::isConstantOne(*gain))) {
        copyInput(n);
        return;
    }
    AudioBuffer const* cutoff = mCutoff.getBuffer();
    AudioBuffer const* resonance = mResonance.getBuffer();
    AudioBuffer* spareF = needsMonoCopy(cutoff) ? SVF_STACK_BUFFER(n) : nullptr;
    AudioBuffer* spareR = needsMonoCopy(resonance) ? SVF_STACK_BUFFER(n) : nullptr;
    AudioBuffer* spareG = needsMonoCopy(gain) ? SVF_STACK_BUFFER(n) : nullptr;
    cutoff = monoSignal(cutoff, spareF, 0.0f, n);
    resonance = monoSignal(resonance, spareR, 0.0f, n);
    // An unconnected gain counts as 1; it takes the full path below, with h = 0.
    gain = monoSignal(gain, spareG, 1.0f, n);
    AudioBuffer* g = SVF_STACK_BUFFER(n);
    AudioBuffer* k = SVF_STACK_BUFFER(n);
    AudioBuffer* a = SVF_STACK_BUFFER(n);
    AudioBuffer* h = SVF_STACK_BUFFER(n);
    AudioBuffer* d = LIMITED ? SVF_STACK_BUFFER(n) : nullptr;
    computeBellCoefficients(*g, *k, *a, *h, d, *cutoff, *resonance, *gain, mInverseClipLevel,
                            context->getInvSampleRate(), n);
    out->afterWrite(false);
    Stepped const sg(g), sk(k), sa(a), sh(h), sd(LIMITED ? d : a);
    uint32_t const inStride = uint32_t(in->state), outStride = out->getChannels();
    uint32_t const lanes = std::min<uint32_t>(C, in->getChannels());
    float const* x = in->data();
    float* y = out->data();
    Lanes r(mState);
    for (uint32_t i = 0; i < n; ++i) {
        V const xv = loadLanes(x + size_t(i) * inStride, lanes);
        // The scale is applied ahead of the filter, so a gain change does not make the stored band
        // signal jump. For the same reason the previous input kept below is u and not x.
        V const u = _mm_mul_ps(_mm_set1_ps(sh.at(i)), xv);
        filterFrame<1, LIMITED>(r, _mm_add_ps(u, r.xp), _mm_set1_ps(sg.at(i)), _mm_set1_ps(sk.at(i)),
                                _mm_set1_ps(sa.at(i)), _mm_set1_ps(sd.at(i)));
        r.xp = u;
        storeLanes<C>(y + size_t(i) * outStride, _mm_add_ps(xv, r.b));
    }
    r.store(mState, LIMITED, false);
    if (C == 1 && outStride > 1)
        passOtherChannels(*in, *out, n);
}

template <int MODE, int N, int C>
void SvfFilterAtomProcessor::shelfKernel(engine::Context const* context) {
    uint32_t const n = context->getLen();
    AudioBuffer* out = mOutport.getBuffer();
    AudioBuffer const* in = mSignal.getBuffer();
    AudioBuffer const* gain = mGain.getBuffer();
    if (out == nullptr || in == nullptr || (gain != nullptr && AudioBuffer::isConstantOne(*gain))) {
        copyInput(n);
        return;
    }
    AudioBuffer const* cutoff = mCutoff.getBuffer();
    AudioBuffer* spareF = needsMonoCopy(cutoff) ? SVF_STACK_BUFFER(n) : nullptr;
    AudioBuffer* spareG = needsMonoCopy(gain) ? SVF_STACK_BUFFER(n) : nullptr;
    cutoff = monoSignal(cutoff, spareF, 0.0f, n);
    gain = monoSignal(gain, spareG, 1.0f, n);
    AudioBuffer* g = SVF_STACK_BUFFER(n);
    AudioBuffer* a = SVF_STACK_BUFFER(n);
    computeShelfCoefficients<N>(*g, *a, *cutoff, context->getInvSampleRate(), n);
    out->afterWrite(false);
    Stepped const sg(g), sa(a), sG(gain);
    uint32_t const inStride = uint32_t(in->state), outStride = out->getChannels();
    uint32_t const lanes = std::min<uint32_t>(C, in->getChannels());
    float const* x = in->data();
    float* y = out->data();
    V const one = _mm_set1_ps(1.0f);
    Lanes r(mState);
    for (uint32_t i = 0; i < n; ++i) {
        V const xv = loadLanes(x + size_t(i) * inStride, lanes);
        // The last argument is the limiter coefficient, which the unlimited sub-step ignores.
        filterFrame<N, false>(r, _mm_add_ps(xv, r.xp), _mm_set1_ps(sg.at(i)), one, _mm_set1_ps(sa.at(i)), one);
        r.xp = xv;
        // With a gain of 4 and a steady input of 1 the filter settles at l = 1 and b = 0: the low
        // shelf gives 1 + 3 * 1 = 4, the high shelf 1 + 3 * 0 = 1.
        V const boost = _mm_sub_ps(_mm_set1_ps(sG.at(i)), one);
        V yv;
        if constexpr (MODE == LOSHELF)
            yv = _mm_add_ps(xv, _mm_mul_ps(boost, _mm_add_ps(r.l, r.b)));
        else
            yv = _mm_add_ps(xv, _mm_mul_ps(boost, _mm_sub_ps(xv, r.l)));
        storeLanes<C>(y + size_t(i) * outStride, yv);
    }
    r.store(mState, false, false);
    if (C == 1 && outStride > 1)
        passOtherChannels(*in, *out, n);
}

template <int MODE, int N, int C>
void SvfFilterAtomProcessor::cascadeKernel(engine::Context const* context) {
    uint32_t const n = context->getLen();
    AudioBuffer* out = mOutport.getBuffer();
    AudioBuffer const* in = mSignal.getBuffer();
    if (out == nullptr || in == nullptr) {
        copyInput(n);
        return;
    }
    AudioBuffer const* cutoff = mCutoff.getBuffer();
    AudioBuffer const* resonance = mResonance.getBuffer();
    AudioBuffer* spareF = needsMonoCopy(cutoff) ? SVF_STACK_BUFFER(n) : nullptr;
    AudioBuffer* spareR = needsMonoCopy(resonance) ? SVF_STACK_BUFFER(n) : nullptr;
    cutoff = monoSignal(cutoff, spareF, 0.0f, n);
    resonance = monoSignal(resonance, spareR, 0.0f, n);
    AudioBuffer* g = SVF_STACK_BUFFER(n);
    AudioBuffer* k = SVF_STACK_BUFFER(n);
    AudioBuffer* a = SVF_STACK_BUFFER(n);
    AudioBuffer* d = SVF_STACK_BUFFER(n);
    AudioBuffer const* damping = computeCoefficientsWithDrive<N>(*g, *k, *a, *d, *cutoff, *resonance, mResonanceMode,
                                                                 mInverseClipLevel, context->getInvSampleRate(), n);
    out->afterWrite(false);
    Stepped const sg(g), sk(damping), sa(a), sd(d);
    uint32_t const inStride = uint32_t(in->state), outStride = out->getChannels();
    // Both stages of channels 0 and 1 share the vector: lanes 0 and 1 the first, 2 and 3 the second.
    uint32_t const lanes = std::min<uint32_t>(C < 2 ? 1 : 2, in->getChannels());
    float const* x = in->data();
    float* y = out->data();
    Lanes r(mState);
    for (uint32_t i = 0; i < n; ++i) {
        V const xv = loadLanes(x + size_t(i) * inStride, lanes);
        // (x0, x1, the first stage's outputs of the frame before).
        V const u = _mm_movelh_ps(xv, r.y);
        // A negative damping ("R2") has no square root: such stages run undamped instead of turning NaN.
        V const sk2 = _mm_set1_ps(std::sqrt(std::max(sk.at(i), 0.0f)));
        filterFrame<N, true>(r, _mm_add_ps(u, r.xp), _mm_set1_ps(sg.at(i)), sk2, _mm_set1_ps(sa.at(i)),
                             _mm_set1_ps(sd.at(i)));
        r.xp = u;
        // The highpass subtracts from u and not from x, because each stage has its own input:
        // lanes 2 and 3 hold the first stage's output there.
        if constexpr (MODE == LOWPASS24)
            r.y = r.l;
        else if constexpr (MODE == BANDPASS12)
            r.y = r.b;
        else
            r.y = _mm_sub_ps(_mm_sub_ps(u, r.l), _mm_mul_ps(sk2, r.b));
        float* frame = y + size_t(i) * outStride;
        // storeLanes writes from lane 0 upwards, so the second stage has to be moved down first.
        V const second = _mm_movehl_ps(r.y, r.y); // lanes 2, 3, 2, 3
        storeLanes<C>(frame, second);
    }
    // The cascade output is kept as well, since the second stage needs it as its input in the
    // first frame of the next chunk.
    r.store(mState, true, true);
    if (C == 1 && outStride > 1)
        passOtherChannels(*in, *out, n);
}

} // namespace mvr::common_atoms
