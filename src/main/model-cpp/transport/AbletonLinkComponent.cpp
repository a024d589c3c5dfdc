#include "src/main/model-cpp/transport/AbletonLinkComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/AbletonLinkComponentNode.h"
#include "src/main/model-cpp/transport/Transport.h"

namespace mvr::core {

EngineObjectNode* AbletonLinkComponent::doCreateNode() {
    return new AbletonLinkComponentNode(this);
}

void AbletonLinkComponent::doSetUseStarStopSync(bool useStarStopSync) {
    if (useStarStopSync != getUseStarStopSync())
        AbletonLinkComponentBase::doSetUseStarStopSync(useStarStopSync);
    sendMessage(SET_START_STOP_SYNC, engine::Arguments::createWithBool(useStarStopSync));
}

void AbletonLinkComponent::requestSetTempo(double tempo) {
    sendMessage(SET_TEMPO, engine::Arguments::createWithDouble(tempo));
}

void AbletonLinkComponent::activateLink(double tempo) {
    setNumPeers(0);
    sendMessage(ACTIVATE, engine::Arguments::createWithDouble(tempo));
}

void AbletonLinkComponent::resetBeatTime() {
    sendMessage(RESET_BEAT_TIME, nullptr);
}

void AbletonLinkComponent::deactivateLink() {
    setNumPeers(0);
    sendMessage(DEACTIVATE, nullptr);
}

void AbletonLinkComponent::onMessage(unsigned int message, engine::Arguments const* arguments) {
    auto* transport = dynamic_cast<Transport*>(getParent());
    switch (message) {
    case REPORT_NUM_PEERS:
        if (arguments != nullptr && arguments->getCount() > 0)
            setNumPeers(arguments->getInt(0));
        break;
    case REPORT_START:
        if (transport != nullptr)
            transport->requestTransportStart();
        break;
    case REPORT_STOP:
        if (transport != nullptr)
            transport->requestTransportStop();
        break;
    default:
        AbletonLinkComponentBase::onMessage(message, arguments);
        break;
    }
}

} // namespace mvr::core
