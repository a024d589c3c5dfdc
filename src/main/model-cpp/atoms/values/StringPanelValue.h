// A text shown on the device panel; the engine needs only its class and members.
#pragma once

#include "model-gen/mavro_common_atoms/StringPanelValueBase.h"

namespace mvr::common_atoms {

class StringPanelValue : public StringPanelValueBase {
public:
    StringPanelValue() = default;
    ~StringPanelValue() override;
};

} // namespace mvr::common_atoms
