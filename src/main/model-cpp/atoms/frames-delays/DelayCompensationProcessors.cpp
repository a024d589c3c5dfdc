/*
 * Applies compensation delays to audio, note, bool and int streams. Each constructor reads the
 * delay from its atom; later changes reach the audio, note and bool processors as a message, built
 * here by audioDelayMessage or eventDelayMessage with one line per processor. Each processor takes
 * the next line from the block while the node delivers the message, and the node retires the block
 * afterwards. The block's type must match the processor's line type, or its lines are ignored.
 */
#include "src/main/model-cpp/atoms/frames-delays/DelayCompensationProcessors.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/atoms/frames-delays/BoolDelayCompensationAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/DelayCompensationAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/IntDelayCompensationAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/NoteDelayCompensationAtom.h"

namespace mvr::common_atoms {

namespace {

// The dynamic_cast gives null when the component is missing or is not an A, and the delay is then
// 0.
template <typename A>
int compensationDelayOf(engine::ProcessorSpecification const& spec) {
    auto const* atom = dynamic_cast<A const*>(spec.getComponent());
    return atom ? atom->getCompensationDelay() : 0;
}

// The slot holds an untyped pointer, so it must first be cast back to the RetiredBlock it was
// stored as; only then can the dynamic_cast check that the lines are of the wanted kind. Gives
// null for no block or for another kind.
template <typename Lines>
Lines* carriedLines(engine::Arguments const* arguments) {
    return dynamic_cast<Lines*>(static_cast<mvr::core::RetiredBlock*>(delayLinesIn(arguments)));
}

// Audio thread: a new delay, with the next carried line when the message brings lines.
template <typename P, typename Lines>
bool setDelayFromMessage(P& processor, unsigned int id, engine::Arguments const* arguments) {
    if (id != DelayCompensationAtomNode::SET_DELAY_MESSAGE || arguments == nullptr || arguments->getCount() < 1)
        return false;
    // Taking a line advances the block's counter, so the processors must be told one after
    // another. With 4 lines, a fifth processor gets null and falls back to the setDelay that has
    // no line to swap in.
    Lines* lines = carriedLines<Lines>(arguments);
    auto* line = lines ? lines->takeNext() : nullptr;
    if (line != nullptr)
        processor.setDelay(arguments->getInt(0), *line);
    else
        processor.setDelay(arguments->getInt(0));
    // True means the message is used up, so the callers hand only other messages, or one without
    // arguments, to their base class.
    return true;
}

} // namespace

// The count is tested before the slot type because a delay message may carry the integer alone.
void* delayLinesIn(engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 2 || arguments->getSlotType(1) != engine::Arguments::POINTER)
        return nullptr;
    return arguments->getPointer(1);
}

DelayCompensationProcessor::DelayCompensationProcessor(engine::ProcessorSpecification const& spec,
                                                       engine::ProcessorEnvironment const& env)
    : FixedDelayProcessor(spec, env) {
    setIsInputRelevant(true);
    setDelay(compensationDelayOf<DelayCompensationAtom>(spec));
    configureProcessFunc();
}

// P is the base class, whose setDelay does the work; the second template argument must name the
// same block type that audioDelayMessage creates.
void DelayCompensationProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (!setDelayFromMessage<FixedDelayProcessor, AudioDelayLines>(*this, id, arguments))
        FixedDelayProcessor::onMessage(id, arguments);
}

NoteDelayCompensationAtomProcessor::NoteDelayCompensationAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                       engine::ProcessorEnvironment const& env)
    : engine::NotePdcDelayProcessor(spec, env) {
    setIsInputRelevant(true);
    setDelay(compensationDelayOf<NoteDelayCompensationAtom>(spec));
    configureProcessFunc();
}

void NoteDelayCompensationAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (!setDelayFromMessage<engine::NotePdcDelayProcessor, EventDelayLines<engine::NotePdcDelayProcessor>>(*this, id,
                                                                                                            arguments))
        engine::NotePdcDelayProcessor::onMessage(id, arguments);
}

BoolDelayCompensationAtomProcessor::BoolDelayCompensationAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                       engine::ProcessorEnvironment const& env)
    : engine::BoolPdcDelayProcessor(spec, env) {
    setIsInputRelevant(true);
    setDelay(compensationDelayOf<BoolDelayCompensationAtom>(spec));
    configureProcessFunc();
}

void BoolDelayCompensationAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (!setDelayFromMessage<engine::BoolPdcDelayProcessor, EventDelayLines<engine::BoolPdcDelayProcessor>>(*this, id,
                                                                                                            arguments))
        engine::BoolPdcDelayProcessor::onMessage(id, arguments);
}

// Has no onMessage of its own, unlike the other three, so the delay read here is the one it keeps.
IntDelayCompensationAtomProcessor::IntDelayCompensationAtomProcessor(engine::ProcessorSpecification const& spec,
                                                                     engine::ProcessorEnvironment const& env)
    : engine::IntPdcDelayProcessor(spec, env) {
    setIsInputRelevant(true);
    setDelay(compensationDelayOf<IntDelayCompensationAtom>(spec));
    configureProcessFunc();
}

// The base call comes first because it is what lets the processors swap their lines. Once retired,
// the block belongs to the object-manager thread and must not be touched here again.
void DelayCompensationAtomNode::sendMessageToProcessors(unsigned int message, engine::Arguments const* arguments) {
    AbstractAtomNode::sendMessageToProcessors(message, arguments);
    if (message != SET_DELAY_MESSAGE)
        return;
    // The replaced lines (and any left over) go back to the object-manager thread.
    if (void* lines = delayLinesIn(arguments))
        mvr::core::NodeManager::retire(static_cast<mvr::core::RetiredBlock*>(lines));
}

// A delay of 64 samples for 4 stereo voices makes four lines, each created for 64 samples and 2
// channels. The unique_ptr frees the block and the lines made so far if an allocation throws.
engine::Arguments* audioDelayMessage(int samples, size_t count, unsigned channels) {
    auto lines = std::make_unique<AudioDelayLines>();
    lines->lines.reserve(count);
    for (size_t i = 0; i < count; ++i)
        lines->lines.push_back(engine::FixedDelayProcessor::createLine(samples, channels));
    // Cast to RetiredBlock before it is stored, since carriedLines and the node cast the slot back
    // to exactly that type.
    return engine::Arguments::createWithInt(samples)->addOwnedPointer(
        static_cast<mvr::core::RetiredBlock*>(lines.release()));
}

// Unlike the audio lines, the rings are created without the sample count; it travels only as the
// message's integer.
template <typename P>
engine::Arguments* eventDelayMessage(int samples, size_t count) {
    auto lines = std::make_unique<EventDelayLines<P>>();
    lines->lines.reserve(count);
    // A positive delay needs a ring where the processor has none; no delay leaves an empty slot for the
    // ring it gives up.
    for (size_t i = 0; i < count; ++i)
        lines->lines.push_back(samples > 0 ? P::createRing() : typename P::RingPtr());
    return engine::Arguments::createWithInt(samples)->addOwnedPointer(
        static_cast<mvr::core::RetiredBlock*>(lines.release()));
}

// The template's body is visible only in this source file, so other files can link just the
// processor types instantiated here; a further event type needs its own line.
template engine::Arguments* eventDelayMessage<engine::NotePdcDelayProcessor>(int, size_t);
template engine::Arguments* eventDelayMessage<engine::BoolPdcDelayProcessor>(int, size_t);

} // namespace mvr::common_atoms
