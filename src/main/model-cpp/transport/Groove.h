// The transport's shuffle and accent settings: six value atoms bundled for the groove node.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/GrooveBase.h"

namespace mvr::core {

class Groove : public GrooveBase {
public:
    Groove() = default;
    ~Groove() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
