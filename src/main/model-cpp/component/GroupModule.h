// A nested group of components inside a modular device. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/GroupModuleBase.h"

namespace mvr::core {

class GroupModule : public GroupModuleBase {
public:
    GroupModule() = default;
    ~GroupModule() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
