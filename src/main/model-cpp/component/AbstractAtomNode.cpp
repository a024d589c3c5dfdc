/*
 * Drives an atom's processors, one per voice, and owns them together with their specification.
 * Processors arrive in an array, from init() or a replace message; replaceProcessors() swaps them
 * in, registers each with the node and retires the array with the old ones. Changes of voice
 * count, connections and processors end in a new choice of process function, so what that choice
 * depends on (flags, oversampling, the processor list) has to be up to date beforehand. Processing
 * then either calls the first processor's own function or loops over the voices.
 */
#include "src/main/model-cpp/component/AbstractAtomNode.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/model-cpp/component/Atom.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"
#include "src/main/model-cpp/component/RootGenericModuleNode.h"

namespace mvr::core {

// After the swap in replaceProcessors() these are the replaced processors, so destroying the
// retired array is what frees them.
AtomProcessorArray::~AtomProcessorArray() {
    for (engine::Processor* processor : processors)
        delete processor;
    delete specification;
}

AbstractAtomNode::AbstractAtomNode(Atom const* atom) : ComponentNode(atom) {}

AbstractAtomNode::~AbstractAtomNode() {
    for (engine::Processor* processor : mProcessors)
        delete processor;
    delete mSpecification;
}

// --- Object-manager thread, before the node is reachable ---

void AbstractAtomNode::init() {
    initPolyphony();
    auto const* atom = dynamic_cast<Atom const*>(getModelObject());
    if (atom == nullptr)
        return;
    // A repeated init() frees the previous specification first. The oversampling is set before the
    // processors go in, since replaceProcessors() already chooses a process function by it.
    delete mSpecification;
    mSpecification = atom->createProcessorSpecification(nullptr);
    setOversampling(mSpecification->getOversampling());
    if (atom->shouldCreateProcessors())
        replaceProcessors(atom->createProcessorArray());
}

// --- Audio thread ---

float AbstractAtomNode::localSampleRate(double engineRate, int oversampling) {
    // Oversampling is an exponent of two: 48000 with 2 gives 192000. The rate loses its fraction
    // before the shift.
    return float(int64_t(engineRate) << oversampling);
}

float AbstractAtomNode::getLocalSampleRate() const {
    engine::Engine* engine = engine::Engine::getInstance();
    return localSampleRate(engine ? engine->getSampleRate() : 0.0, getOversampling());
}

int AbstractAtomNode::getLocalBufferSize() const {
    engine::Engine* engine = engine::Engine::getInstance();
    return engine ? int(engine->getInternalBlockSize()) << getOversampling() : 0;
}

void AbstractAtomNode::replaceProcessors(AtomProcessorArray* array) {
    mProcessors.swap(array->processors);
    for (engine::Processor* processor : mProcessors) {
        // onAddProcessor() comes first, so that a derived node can attach itself before the
        // processor chooses its function.
        onAddProcessor(processor);
        processor->configureProcessFunc();
        processor->setParentProcessable(this);
    }
    // Processors without inports have nothing to connect and are ready at once; the others wait
    // for connectVoiceInport() to raise the flag. The first voice stands for all, and an empty
    // list is not ready.
    setFlag(READY, !mProcessors.empty() && mProcessors.front()->numInports() == 0);
    configureProcessFunc();
    updateConnections(true);
    // The old processors die on the object-manager thread.
    NodeManager::retire(array);
}

void AbstractAtomNode::updateConnections(bool freeConverters) {
    auto* root = dynamic_cast<RootGenericModuleNode*>(getParentProcessable());
    if (root == nullptr)
        return;
    // The converters wait as the module's spares; the next block's update takes them again.
    if (freeConverters)
        root->freeOutportConvertersFor(this);
    root->queueUpdateConnections();
}

// Keeps the first count voices and moves the others into the block. A push happens while the size
// is below the capacity, so it does not reallocate on the audio thread. The count must not exceed
// the number of processors, or resize() would append null pointers; the callers check for more
// than one processor before trimming to 1.
void AbstractAtomNode::trimProcessors(size_t count, AtomProcessorArray* block) {
    for (size_t voice = count; voice < mProcessors.size(); ++voice) {
        // The block was sized for every processor the node can hold; without one (a voice count from
        // elsewhere) the processor is destroyed here.
        if (block != nullptr && block->processors.size() < block->processors.capacity())
            block->processors.push_back(mProcessors[voice]);
        else
            delete mProcessors[voice];
    }
    mProcessors.resize(count);
}

void AbstractAtomNode::setNumVoices(int count) {
    ComponentNode::setNumVoices(count);
    // Both flags feed shouldProcessPolyphonic() and the choice of loop, so they are set before
    // configureProcessFunc() below.
    setFlag(INPUTS_POLYPHONIC, areInputsPolyphonic());
    setFlag(OUTPUTS_POLYPHONIC, areOutputsPolyphonic());
    // More processors only ever come with the next 0x10000001.
    if (count <= 1 && mProcessors.size() > 1)
        trimProcessors(1, nullptr);
    onSetIsPolyphonic(count > 1);
    configureProcessFunc();
}

void AbstractAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    switch (message) {
    case SET_VOICE_COUNT_MESSAGE: {
        if (arguments == nullptr || arguments->getCount() < 1)
            return;
        // The atom sends an empty block for the processors a lower count gives up.
        auto* block = arguments->getCount() >= 2 ? static_cast<AtomProcessorArray*>(arguments->getPointer(1)) : nullptr;
        int const count = arguments->getInt(0);
        // Trimmed here first, so that the surplus processors can go into the block; setNumVoices()
        // then finds one processor left and deletes nothing.
        if (count <= 1 && mProcessors.size() > 1)
            trimProcessors(1, block);
        setNumVoices(count);
        if (block != nullptr)
            NodeManager::retire(block);
        return;
    }
    case REPLACE_PROCESSORS_MESSAGE: {
        if (arguments == nullptr || arguments->getCount() < 2)
            return;
        auto* specification = static_cast<engine::ProcessorSpecification*>(arguments->getPointer(0));
        auto* array = static_cast<AtomProcessorArray*>(arguments->getPointer(1));
        // The specification goes in before the processors, because replaceProcessors() chooses a
        // process function by the oversampling set here. Receiving the one already held changes
        // nothing.
        if (specification != nullptr && specification != mSpecification) {
            // The replaced specification travels back with the replaced processors.
            if (array != nullptr) {
                // The array owns a single specification, so the one it brought is freed before the
                // old one takes its place.
                delete array->specification;
                array->specification = mSpecification;
            }
            mSpecification = specification;
            setOversampling(mSpecification->getOversampling());
        }
        if (array != nullptr)
            replaceProcessors(array);
        return;
    }
    default:
        sendMessageToProcessors(message, arguments);
        return;
    }
}

