// What belongs to one logged-in user of a shared document: the user's name and file preview players.
// The players' list mirrors into the node's child type 0. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/PerUserEngineSettingsBase.h"

namespace mvr::core {

class PerUserEngineSettings : public PerUserEngineSettingsBase {
public:
    PerUserEngineSettings() = default;
    ~PerUserEngineSettings() override = default;

    EngineObjectNode* doCreateNode() override;
    void doAddFilePreviewPlayer(FilePreviewPlayer* player, uint64_t index) override;
    void doRemoveFilePreviewPlayer(FilePreviewPlayer* player, uint64_t index, bool deleted) override;
    // Each player's removal is queued, last first, before the list empties: the node keeps no
    // players whose model objects are gone.
    void doClearFilePreviewPlayers() override;
};

} // namespace mvr::core
