// A panel-only component that holds a value for the device panel; its node does nothing.
#pragma once

#include "model-gen/mavro_common_atoms/PanelValueBase.h"

namespace mvr::common_atoms {

class PanelValue : public PanelValueBase {
public:
    PanelValue() = default;
    ~PanelValue() override;
};

} // namespace mvr::common_atoms
