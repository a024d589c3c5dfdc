// What a track's clip launcher shall do next. The track stores the action the application set and sends
// its node the message that trackNodeMessageFor builds for it. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/QueuedMatrixActionBase.h"

namespace engine {
class Arguments;
}

namespace mvr::core {

class QueuedMatrixAction : public QueuedMatrixActionBase {
public:
    // Track node messages of the launcher queue.
    static constexpr unsigned int LAUNCH_CLIP_QUANTIZED = 0;
    static constexpr unsigned int LAUNCH_CLIP_FROM_BEAT_TIME = 1;
    static constexpr unsigned int RECORD_INTO_SLOT = 2;
    static constexpr unsigned int STOP_TRACK = 3;
    static constexpr unsigned int ABORT_QUEUE = 7;

    struct TrackNodeMessage {
        bool send = false;
        unsigned int message = 0;
        // Owned by the receiver once sent; null for a message without arguments.
        engine::Arguments* arguments = nullptr;
    };

    QueuedMatrixAction() = default;
    ~QueuedMatrixAction() override = default;

    // The message for the track's node when its queued action becomes action (null: emptied), chosen by
    // the exact class. Only nodes that exist are passed: a launch or record action whose target has no
    // node (or no target) sends nothing rather than a null that would read as a stop.
    static TrackNodeMessage trackNodeMessageFor(QueuedMatrixAction const* action);
};

} // namespace mvr::core
