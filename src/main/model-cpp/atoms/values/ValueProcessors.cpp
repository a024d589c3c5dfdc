/*
 * Gives one voice its own version of a value node's output while polyphonic modulation mappings
 * act on it. Each processf starts from the node's result, adds the voice signals found by
 * voiceModulationSource, and points mVirtualOutput, which getOutport(0) hands out, either at the
 * processor's own outport or back at the node's. The decimal processor works on a whole audio
 * buffer; the integer and boolean ones sum the modulation into mSum and walk it sample by sample
 * to write events. The node has to be set, and its output for the chunk computed, before processf
 * runs.
 */
#include "src/main/model-cpp/atoms/values/ValueProcessors.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/values/AbstractIntegerValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/BooleanValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/atoms/values/NumericDomainConversion.h"
#include "src/main/model-cpp/component/ComponentNode.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"

#include <algorithm>
#include <cstdlib>

namespace mvr::core {

ControlProcessor::ControlProcessor(engine::ProcessorSpecification const& spec)
    : engine::Processor(spec), mAtom(spec.getComponent()) {}

namespace {

// The chunk at the processor's rate; the largest chunk a value node renders when no engine runs yet.
unsigned voiceBufferFrames(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env) {
    // Each oversampling step doubles the room: at 2 the least size is four times MAX_CHUNK_FRAMES.
    // A negative setting counts as 0, since it cannot serve as a shift count.
    unsigned const least = DecimalValueAtomNode::MAX_CHUNK_FRAMES << unsigned(std::max(0, spec.getOversampling()));
    return engine::Engine::getInstance() != nullptr ? std::max(spec.actualBufferSize(env), least) : least;
}

} // namespace

engine::AudioBuffer const* voiceModulationSource(DeviceModulationMappingNode const* mapping, unsigned voice) {
    if (mapping == nullptr)
        return nullptr;
    // A source that is not a component node has no voice outports to ask, so every voice gets the
    // mapping's one buffer.
    auto* source = dynamic_cast<ComponentNode*>(mapping->getParentProcessable());
    if (source == nullptr)
        return mapping->getSourceBuffer();
    auto const* out = dynamic_cast<engine::AudioOutport const*>(source->getVoiceOutport(0, voice));
    engine::AudioBuffer const* buffer = out != nullptr ? out->getBuffer() : nullptr;
    // The callers add the result to a one-channel buffer, so a source with more channels counts as
    // none.
    return buffer != nullptr && buffer->getChannels() == 1 ? buffer : nullptr;
}

namespace {

// The polyphonic mappings' signal of one voice, summed into `sum` (cleared first); false when it is zero
// throughout or no mapping had a source.
bool sumVoiceModulation(ValueAtomNode const& node, unsigned voice, engine::AudioBuffer& sum, unsigned frames) {
    sum.clear();
    bool any = false;
    auto const& children = node.getModulationChildren();
    for (size_t i = 0; i < children.getChildCount(); ++i) {
        DeviceModulationMappingNode const* mapping = children.getTypedChildAt(i);
        if (mapping == nullptr || !mapping->isPolyphonic())
            continue;
        if (engine::AudioBuffer const* source = voiceModulationSource(mapping, voice)) {
            sum.madd(*source, float(mapping->getAmount()), frames);
            any = true;
        }
    }
    // A compressed buffer holds one value for the whole chunk, so one look is enough. Mappings
    // that cancel out, say amounts 0.5 and -0.5 on the same source, also give false, and the voice
    // then shares the node's events.
    float const* values = sum.data();
    unsigned const count = sum.isCompressed() ? 1 : frames;
    for (unsigned i = 0; i < count && any; ++i)
        if (values[i] != 0.0f)
            return true;
    return false;
}

} // namespace

DecimalValueProcessor::DecimalValueProcessor(engine::ProcessorSpecification const& spec,
                                             engine::ProcessorEnvironment const& env)
    : ValueProcessor(spec), mOwnOutport(voiceBufferFrames(spec, env), 1), mVoice(env.getSecond()) {}

// Audio thread.
void DecimalValueProcessor::processf(engine::Context const* context) {
    if (mNode == nullptr)
        return;
    engine::AudioBuffer const* base = mNode->getOutput();
    engine::AudioBuffer* own = mOwnOutport.getBuffer();
    // The shortest of the chunk and the two buffers bounds all the work below, so nothing runs
    // past either buffer.
    auto const frames = std::min<uint32_t>({context->getLen(), own->getFrames(), base->getFrames()});
    bool any = false;
    auto const& children = mNode->getModulationChildren();
    for (size_t i = 0; i < children.getChildCount(); ++i) {
        DeviceModulationMappingNode const* mapping = children.getTypedChildAt(i);
        if (mapping == nullptr || !mapping->isPolyphonic())
            continue;
        engine::AudioBuffer const* source = voiceModulationSource(mapping, mVoice);
        if (source == nullptr)
            continue;
        // The node's output is copied only when a first source turns up, so a voice without one
        // costs no copy. base is const, so the copy runs from it into own. Copying again for a
        // later source would wipe out what the earlier ones added.
        if (!any)
            own->copyTo(*base, frames);
        own->madd(*source, float(mapping->getAmount()), frames);
        any = true;
    }
    // Decided by whether a source exists, not by its level: a silent source still gives the voice
    // its own buffer. The pointer has to be set back because an earlier chunk may have left it at
    // mOwnOutport.
    if (!any) {
        mDisplayValue = 0.0f;
        mVirtualOutput = mMonophonicResult;
        return;
    }
    // Modulation can push the sum out of the range: 0.9 plus 0.3 in a range of 0 to 1 becomes 1.
    // An empty or reversed range is not applied.
    if (mNode->getMin() < mNode->getMax())
        own->limitRange(float(mNode->getMin()), float(mNode->getMax()), frames);
    // Read between the clamp and the conversion, so the displayed value stays in the node's domain
    // while the buffer goes on in the engine's.
    mDisplayValue = own->data()[0];
    if (mNode->getDomain() != mNode->getEngineDomain())
        convertNumericDomain(NumericDomainEnum(mNode->getDomain()), NumericDomainEnum(mNode->getEngineDomain()), *own,
                             *own, int(frames), float(context->getSampleRate()));
    mVirtualOutput = &mOwnOutport;
}

AbstractIntegerValueAtomProcessor::AbstractIntegerValueAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                     engine::ProcessorEnvironment const& env)
    : ValueProcessor(spec), mOwnOutport(AbstractIntegerValueAtomNode::INT_EVENTS, OUTPORT_CAPACITY),
      mSum(engine::AudioBuffer::create(AbstractIntegerValueAtomNode::MAX_CHUNK_FRAMES, 1)), mVoice(env.getSecond()) {}

