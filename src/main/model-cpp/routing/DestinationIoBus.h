// Every destination bus: the list of sources it gathers, kept in step with its node by messages 0 (add),
// 1 (remove) and 2 (clear). A removal names the entry's real position, so that the node's list never
// drifts from the model's. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DestinationIoBusBase.h"

#include <cstddef>

namespace mvr::core {

class DestinationIoBusNode;

class DestinationIoBus : public DestinationIoBusBase {
public:
    DestinationIoBus() = default;
    ~DestinationIoBus() override = default;

    void doAddSource(SourceIoBusBase* source, uint64_t index) override;
    void doRemoveSource(SourceIoBusBase* source, uint64_t index, bool deleted) override;
    void doClearSources() override;

protected:
    // From a subclass's doCreateNode: the new node starts with the nodes of the model's sources, in list
    // order, created where they have none.
    void addInitialSourcesTo(DestinationIoBusNode* node);

private:
    // What the node's list will hold once every queued message is applied, and the room it will have.
    size_t mPlannedNodeSources = 0;
    size_t mPlannedNodeRoom = 0;
};

} // namespace mvr::core
