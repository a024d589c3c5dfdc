// A chain selector of instrument chains; deselected chains ring out. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/InstrumentSelectorBase.h"

namespace mvr::core {

class InstrumentSelector : public InstrumentSelectorBase {
public:
    // An instrument selector node.
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
