/*
 * Wraps the click processor as a component node: the constructor copies the model's settings into
 * it, and later messages and process calls are handed straight on. The processor's outport is also
 * offered through a second node for the metronome's output source, so both nodes expose the same
 * buffer.
 */
#include "src/main/model-cpp/transport/MetronomeNode.h"

#include "model-gen/mavro_core/AudioSourceBase.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/transport/EngineSampleRate.h"
#include "src/main/model-cpp/transport/Metronome.h"

namespace mvr::core {

namespace {

// The metronome's "output" source: it offers the click buffer to whoever routes the source.
class alignas(64) MetronomeOutputNode final : public AudioSourceNode {
public:
    // The outport is borrowed from the processor, so this node must not outlive it.
    MetronomeOutputNode(EngineObject const* source, engine::AudioOutport* click)
        : AudioSourceNode(source, 2), mClick(click) {}
    bool isLiveInput() const override { return false; }
    engine::AudioBuffer const* getBuffer() const override { return mClick->getBuffer(); }
    engine::AudioOutport* getBusOutport() override { return mClick; }

private:
    engine::AudioOutport* mClick;
};

} // namespace

MetronomeNode::MetronomeNode(Metronome const* metronome) : ComponentNode(metronome) {
    bool const enabled = metronome != nullptr && metronome->getMetronomeEnabled();
    bool const playTicks = metronome != nullptr && metronome->getPlayTicks();
    // Without a model the level is -12 dB, a gain of about 0.25, and the click is off.
    double const level = metronome != nullptr ? metronome->getLevel() : -12.0;
    int32_t const delay = metronome != nullptr ? metronome->getTimeAlignmentDelay() : 0;
    // Exponent 0 renders the waveforms at the engine's own rate. The processor keeps this pointer
    // to read the pattern flag in each chunk.
    mProcessor = std::make_unique<MetronomeProcessor>(engineSampleRate(), 0, enabled, playTicks, level, delay, this);
    // A source that already has a node keeps it; mOutputNode then stays null and the destructor
    // has nothing to delete.
    if (metronome != nullptr && metronome->getOutput() != nullptr && !metronome->getOutput()->hasNode()) {
        mOutputNode = new MetronomeOutputNode(metronome->getOutput(), mProcessor->getOutport());
        EngineObject::assignNodeCreatedInPlace(metronome->getOutput(), mOutputNode);
    }
}

MetronomeNode::~MetronomeNode() {
    // Runs before the members are destroyed, so the outport behind the output node still exists
    // here.
    delete mOutputNode;
}

void MetronomeNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    mProcessor->onMessage(message, arguments);
}

engine::ProcessableAndProcessFunc MetronomeNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &MetronomeNode::processf);
}

engine::Outport* MetronomeNode::getOutport(unsigned int) {
    return mProcessor->getOutport();
}

void MetronomeNode::processf(engine::Context const* context) {
    mProcessor->processf(context);
}

} // namespace mvr::core
