/*
 * Does the sample work of the arithmetic, comparison and function processors. A constructor sizes
 * the outport from the specification and, where the atom has a setting, copies it, so that the
 * audio thread never has to look at the atom. For each chunk a process function takes the channel
 * count from its output, fetches its inputs in that layout through inputOrSilence and passes them
 * to a buffer operation or, for most one-input functions, to applyToLanes. Operations of several
 * steps use the output as their accumulator, so the order of their writes matters.
 */
#include "src/main/model-cpp/atoms/math/ArithmeticAtomProcessors.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/include/engine/vector/VectorMath.h"
#include "src/main/model-cpp/atoms/ScalarCapableTwoOpAtom.h"
#include "src/main/model-cpp/atoms/math/CompareAtom.h"

#include <algorithm>
#include <alloca.h>
#include <cstdint>

namespace mvr::common_atoms {

engine::AudioBuffer const& inputOrSilence(engine::Processor& processor, unsigned int index, unsigned int channels) {
    engine::AudioBuffer const* buffer = processor.getInputAudioBuffer(index);
    if (buffer != nullptr && (buffer->isCompressed() || buffer->getChannels() >= channels))
        return *buffer;
    // The null port is asked for at least one channel, so a count of 0 still gives a buffer to
    // refer to.
    return *engine::AudioOutport::getNullPort(int(channels == 0 ? 1 : channels))->getBuffer();
}

void applyToLanes(void (*f)(float const*, float*, int), engine::AudioBuffer& out, engine::AudioBuffer const& in,
                  uint32_t frames) {
    // Two channels by 3 frames are 6 lanes, raised to 8 below; a compressed mono input counts 1
    // and is also raised to 8, its whole pattern.
    uint32_t const n = in.isCompressed() ? in.getChannels() : in.getChannels() * frames;
    // Read before anything is written, because out may be the same buffer as in.
    bool const compressed = in.isCompressed();
    f(in.data(), out.data(), int(std::max<uint32_t>(n, engine::AudioBuffer::PATTERN_SLOTS)));
    out.afterWrite(compressed);
}

namespace {

using VectorFunction = void (*)(float const*, float*, int);

} // namespace

ScalarCapableTwoOpAtomProcessor::ScalarCapableTwoOpAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                 engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)),
      mSecondInputIsScalar(0) {
    // A component of another type leaves the flag at 0, which selects the stereo path for two
    // channels.
    if (auto const* atom = dynamic_cast<ScalarCapableTwoOpAtom const*>(spec.getComponent()))
        mSecondInputIsScalar = atom->getSecondInputIsScalar() ? 1 : 0;
}

// --- Divide (audio thread) ---

void DivideOperation::any(engine::AudioBuffer& out, engine::AudioBuffer const& a, engine::AudioBuffer const& b,
                          uint32_t n) {
    // The estimate overwrites out before a is read, so out must not share a's buffer. With a = 6
    // and b = 2, out holds about 0.5, then about 3.
    out.rcpTo(b, n);
    out.mul(a, n);
}

void DivideOperation::scalar(engine::AudioBuffer& out, engine::AudioBuffer const& a, engine::AudioBuffer const& b,
                             uint32_t n) {
    // The 31 spare bytes leave room to round the address up to a multiple of 32: 0x1009 becomes
    // 0x1020. The block lasts only until this function returns, so the reciprocal must not be
    // kept.
    size_t const bytes = std::max(engine::AudioBuffer::getRequiredTotalSize(n, 1), engine::AudioBuffer::MIN_BLOCK_SIZE);
    auto const raw = reinterpret_cast<uintptr_t>(alloca(bytes + 31));
    void* memory = reinterpret_cast<void*>((raw + 31) & ~uintptr_t(31));
    engine::AudioBuffer* reciprocal = engine::AudioBuffer::createOnStack(n, 1, memory);
    reciprocal->rcpTo(b, n);
    out.mulTo<2, 1>(a, *reciprocal, n);
}

// --- Compare ---

CompareProcessor::CompareProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec), mOutport(spec.actualBufferSize(env), spec.outPorts().numChannels(0)), mComparison(0) {
    // Without a compare atom, or with no comparison set on it, the id stays 0, which is "equal".
    if (auto const* atom = dynamic_cast<CompareAtom const*>(spec.getComponent()))
        if (atom->getComparison() != nullptr)
            mComparison = int32_t(atom->getComparison()->getId());
}

void CompareProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    // A message without arguments leaves the comparison as it is; a new id takes effect when
    // processf next reads it.
    if (id == MESSAGE_SET_COMPARISON && arguments != nullptr && arguments->getCount() > 0)
        mComparison = arguments->getInt(0);
}

