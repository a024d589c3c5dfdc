// The engine's half of a multisample resource: its zones are mirrored, in order, as child type 0 of the
// resource's node. The descriptive texts never reach the node. Object-manager thread.
#pragma once

#include "model-gen/mavro_core/MultisampleResourceBase.h"

namespace mvr::core {

class MultisampleResource : public MultisampleResourceBase {
public:
    static constexpr unsigned int ZONES_CHILD_TYPE = 0;

    MultisampleResource() = default;
    ~MultisampleResource() override = default;

    EngineObjectNode* doCreateNode() override;

    // The zone's node is built when it has none, then its addition queued at the same index.
    void doAddZone(MultisampleZone* zone, uint64_t index) override;
    // The removal is queued at the index the list holds the zone at, before the list changes.
    void doRemoveZone(MultisampleZone* zone, uint64_t index, bool deleted) override;
    // The node's zones are cleared too, so that released zones' nodes do not stay its children.
    void doClearZones() override;
};

} // namespace mvr::core
