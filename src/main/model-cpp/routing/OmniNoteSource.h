// The document's omni input: the keyboards and the script inputs that join it, merged. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/OmniNoteSourceBase.h"

namespace mvr::core {

class OmniNoteSource : public OmniNoteSourceBase {
public:
    OmniNoteSource() = default;
    ~OmniNoteSource() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
