// A proxy in-port of a generic module: the component through which one of the module's inputs reaches
// its inner components. Its node depends on the kind of its port: audio of one or two channels, notes or
// note triggers, or none at all. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ProxyInPortComponentBase.h"

namespace mvr::core {

class ProxyInPortComponent : public ProxyInPortComponentBase {
public:
    ProxyInPortComponent() = default;
    ~ProxyInPortComponent() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
