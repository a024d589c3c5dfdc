// A proxy out-port of a generic module: the component through which the module's inner components feed
// one of its outputs. Its node depends on the kind of its port: audio of one or two channels, notes, or
// none at all (the module then has no output of that kind). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ProxyOutPortComponentBase.h"

namespace mvr::core {

class ProxyOutPortComponent : public ProxyOutPortComponentBase {
public:
    ProxyOutPortComponent() = default;
    ~ProxyOutPortComponent() override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
