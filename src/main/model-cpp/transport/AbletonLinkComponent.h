// The transport's Link component: joins or leaves the Link session on the transport's request and reports
// the number of peers. It owns the session: the session object (with its threads) is made here, on the
// object-manager thread, and its node is handed a reference of its own. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AbletonLinkComponentBase.h"

#include <memory>

namespace mvr::core {

struct LinkInstanceHolder;
class Transport;

class AbletonLinkComponent : public AbletonLinkComponentBase {
public:
    // Model to node.
    enum Message : unsigned int {
        SET_TEMPO = 0, // double
        RESET_BEAT_TIME = 1,
        ACTIVATE = 3, // double tempo, the session (an owned HeldLinkSession)
        DEACTIVATE = 4,
        SET_START_STOP_SYNC = 7, // bool
    };
    // Node to model.
    enum Report : unsigned int { REPORT_NUM_PEERS = 2, REPORT_START = 5, REPORT_STOP = 6 };

    AbletonLinkComponent();
    ~AbletonLinkComponent() override;

    EngineObjectNode* doCreateNode() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    void doSetUseStarStopSync(bool useStarStopSync) override;
    void requestSetTempo(double tempo) override;

    // Joins the session at this tempo (a session of other peers keeps its own tempo); leaves it. Joining
    // twice keeps the session.
    void activateLink(double tempo);
    void deactivateLink();
    // The next chunk places beat 0 (message 1).
    void resetBeatTime();

    LinkInstanceHolder* getHolder() const { return mHolder.get(); }
    Transport* transport() const;

private:
    std::unique_ptr<LinkInstanceHolder> mHolder;
};

} // namespace mvr::core
