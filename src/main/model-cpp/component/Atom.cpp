/*
 * Turns an atom's current settings into a specification and processors, and ships them to its node
 * as messages. Changes of channel count, oversampling or polyphony pass through
 * respecifyAndRewire, which sends the update and then asks the root module for converters; a
 * changed voice count alone goes straight to updateProcessorSpecification. Two counters carry
 * state between updates: the voice count last sent, and the size of the processor array last known
 * to be with the node.
 */
#include "src/main/model-cpp/component/Atom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/component/AbstractAtomNode.h"
#include "src/main/model-cpp/component/RootGenericModule.h"
#include "src/main/model-cpp/port/Port.h"

#include <memory>
#include <new>

namespace mvr::core {

Atom::~Atom() = default;

EngineObjectNode* Atom::doCreateNode() {
    return new AtomNode(this);
}

// A new node may already hold processors that no message delivered, so their number seeds the
// counter; otherwise the first update would reserve no room for getting them back.
void Atom::afterCreateNode(EngineObjectNode* node) {
    AtomBase::afterCreateNode(node);
    if (auto const* atomNode = dynamic_cast<AbstractAtomNode const*>(node))
        mSentProcessorCount = atomNode->getProcessors().size();
}

void Atom::doSetChannelCount(ChannelCount* channelCount) {
    AtomBase::doSetChannelCount(channelCount);
    if (hasNode())
        respecifyAndRewire();
}

// The base runs first because getOversamplingOrdinal reads the setting back while the new
// specification is built. Without a node nothing is sent.
void Atom::doSetOversampling(Oversampling* oversampling) {
    AtomBase::doSetOversampling(oversampling);
    if (hasNode())
        respecifyAndRewire();
}

// The flag is ignored: the update works out the voice count afresh and goes out even if that count
// is unchanged.
void Atom::onSetIsPolyphonic(bool /*isPolyphonic*/) {
    if (hasNode())
        respecifyAndRewire();
}

// Until something has been sent mSentVoiceCount is 0, so even a count of 1 differs and goes out.
void Atom::sendPolyphonySettingsToNode() {
    if (hasNode() && getEffeciveNumVoices() != mSentVoiceCount)
        updateProcessorSpecification();
}

int Atom::getOversamplingOrdinal() const {
    Oversampling const* oversampling = getOversampling();
    return oversampling ? oversampling->get() : 0;
}

// A missing count is treated as 0 and climbs through the parent atoms: an atom at 0 inside one at
// 5 yields 8.
int Atom::getEffectiveChannelCount() const {
    ChannelCount const* count = getChannelCount();
    switch (count ? count->get() : 0) {
    case 0: {
        auto const* parent = dynamic_cast<Atom const*>(getParent());
        return parent ? parent->getEffectiveChannelCount() : 2;
    }
    case 1:
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 4;
    case 5: // "surround_5_1" runs on eight channels
    case 6: // "octa"
        return 8;
    default:
        // No stored value lies outside the enumeration; stereo rather than stopping the program.
        return 2;
    }
}

namespace {

template <typename PortAt>
engine::PortList portTypes(uint64_t count, PortAt const& portAt) {
    engine::PortList list{size_t(count)};
    for (uint64_t i = 0; i < count; ++i) {
        // A null port still fills its slot, so entry i of the list stays the atom's port i.
        Port const* port = portAt(i);
        list[size_t(i)] = port ? port->getEnginePort() : Port::NO_ENGINE_PORT;
    }
    return list;
}

} // namespace

engine::PortList Atom::getInportList() const {
    return portTypes(getInPortCount(), [this](uint64_t i) { return getInPortAt(i); });
}

engine::PortList Atom::getOutportList() const {
    return portTypes(getOutPortCount(), [this](uint64_t i) { return getOutPortAt(i); });
}

engine::ProcessorSpecification* Atom::createProcessorSpecification(void* memory) const {
    engine::ProcessorCreator const creator = getProcessorCreator();
    engine::PortList in = getInportList();
    engine::PortList out = getOutportList();
    int const oversampling = getOversamplingOrdinal();
    engine::ProcessorSpecification* specification =
        memory ? new (memory) engine::ProcessorSpecification(creator, std::move(in), std::move(out), oversampling)
               : new engine::ProcessorSpecification(creator, std::move(in), std::move(out), oversampling);
    getAdditionalData(*specification);
    // Needed before createInstance runs, since an AtomProcessor looks up its atom through the
    // specification in its constructor.
    specification->setComponent(const_cast<Atom*>(this));
    return specification;
}

AtomProcessorArray* Atom::createProcessorArray() const {
    std::unique_ptr<engine::ProcessorSpecification> specification(createProcessorSpecification(nullptr));
    // With 4 voices this gives four processors with voice indices 0 to 3, or a single one with
    // index 0; either way each is told the full count of 4.
    size_t const count = shouldGenerateProcessorForEachVoice() ? size_t(getEffeciveNumVoices()) : 1;
    auto array = std::make_unique<AtomProcessorArray>();
    array->processors.reserve(count);
    for (size_t voice = 0; voice < count; ++voice)
        array->processors.push_back(createProcessor(*specification, unsigned(voice), unsigned(getEffeciveNumVoices())));
    return array.release();
}

engine::Processor* Atom::createProcessor(engine::ProcessorEnvironment const& environment) const {
    std::unique_ptr<engine::ProcessorSpecification> specification(createProcessorSpecification(nullptr));
    return specification->createInstance(environment);
}

engine::Processor* Atom::createProcessor(engine::ProcessorSpecification const& specification, unsigned int voiceIndex,
                                         unsigned int numVoices) const {
    return specification.createInstance(engine::ProcessorEnvironment(numVoices, voiceIndex));
}

engine::Processor* Atom::createProcessor(void* memory, engine::ProcessorSpecification const& specification,
                                         unsigned int voiceIndex, unsigned int numVoices) const {
    return specification.createInstance(memory, engine::ProcessorEnvironment(numVoices, voiceIndex));
}

// The update goes first because converters are planned for the port types the node will have once
// the messages already sent are applied.
void Atom::respecifyAndRewire() {
    updateProcessorSpecification();
    // New ports or oversampling may need converters of another shape: the module gets them made here.
    if (RootGenericModule* root = RootGenericModule::findRootForObject(this))
        root->sendConverterStock();
}

void Atom::updateProcessorSpecification() {
    int const voices = getEffeciveNumVoices();
    mSentVoiceCount = voices;
    // Room for every processor the node may give back when the count drops, so it frees nothing there.
    auto* trimmed = new AtomProcessorArray;
    // Uses the previous count, so it must come before the assignment below: going from 8
    // processors to 2 can hand back 6, and room for 8 covers that.
    trimmed->processors.reserve(mSentProcessorCount);
    // Without a node the message is dropped, and the array with it.
    sendMessage(ComponentNode::SET_VOICE_COUNT_MESSAGE,
                engine::Arguments::createWithInt(voices)->addOwnedPointer(trimmed));
    if (!shouldCreateProcessors())
        return;
    // Both stay in unique_ptrs until the message is built, so an exception while making processors
    // does not leak the specification.
    std::unique_ptr<engine::ProcessorSpecification> specification(createProcessorSpecification(nullptr));
    std::unique_ptr<AtomProcessorArray> array(createProcessorArray());
    mSentProcessorCount = array->processors.size();
    // The receiver expects this order: specification first, then array.
    sendMessage(AbstractAtomNode::REPLACE_PROCESSORS_MESSAGE,
                (new engine::Arguments())->addOwnedPointer(specification.release())->addOwnedPointer(array.release()));
    onReplaceProcessorsMessageSent();
}

} // namespace mvr::core
