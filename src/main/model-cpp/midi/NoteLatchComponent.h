// The note latch of a note path: its settings come from the application and go to the node as messages
// 0 to 3, on every change, also when the value stays the same; "notes_on" is only stored (the node
// publishes the number of latched notes through the shared-memory helper instead). Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/NoteLatchComponentBase.h"

namespace mvr::core {

class NoteLatchComponent : public NoteLatchComponentBase {
public:
    NoteLatchComponent() = default;
    ~NoteLatchComponent() override = default;

    EngineObjectNode* doCreateNode() override;
    void doSetEnabled(bool enabled) override;
    void doSetMode(NoteLatchMode* mode) override;
    void doSetIsMono(bool isMono) override;
    void doSetVelocityThreshold(int32_t velocityThreshold) override;
    // Message 4, only while there is a node: every latched note ends in the node's next chunk.
    void requestReleaseNotes() override;

    // The ordinal of "mode"; 0 ("chord") while the mode is unset.
    int32_t getModeOrdinal() const;
};

} // namespace mvr::core
