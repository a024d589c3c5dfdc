// The document's monitoring router: sums its destination into a stereo output, folded to mono while
// "mono_preview" is on, and offers it through its send source. The two switches reach the node as
// messages 0 (mono preview) and 1 (solo as cue), also when unchanged. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MonitoringRouterBase.h"

namespace mvr::core {

class MonitoringRouter : public MonitoringRouterBase {
public:
    MonitoringRouter() = default;
    ~MonitoringRouter() override = default;

    // Also creates the nodes of "source_to_pull" and "destination" where they have none.
    EngineObjectNode* doCreateNode() override;
    void doSetMonoPreview(bool monoPreview) override;
    void doSetSoloAsCue(bool soloAsCue) override;
};

} // namespace mvr::core