// mSum comes from AudioBuffer::create and is owned here; it is released with free, not delete.
AbstractIntegerValueAtomProcessor::~AbstractIntegerValueAtomProcessor() {
    std::free(mSum);
}

// Audio thread.
void AbstractIntegerValueAtomProcessor::processf(engine::Context const* context) {
    if (mNode == nullptr || mMonophonicResult == nullptr)
        return;
    auto const frames = std::min<unsigned>(context->getLen(), AbstractIntegerValueAtomNode::MAX_CHUNK_FRAMES);
    if (!sumVoiceModulation(*mNode, mVoice, *mSum, frames)) {
        mVirtualOutput = mMonophonicResult;
        mLastValue = mNode->getLastOutputValue();
        return;
    }
    float const* sum = mSum->data();
    mOwnOutport.clear();
    engine::EventBufferBase* own = mOwnOutport.getEventBuffer();
    engine::EventBufferBase const* base = mMonophonicResult->getEventBuffer();
    unsigned next = 0;
    // The chunk's first record gives the starting value even if its time is later than the first
    // sample. Without records the node has not changed in this chunk, and its last output value
    // carries on.
    int32_t value = base->getCount() > 0 ? static_cast<engine::IntEvent const*>(base->getRecord(0))->value
                                         : mNode->getLastOutputValue();
    for (unsigned i = 0; i < frames; ++i) {
        // The sample index is shifted by 8 bits to compare with event times and to stamp new
        // events: sample 3 gives 768.
        auto const time = engine::time_fx1616(i << 8);
        // The node's events up to this sample give the value the modulation moves.
        while (next < base->getCount()) {
            // A time of INT32_MIN counts as already due. Of several events due by this sample the
            // last one wins. next only moves forward, which relies on the records being in time
            // order.
            auto const* event = static_cast<engine::IntEvent const*>(base->getRecord(next));
            if (event->time != INT32_MIN && event->time > time)
                break;
            value = event->value;
            ++next;
        }
        int32_t const modulated = mNode->getResultWithModulation(value, sum[mSum->isCompressed() ? 0 : i]);
        bool const hasEvent = own->getCount() > 0;
        // The first sample writes an event even for an unchanged value, because the outport was
        // just cleared and would otherwise say nothing about this chunk. After that only changes
        // are written: modulated values 4, 4, 5, 5, 4 give events at samples 0, 2 and 4.
        if (modulated == mLastValue && hasEvent)
            continue;
        engine::IntEvent event;
        event.time = time;
        event.value = mNode->calcOutputValue(modulated);
        own->appendRecord(&event);
        mLastValue = modulated;
    }
    mVirtualOutput = &mOwnOutport;
}

