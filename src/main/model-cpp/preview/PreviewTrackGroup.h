// The track group of a file preview player: a track group whose node is a PreviewTrackGroupNode.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PreviewTrackGroupBase.h"

namespace mvr::core {

class PreviewTrackGroup : public PreviewTrackGroupBase {
public:
    PreviewTrackGroup() = default;
    ~PreviewTrackGroup() override = default;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