// Audio thread.
void CompareProcessor::processf(engine::Context const* context) {
    engine::AudioBuffer& out = *mOutport.getBuffer();
    unsigned int const channels = out.getChannels();
    if (channels == 0)
        return;
    engine::AudioBuffer const& a = inputOrSilence(*this, 0, channels);
    engine::AudioBuffer const& b = inputOrSilence(*this, 1, channels);
    uint32_t const n = context->getLen();
    // With neither input connected both sides are silence, so "equal" holds in every lane.
    switch (mComparison) {
    case 0:
        return out.equal(a, b, n);
    case 1:
        return out.greaterThan(a, b, n);
    case 2:
        return out.lessThan(a, b, n);
    case 3:
        return out.greaterThanOrEqual(a, b, n);
    case 4:
        return out.lessThanOrEqual(a, b, n);
    case 5:
        return out.notEqual(a, b, n);
    // The negated relations have cases of their own because NaN separates them: by IEEE rules "not
    // greater" holds for a NaN operand, while "less or equal" does not.
    case 6:
        return out.notGreaterThan(a, b, n);
    case 7:
        return out.notLessThan(a, b, n);
    case 8:
        return out.notGreaterThanOrEqual(a, b, n);
    case 9:
        return out.notLessThanOrEqual(a, b, n);
    default:
        // The enumeration has no such value; the output stays as it was.
        QUENDA_RELEASE_CHECK(false, "Not implemented");
    }
}

// --- One-input functions (audio thread) ---

void AbsFunction::apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames) {
    // The cast picks the array overload of abs by its signature.
    applyToLanes(static_cast<VectorFunction>(&engine::abs), out, in, frames);
}

void ReciprocalFunction::apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames) {
    out.rcpTo(in, frames);
}

void ExponentialFunction::apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames) {
    // An unconnected input reads as silence, so the output is then about 1, not 0.
    applyToLanes(&engine::expA21, out, in, frames);
}

void LogarithmFunction::apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames) {
    applyToLanes(&engine::lnA21, out, in, frames);
}

void SineFunction::apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames) {
    applyToLanes(&engine::sinA21, out, in, frames);
}

void TanhFunction::apply(engine::AudioBuffer& out, engine::AudioBuffer const& in, uint32_t frames) {
    applyToLanes(&engine::tanhA21, out, in, frames);
}

// --- Limit range (audio thread) ---

void LimitRangeOperation::apply(engine::AudioBuffer& out, engine::AudioBuffer const& value,
                                engine::AudioBuffer const& lower, engine::AudioBuffer const& upper, uint32_t frames) {
    // The lower bound goes first, so the upper one wins when they cross: value 5 with lower 8 and
    // upper 3 gives 8, then 3. The first write also means out must not share upper's buffer.
    out.maxTo(value, lower, frames);
    out.min(upper, frames);
}

// --- Multiply-add ---

MultiplyAddProcessor::MultiplyAddProcessor(engine::ProcessorSpecification const& spec,
                                           engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    // The ports are built from the specification here, so processf finds them by index and checks
    // how many there are.
    createPorts(spec, env);
    updateNeedProcess();
}

// Audio thread.
void MultiplyAddProcessor::processf(engine::Context const* context) {
    auto* outport = numOutports() > 0 ? dynamic_cast<engine::AudioOutport*>(getOutport(0)) : nullptr;
    engine::AudioBuffer* out = outport != nullptr ? outport->getBuffer() : nullptr;
    if (out == nullptr || out->getChannels() == 0)
        return;
    unsigned int const channels = out->getChannels();
    uint32_t const n = context->getLen();
    // Five inputs give 2 pairs; six also give 2, as 5 / 2 rounds down. The test for zero inputs
    // keeps the unsigned subtraction from wrapping round to a huge count.
    unsigned int const pairs = numInports() > 0 ? (numInports() - 1) / 2 : 0;
    // With no pair the sum is just input 0, or silence if that is not connected.
    if (pairs == 0) {
        out->copyTo(inputOrSilence(*this, 0, channels), n);
        return;
    }
    // The first product and the base term are written together, so out needs no clearing and
    // nothing of the last chunk remains. The base, input 0, is the last argument.
    out->maddTo(inputOrSilence(*this, 1, channels), inputOrSilence(*this, 2, channels),
                inputOrSilence(*this, 0, channels), n);
    // Pair k is inputs 2k - 1 and 2k, so k = 2 adds input 3 times input 4. Inputs 1, 2, 3, 4, 5
    // give 1 + 2 x 3 = 7, then 7 + 4 x 5 = 27.
    for (unsigned int k = 2; k <= pairs; ++k)
        out->madd(inputOrSilence(*this, 2 * k - 1, channels), inputOrSilence(*this, 2 * k, channels), n);
}

} // namespace mvr::common_atoms
