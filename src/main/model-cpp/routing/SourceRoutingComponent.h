// A component that brings audio or notes from a bus selected elsewhere into a device's graph. Object-manager thread only.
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
    // The node of the selector the component owns, made now; null without one.
    SourceSelectorNode* createSelectorNode() const;
};

} // namespace mvr::core