BooleanValueAtomProcessor::BooleanValueAtomProcessor(engine::ProcessorSpecification const& spec,
                                                     engine::ProcessorEnvironment const& env)
    : ValueProcessor(spec), mOwnOutport(BooleanValueAtomNode::BOOL_EVENTS, OUTPORT_CAPACITY),
      mSum(engine::AudioBuffer::create(BooleanValueAtomNode::MAX_CHUNK_FRAMES, 1)), mVoice(env.getSecond()) {}

// Frees the summing buffer that the constructor created for this voice alone.
BooleanValueAtomProcessor::~BooleanValueAtomProcessor() {
    std::free(mSum);
}

// Audio thread.
void BooleanValueAtomProcessor::processf(engine::Context const* context) {
    if (mNode == nullptr || mMonophonicResult == nullptr)
        return;
    auto const frames = std::min<unsigned>(context->getLen(), BooleanValueAtomNode::MAX_CHUNK_FRAMES);
    if (!sumVoiceModulation(*mNode, mVoice, *mSum, frames)) {
        mVirtualOutput = mMonophonicResult;
        mLastValue = mNode->getLastOutputValue();
        return;
    }
    mOwnOutport.clear();
    engine::EventBufferBase* own = mOwnOutport.getEventBuffer();
    engine::EventBufferBase const* base = mMonophonicResult->getEventBuffer();
    float const* sum = mSum->data();
    // The sum does not change during the loop, so its form is looked up once; a compressed sum is
    // read at index 0 for every sample.
    bool const constant = mSum->isCompressed();
    unsigned next = 0;
    bool value = base->getCount() > 0 ? static_cast<engine::BoolEvent const*>(base->getRecord(0))->value != 0
                                      : mNode->getLastOutputValue();
    for (unsigned i = 0; i < frames; ++i) {
        auto const time = engine::time_fx1616(i << 8);
        while (next < base->getCount()) {
            auto const* event = static_cast<engine::BoolEvent const*>(base->getRecord(next));
            if (event->time != INT32_MIN && event->time > time)
                break;
            value = event->value != 0;
            ++next;
        }
        // value stays the node's unmodulated state. The modulated result is not fed back into it,
        // so this loop carries no modulation from one sample to the next.
        bool const modulated = mNode->getResultWithModulation(value, sum[constant ? 0 : i]);
        // Results of off, on, on, off over four samples give events at samples 0, 1 and 3; the one
        // at sample 0 is written whatever the previous chunk ended with.
        if (modulated == mLastValue && own->getCount() > 0)
            continue;
        engine::BoolEvent event;
        event.time = time;
        event.value = modulated;
        own->appendRecord(&event);
        mLastValue = modulated;
    }
    mVirtualOutput = &mOwnOutport;
}

} // namespace mvr::core