void AbstractAtomNode::sendMessageToProcessors(unsigned int message, engine::Arguments const* arguments) {
    for (engine::Processor* processor : mProcessors)
        processor->onMessage(message, arguments);
}

// Audio inports pass even when unconnected, so what holds a processor back is an unconnected port
// of another kind that is not optional.
bool AbstractAtomNode::areInportsSatisfied(engine::Processor* processor) {
    for (unsigned int i = 0; i < processor->numInports(); ++i) {
        engine::Inport* inport = processor->getInport(i);
        bool const satisfied = (inport != nullptr && inport->isConnected()) ||
                               dynamic_cast<engine::AudioInport*>(inport) != nullptr || processor->isInportOptional(i);
        if (!satisfied)
            return false;
    }
    return true;
}

void AbstractAtomNode::connectVoiceInport(unsigned int port, unsigned int voice, engine::Outport const* outport) {
    if (voice >= mProcessors.size())
        return;
    engine::Processor* processor = mProcessors[voice];
    if (port < processor->numInports()) {
        if (outport != nullptr)
            processor->connect(outport, port);
        else
            processor->disconnect(port);
    }
    setFlag(READY, areInportsSatisfied(processor));
    // The processor chooses before the node does, because with one voice and no oversampling the
    // node may hand out the processor's own function, which has to be the new one by then.
    processor->configureProcessFunc();
    configureProcessFunc();
}

void AbstractAtomNode::connectInport(unsigned int port, engine::Outport const* outport) {
    for (unsigned int voice = 0; voice < mProcessors.size(); ++voice)
        connectVoiceInport(port, voice, outport);
}

engine::Outport* AbstractAtomNode::getOutport(unsigned int port) {
    return mProcessors.empty() ? nullptr : mProcessors.front()->getOutport(port);
}

// A voice's own port is given out for polyphonic outputs. Otherwise, or for a voice beyond the
// processors, the reader gets the first voice's port, or null when there are no processors.
engine::Outport* AbstractAtomNode::getVoiceOutport(unsigned int port, unsigned int voice) {
    if (areOutputsPolyphonic() && voice < mProcessors.size())
        return mProcessors[voice]->getOutport(port);
    return getOutport(port);
}

