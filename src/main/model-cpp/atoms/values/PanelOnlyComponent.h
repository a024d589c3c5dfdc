// A component that exists only for the device panel: connections may target its inports, but its node
// does nothing with them. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/PanelOnlyComponentBase.h"

namespace mvr::common_atoms {

class PanelOnlyComponent : public PanelOnlyComponentBase {
public:
    PanelOnlyComponent() = default;
    ~PanelOnlyComponent() override;

    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms
