// A component that brings audio or notes from a bus selected elsewhere into a device's graph. Object-manager thread
// only.
#pragma once

#include "model-gen/mavro_core/SourceRoutingComponentBase.h"

namespace mvr::core {

class SourceSelectorNode;

class SourceRoutingComponent : public SourceRoutingComponentBase {
public:
    SourceRoutingComponent() = default;
    ~SourceRoutingComponent() override = default;

    // Stores a differing flag, then sends it (message 0) in every case.
    void doSetHasSource(bool hasSource) override;

protected:
    // The node of the selector the component owns, made now; null without one. owned: whether the
    // component's node is to delete it.
    SourceSelectorNode* createSelectorNode(bool& owned) const;
    // Builds the component's node around its selector's node.
    template <typename Node>
    EngineObjectNode* createNodeWithSelector() {
        bool owned = false;
        SourceSelectorNode* selector = createSelectorNode(owned);
        auto* node = new Node(this, selector, getHasSource());
        node->setOwnsSelector(owned);
        return node;
    }
};

} // namespace mvr::core
