/*
 * Routes one voice's outport through a proxy instead of mixing or copying. Starting a voice
 * records it in mFollowed and enables the node; the next processf looks the voice up in mSources,
 * moves the proxy and disables the node again. Connection calls fill mSources and move the proxy
 * themselves when the followed voice is concerned.
 */
#include "src/main/model-cpp/atoms/voice/LastVoiceAtomNode.h"

#include "src/main/cpp/port/PortType.h"
#include "src/main/model-cpp/atoms/voice/LastVoiceAtom.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"

namespace mvr::common_atoms {

LastVoiceAtomNode::LastVoiceAtomNode(LastVoiceAtom const* atom) : ComponentNode(atom), mPortType(atom->getPortType()) {
    mSources.reserve(MAX_VOICES);
}

bool LastVoiceAtomNode::isEvent() const {
    return (mPortType >= 8 && mPortType <= 28) || engine::isVortaEventPort(mPortType);
}

engine::AudioOutport const* LastVoiceAtomNode::nullPort() const {
    switch (mChannels) {
    case 1:
    case 2:
    case 4:
    case 8:
        return engine::AudioOutport::getNullPort(mChannels);
    default:
        return engine::AudioOutport::getNullPort(2);
    }
}

engine::Outport* LastVoiceAtomNode::getOutport(unsigned int port) {
    if (port != 0)
        return nullptr;
    if (isAudio())
        return &mAudio;
    if (isEvent())
        return &mEvents;
    return nullptr;
}

engine::Outport const* LastVoiceAtomNode::getProxyTarget() const {
    if (isAudio())
        return mAudio.getNext();
    return mEvents.getNext();
}

void LastVoiceAtomNode::pointAtNothing() {
    mAudio.setTarget(nullPort());
    mEvents.setTarget(engine::EventOutport::getDummyOutport());
}

void LastVoiceAtomNode::pointAt(engine::Outport const* source) {
    if (source == nullptr) {
        pointAtNothing();
        return;
    }
    if (isAudio())
        mAudio.setTarget(static_cast<engine::AudioOutport const*>(source));
    else if (isEvent())
        mEvents.setTarget(static_cast<engine::EventOutport const*>(source));
}

void LastVoiceAtomNode::resizeSources(size_t count) {
    mSources.resize(count < MAX_VOICES ? count : MAX_VOICES, nullptr);
}

void LastVoiceAtomNode::init() {
    initPolyphony();
    resizeSources(size_t(getNumVoices() > 0 ? getNumVoices() : 1));
    // Must come before pointAtNothing, because nullPort picks its port by mChannels.
    if (auto const* atom = dynamic_cast<LastVoiceAtom const*>(getModelObject()))
        mChannels = atom->getNumChannels();
    pointAtNothing();
}

void LastVoiceAtomNode::setNumVoices(int count) {
    ComponentNode::setNumVoices(count);
    if (isAudio())
        mAudio.setTarget(nullPort());
    mFollowed = -1;
    resizeSources(size_t(count > 0 ? count : 0));
}

void LastVoiceAtomNode::connectVoiceInport(unsigned int port, unsigned int voice, engine::Outport const* outport) {
    if (voice >= MAX_VOICES)
        return;
    if (voice >= mSources.size()) {
        // Doubles until the voice fits: from 2 slots, voice 5 leads to 4 and then 8. A result
        // above MAX_VOICES, such as 384 from 192, is cut to 256, which still holds the highest
        // voice let through above.
        size_t size = mSources.empty() ? 1 : mSources.size();
        while (size <= voice)
            size *= 2;
        resizeSources(size);
    }
    if (port != 0)
        return;
    mSources[voice] = outport;
    // The node may already be disabled, so processf cannot be relied on to pick up the new source.
    if (int(voice) == mFollowed)
        pointAt(outport);
}

void LastVoiceAtomNode::connectInport(unsigned int port, engine::Outport const* outport) {
    for (unsigned int voice = 0; voice < mSources.size(); ++voice)
        connectVoiceInport(port, voice, outport);
    if (port == 0)
        pointAt(outport);
}

void LastVoiceAtomNode::onQueueUpdateConnections() {
    // mFollowed is kept, so reconnecting the followed voice points the proxy at its source again.
    pointAtNothing();
}

void LastVoiceAtomNode::startProcessing() {
    ComponentNode::startProcessing();
    startProcessingVoice(0);
}

void LastVoiceAtomNode::stopProcessing() {
    ComponentNode::stopProcessing();
    stopProcessingVoice(0);
}

void LastVoiceAtomNode::startProcessingVoice(int voice) {
    // Only recorded here; the proxy keeps its target until processf runs.
    mFollowed = voice;
    if (isDisabled()) {
        setDisabled(false);
        childProcessableWasInvalidated(this);
    }
}

void LastVoiceAtomNode::stopProcessingVoice(int voice) {
    if (voice != mFollowed)
        return;
    // Done at once, so that the stopped voice is no longer read while a fallback waits for
    // processf.
    pointAtNothing();
    if (mvr::core::GenericModuleNodeVoiceMask* mask = getVoiceMaskPointer()) {
        std::vector<int32_t> const& active = mask->getActiveVoices();
        // Searched from the back: with 2, 5 and 7 active and 7 stopping, 5 takes over if awake,
        // otherwise 2. The stopping voice is passed over in case it is still listed.
        for (auto it = active.rbegin(); it != active.rend(); ++it) {
            if (*it != voice && mask->getSleepState(*it) != mvr::core::SleepState::Sleeping) {
                startProcessingVoice(*it);
                return;
            }
        }
    }
    mFollowed = -1;
}

engine::ProcessableAndProcessFunc LastVoiceAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &LastVoiceAtomNode::processf);
}

void LastVoiceAtomNode::processf(engine::Context const*) {
    if (mFollowed >= 0)
        pointAt(size_t(mFollowed) < mSources.size() ? mSources[size_t(mFollowed)] : nullptr);
    if (!isDisabled()) {
        setDisabled(true);
        childProcessableWasInvalidated(this);
    }
}

} // namespace mvr::common_atoms