unsigned int AbstractAtomNode::getNumInPorts() const {
    return mSpecification ? unsigned(mSpecification->numInPorts()) : 0;
}

unsigned int AbstractAtomNode::getNumOutPorts() const {
    return mSpecification ? unsigned(mSpecification->numOutPorts()) : 0;
}

engine::PortType AbstractAtomNode::getInPortType(unsigned int index) const {
    return mSpecification && index < mSpecification->numInPorts() ? mSpecification->inPorts()[index] : NO_PORT_TYPE;
}

engine::PortType AbstractAtomNode::getOutPortType(unsigned int index) const {
    return mSpecification && index < mSpecification->numOutPorts() ? mSpecification->outPorts()[index] : NO_PORT_TYPE;
}

// Oversampling alone forces the loop, even for one voice, because processPolyphonic() is where the
// context is exchanged for the oversampled one.
bool AbstractAtomNode::shouldProcessPolyphonic() const {
    return getNumVoices() > 1 || (mAtomFlags & (INPUTS_POLYPHONIC | OUTPUTS_POLYPHONIC | FORCED_POLYPHONIC)) != 0 ||
           getOversampling() != 0;
}

engine::ProcessableAndProcessFunc AbstractAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (!isReady() || mProcessors.empty())
        return {};
    // The plain case bypasses the node: the caller gets the first processor's function and no loop
    // runs.
    if (!shouldProcessPolyphonic())
        return mProcessors.front()->getProcessFunc();
    // Voices run by the voice mask where both sides are polyphonic inside a root module; else all.
    mAllVoices = !(areInputsPolyphonic() && areOutputsPolyphonic() && getVoiceMask() != nullptr);
    using Function = void (AbstractAtomNode::*)(engine::Context const*);
    bool const oversampled = getOversampling() != 0;
    Function function = nullptr;
    if (mAllVoices)
        function = oversampled ? &AbstractAtomNode::processPolyphonic<true, false>
                               : &AbstractAtomNode::processPolyphonic<false, false>;
    else
        function = oversampled ? &AbstractAtomNode::processPolyphonic<true, true>
                               : &AbstractAtomNode::processPolyphonic<false, true>;
    return engine::ProcessableAndProcessFunc::of(this, function);
}

template <bool Oversampled, bool MaskedVoices>
void AbstractAtomNode::processPolyphonic(engine::Context const* context) {
    if constexpr (Oversampled)
        context = context->getOversampledContext(unsigned(getOversampling()));
    GenericModuleNodeVoiceMask const* mask = MaskedVoices ? getVoiceMask() : nullptr;
    // With 8 processors and a mask of 4 voices, voices 4 to 7 are skipped, as is a sleeping one.
    // The index test comes first, so that the mask is not asked about a voice it lacks.
    for (size_t voice = 0; voice < mProcessors.size(); ++voice) {
        if constexpr (MaskedVoices) {
            if (mask != nullptr &&
                (voice >= size_t(mask->getNumVoices()) || mask->getSleepState(int(voice)) == SleepState::Sleeping))
                continue;
        }
        mProcessors[voice]->process(context);
    }
}

template void AbstractAtomNode::processPolyphonic<false, false>(engine::Context const*);
template void AbstractAtomNode::processPolyphonic<true, false>(engine::Context const*);
template void AbstractAtomNode::processPolyphonic<false, true>(engine::Context const*);
template void AbstractAtomNode::processPolyphonic<true, true>(engine::Context const*);

void AbstractAtomNode::processVoice(engine::Context const* context, unsigned int voice) {
    if (voice < mProcessors.size())
        mProcessors[voice]->process(context);
}

void AbstractAtomNode::startProcessing() {
    ComponentNode::startProcessing();
    for (engine::Processor* processor : mProcessors)
        processor->startProcessing();
}

void AbstractAtomNode::stopProcessing() {
    // Processors stop before the node, the reverse of the order in startProcessing().
    for (engine::Processor* processor : mProcessors)
        processor->stopProcessing();
    ComponentNode::stopProcessing();
}

void AbstractAtomNode::startProcessingVoice(int voice) {
    // Below two voices this does nothing; the processor is then started by startProcessing() with
    // the whole node.
    if (getNumVoices() >= 2 && voice >= 0 && size_t(voice) < mProcessors.size())
        mProcessors[size_t(voice)]->startProcessing();
}

void AbstractAtomNode::stopProcessingVoice(int voice) {
    if (getNumVoices() >= 2 && voice >= 0 && size_t(voice) < mProcessors.size())
        mProcessors[size_t(voice)]->stopProcessing();
}

} // namespace mvr::core
