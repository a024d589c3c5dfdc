#pragma once

#include "pindra/core/Model.h"

namespace pindra::protocol {

// The process-wide model against which every model connection reads and writes its messages: the core
// module and the module "pindra_protocol". Any thread may ask for it; it is built once, under the
// static-initialisation guard, and never changes afterwards. One reference is held until process exit.
class ProtocolModel : public pindra::core::Model {
public:
    static ProtocolModel* getInstance();

    // Registers "pindra_protocol" unless some model of the process holds it already.
    ProtocolModel();
    ~ProtocolModel() override;
};

} // namespace pindra::protocol
