// The processors of the delay-compensation atoms and the node that hands them new delay lines.
//
// Audio, note and boolean streams are delayed by the atom's "compensation_delay", set through message 0
// (int32 samples). The atom makes the lines for a new delay on the object-manager thread, one per voice,
// and sends them in slot 1 of that message as a DelayCompensationLines block: each processor swaps its
// line for the next one in the block, the node then retires the block with the replaced lines, so that
// the audio thread neither allocates nor frees for a new delay. A message without a block (a direct call)
// lets the processors make their lines themselves. Integer streams take their delay when the processors
// are made; a new one rebuilds them. Every processor keeps its process function also with no delay, so
// the stream passes through unchanged.
//
// Processors and the node: built on the object-manager thread, audio thread afterwards.
#pragma once

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/processor/FixedDelayProcessor.h"
#include "src/main/cpp/processor/GenericPdcDelayProcessor.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {
class Arguments;
} // namespace engine

namespace mvr::common_atoms {

// New lines for the processors of one atom, in voice order, carried by message 0 and retired after it.
template <typename Line>
struct DelayCompensationLines final : mvr::core::RetiredBlock {
    std::vector<Line> lines;
    size_t taken = 0;

    // The next processor's line: the new one goes in, the replaced one is left here. Null when every
    // line is taken.
    Line* takeNext() { return taken < lines.size() ? &lines[taken++] : nullptr; }
};

using AudioDelayLines = DelayCompensationLines<std::unique_ptr<engine::SampleDelay>>;
template <typename P>
using EventDelayLines = DelayCompensationLines<typename P::RingPtr>;

// Slot 1 of a delay message as a block of lines, null without one.
void* delayLinesIn(engine::Arguments const* arguments);

class DelayCompensationProcessor : public engine::FixedDelayProcessor {
public:
    DelayCompensationProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
};

class NoteDelayCompensationAtomProcessor : public engine::NotePdcDelayProcessor {
public:
    NoteDelayCompensationAtomProcessor(engine::ProcessorSpecification const& spec,
                                       engine::ProcessorEnvironment const& env);
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
};

class BoolDelayCompensationAtomProcessor : public engine::BoolPdcDelayProcessor {
public:
    BoolDelayCompensationAtomProcessor(engine::ProcessorSpecification const& spec,
                                       engine::ProcessorEnvironment const& env);
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
};

// Delays integer events by the atom's delay as it was when the processor was made.
class IntDelayCompensationAtomProcessor : public engine::IntPdcDelayProcessor {
public:
    IntDelayCompensationAtomProcessor(engine::ProcessorSpecification const& spec,
                                      engine::ProcessorEnvironment const& env);
};

// The node of the audio, note and bool delay-compensation atoms: the generic atom node, which retires the
// block of lines of a delay message once every processor took its own.
class DelayCompensationAtomNode : public mvr::core::AbstractAtomNode {
public:
    static constexpr unsigned int SET_DELAY_MESSAGE = 0;

    explicit DelayCompensationAtomNode(mvr::core::Atom const* atom) : AbstractAtomNode(atom) {}
    void sendMessageToProcessors(unsigned int message, engine::Arguments const* arguments) override;
};

// Object-manager thread: message 0 for a new delay with `count` lines made for it (audio lines of
// `channels` channels, or rings of processor type P).
engine::Arguments* audioDelayMessage(int samples, size_t count, unsigned channels);
template <typename P>
engine::Arguments* eventDelayMessage(int samples, size_t count);

} // namespace mvr::common_atoms
