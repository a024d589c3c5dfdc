#include "src/main/model-cpp/transport/AbletonLinkComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/AbletonLinkComponentNode.h"
#include "src/main/model-cpp/transport/LinkSession.h"
#include "src/main/model-cpp/transport/Transport.h"

namespace mvr::core {

AbletonLinkComponent::AbletonLinkComponent() : mHolder(std::make_unique<LinkInstanceHolder>(this)) {}

// The session, if still held, ends here (after every node reference came back).
AbletonLinkComponent::~AbletonLinkComponent() = default;

EngineObjectNode* AbletonLinkComponent::doCreateNode() {
    return new AbletonLinkComponentNode(this);
}

Transport* AbletonLinkComponent::transport() const {
    return dynamic_cast<Transport*>(getParent());
}

void AbletonLinkComponent::doSetUseStarStopSync(bool useStarStopSync) {
    if (useStarStopSync != getUseStarStopSync())
        AbletonLinkComponentBase::doSetUseStarStopSync(useStarStopSync);
    sendMessage(SET_START_STOP_SYNC, engine::Arguments::createWithBool(useStarStopSync));
}

void AbletonLinkComponent::requestSetTempo(double tempo) {
    sendMessage(SET_TEMPO, engine::Arguments::createWithDouble(tempo));
}

// Everything that starts threads, allocates or locks happens here rather than on the audio thread: the
// session is made and enabled, and a session without other peers takes the transport's tempo. The node only
// swaps in its reference.
void AbletonLinkComponent::activateLink(double tempo) {
    setNumPeers(0);
    std::shared_ptr<LinkSession>& instance = mHolder->instance;
    if (!instance)
        instance = std::make_shared<LinkSession>(tempo);
    if (instance->numPeers() == 0) {
        LinkSession::SessionState state = instance->captureAppSessionState();
        state.setTempo(tempo, instance->clock().micros());
        instance->commitAppSessionState(state);
    }
    instance->enableStartStopSync(getUseStarStopSync());
    instance->enable(true);
    sendMessage(ACTIVATE, engine::Arguments::createWithDouble(tempo)->addOwnedPointer(new HeldLinkSession(instance)));
}

void AbletonLinkComponent::resetBeatTime() {
    sendMessage(RESET_BEAT_TIME, nullptr);
}

// The holder lets go at once; the session ends when the node's reference has come back as well.
void AbletonLinkComponent::deactivateLink() {
    setNumPeers(0);
    mHolder->instance.reset();
    sendMessage(DEACTIVATE, nullptr);
}

void AbletonLinkComponent::onMessage(unsigned int message, engine::Arguments const* arguments) {
    Transport* const parent = transport();
    switch (message) {
    case REPORT_NUM_PEERS:
        if (arguments != nullptr && arguments->getCount() > 0)
            setNumPeers(arguments->getInt(0));
        break;
    case REPORT_START:
        if (parent != nullptr)
            parent->requestTransportStart();
        break;
    case REPORT_STOP:
        if (parent != nullptr)
            parent->requestTransportStop();
        break;
    default:
        AbletonLinkComponentBase::onMessage(message, arguments);
        break;
    }
}

} // namespace mvr::core
