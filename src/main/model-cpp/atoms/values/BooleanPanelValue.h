// A bool shown on the device panel; the engine needs only its class and members.
#pragma once

#include "model-gen/mavro_common_atoms/BooleanPanelValueBase.h"

namespace mvr::common_atoms {

class BooleanPanelValue : public BooleanPanelValueBase {
public:
    BooleanPanelValue() = default;
    ~BooleanPanelValue() override;
};

} // namespace mvr::common_atoms
