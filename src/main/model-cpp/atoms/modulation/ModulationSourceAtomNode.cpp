/*
 * Hosts the mapping nodes of a modulation source and supplies the signal they carry. Child changes
 * pass through one container, with each child told of its parent as it comes and goes. For
 * polyphonic outputs, getOutport and chooseProcessFunc switch together: the first hands out the
 * node's own average buffer and the second picks the function that fills it. Otherwise both leave
 * the matter to the base class.
 */
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtomNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/model-cpp/atoms/modulation/ModulationSourceAtom.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/device/DeviceModulationMappingNode.h"

namespace mvr::core {

ModulationSourceAtomNode::ModulationSourceAtomNode(ModulationSourceAtom const* atom) : AbstractAtomNode(atom) {}

ModulationSourceAtomNode::~ModulationSourceAtomNode() = default;

void ModulationSourceAtomNode::init() {
    AbstractAtomNode::init();
    auto* atom = const_cast<ModulationSourceAtom*>(static_cast<ModulationSourceAtom const*>(getModelObject()));
    initChildType(ModulationSourceAtom::MAPPINGS, atom->getMappingsRelationship());
}

void ModulationSourceAtomNode::afterInit() {
    AbstractAtomNode::afterInit();
    // Children follow the base class, so they finish their setup after their parent has done so.
    for (EngineObjectNode* child : mMappings.getChildren())
        child->afterInit();
}

void ModulationSourceAtomNode::addChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != ModulationSourceAtom::MAPPINGS || child == nullptr)
        return;
    // The parent is set before the child is listed, and the child is notified last, when it can
    // already be found in the container.
    child->setParentProcessable(this);
    mMappings.addChild(child, index);
    child->afterAddedToParent(this);
}

void ModulationSourceAtomNode::removeChildNode(unsigned int childType, EngineObjectNode* child, size_t index) {
    if (childType != ModulationSourceAtom::MAPPINGS || child == nullptr)
        return;
    // An index equal to the child count means not found; returning here leaves the parent link of
    // a child that is not listed untouched.
    if (mMappings.findChild(child, index) == mMappings.getChildCount())
        return;
    child->beforeRemovedFromParent(this);
    child->setParentProcessable(nullptr);
    mMappings.removeChild(child, index);
}

void ModulationSourceAtomNode::clearChildNodes(unsigned int childType) {
    if (childType != ModulationSourceAtom::MAPPINGS)
        return;
    // Every child is notified and detached while the container is still whole, and only then is it
    // emptied.
    for (EngineObjectNode* child : mMappings.getChildren()) {
        child->beforeRemovedFromParent(this);
        child->setParentProcessable(nullptr);
    }
    mMappings.clearChildren();
}

NodeChildContainerBase* ModulationSourceAtomNode::getChildContainerForChanges(unsigned int childType) const {
    return childType == ModulationSourceAtom::MAPPINGS ? &mMappings : nullptr;
}

engine::Outport* ModulationSourceAtomNode::getOutport(unsigned int port) {
    if (port == 0 && areOutputsPolyphonic())
        return &mAverage;
    return AbstractAtomNode::getOutport(port);
}

engine::ProcessableAndProcessFunc ModulationSourceAtomNode::chooseProcessFunc(engine::ProcessableOptions* options) {
    // The base class is asked even for polyphonic outputs: if it finds nothing to run, that answer
    // stands and no average is scheduled.
    engine::ProcessableAndProcessFunc const chosen = AbstractAtomNode::chooseProcessFunc(options);
    // The voices' processors only pass their inputs on: what a polyphonic node must do is the average.
    if (!chosen.hasFunction() || !areOutputsPolyphonic())
        return chosen;
    return engine::ProcessableAndProcessFunc::of(this, &ModulationSourceAtomNode::processAverage);
}

void ModulationSourceAtomNode::updateAverage(engine::Context const* context) {
    auto const iteration = int64_t(context->getIteration());
    // Further calls in the same iteration keep the finished average. The start value -1 lets the
    // first iteration, counted from zero or above, through.
    if (iteration == mAveragedIteration)
        return;
    mAveragedIteration = iteration;
    engine::AudioBuffer* average = mAverage.getBuffer();
    // With no voice taken below, the output is therefore silence, not the previous chunk.
    average->clear();
    // Bounded by the buffer's size: a chunk of 2048 frames would be averaged over its first 1024
    // only.
    uint32_t const frames = context->getLen() < AVERAGE_FRAMES ? context->getLen() : AVERAGE_FRAMES;
    GenericModuleNodeVoiceMask const* mask = getVoiceMask();
    std::vector<engine::Processor*> const& voices = getProcessors();
    unsigned int taken = 0;
    for (size_t voice = 0; voice < voices.size(); ++voice) {
        // Voices beyond the mask's count are treated as asleep; without a mask every voice takes
        // part.
        if (mask != nullptr &&
            (voice >= size_t(mask->getNumVoices()) || mask->getSleepState(int(voice)) == SleepState::Sleeping))
            continue;
        auto const* out = dynamic_cast<engine::AudioOutport const*>(voices[voice]->getOutport(0));
        engine::AudioBuffer const* buffer = out != nullptr ? out->getBuffer() : nullptr;
        // A mono average: a voice of another width would be read past its channels.
        if (buffer == nullptr || buffer->getChannels() != 1)
            continue;
        // The first voice overwrites and later ones add. Despite its name, copyTo writes into the
        // average, as its argument is const.
        if (taken++ == 0)
            average->copyTo(*buffer, frames);
        else
            average->add(*buffer, frames);
    }
    // Divides by the voices taken, not by all voices: three awake voices at 0.2, 0.4 and 0.6 sum
    // to 1.2 and give 0.4, however many sleep. A single voice needs no scaling.
    if (taken > 1)
        average->mul(1.0f / float(taken), frames);
}

} // namespace mvr::core
