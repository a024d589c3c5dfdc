// A file preview player of one user: its own track group and transport, through which the application
// auditions files. "is_shown" is stored (when it differs) and sent to the node (message 0) in every
// case. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/FilePreviewPlayerBase.h"

namespace mvr::core {

class FilePreviewPlayer : public FilePreviewPlayerBase {
public:
    FilePreviewPlayer() = default;
    ~FilePreviewPlayer() override = default;

    EngineObjectNode* doCreateNode() override;
    void doSetIsShown(bool isShown) override;
};

} // namespace mvr::core
