// The transport's Link component: joins or leaves the Link session on the transport's request and reports
// the number of peers. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AbletonLinkComponentBase.h"

namespace mvr::core {

class AbletonLinkComponent : public AbletonLinkComponentBase {
public:
    // Model to node.
    enum Message : unsigned int {
        SET_TEMPO = 0, // double
        RESET_BEAT_TIME = 1,
        ACTIVATE = 3, // double tempo
        DEACTIVATE = 4,
        SET_START_STOP_SYNC = 7, // bool
    };
    // Node to model.
    enum Report : unsigned int { REPORT_NUM_PEERS = 2, REPORT_START = 5, REPORT_STOP = 6 };

    AbletonLinkComponent() = default;
    ~AbletonLinkComponent() override = default;

    EngineObjectNode* doCreateNode() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void doSetUseStarStopSync(bool useStarStopSync) override;
    void requestSetTempo(double tempo) override;

    // Joins the session at this tempo; leaves it.
    void activateLink(double tempo);
    void deactivateLink();
    // The next chunk places beat 0 (message 1).
    void resetBeatTime();
};

} // namespace mvr::core
