// What the clip launcher of a track needs from its track: the reports to the track's model object, the
// launcher feedback, the clip choices of the follow actions and the slot lookups. The track node
// implements it. Audio thread only.
#pragma once

#include "src/main/cpp/core/TimeTypes.h"

namespace engine {
class BeatTimeTick;
class Context;
} // namespace engine

namespace mvr::core {

class MatrixSlotNode;
class NoteClipEventNode;

class TrackSequencerHost {
public:
    // Model messages of the launcher.
    static constexpr unsigned int MESSAGE_QUEUED_CLIP = 22;
    static constexpr unsigned int MESSAGE_QUEUED_STOP = 23;
    static constexpr unsigned int MESSAGE_QUEUED_RETURN_TO_ARRANGEMENT = 24;
    static constexpr unsigned int MESSAGE_QUEUED_ACTION_LAUNCHED = 25;

    virtual ~TrackSequencerHost() = default;

    // Messages 22-25 to the track's model object.
    virtual void sendQueuedClip(NoteClipEventNode* clip) = 0;
    virtual void sendQueuedStop(bool queued) = 0;
    virtual void sendQueuedReturnToArrangement(bool queued) = 0;
    virtual void sendQueuedActionLaunched() = 0;

    virtual void matrixClipWasLaunchedOnEngine(NoteClipEventNode* clip) = 0;
    virtual void matrixSlotRecordedWasStartedOnEngine() = 0;
    virtual void goBackToArrangement() = 0;
    // The time-signature node's reaction to a new launch on a tick (when the track is linked to it).
    virtual void onLaunchClip(engine::Context const*, engine::time_fx1616, engine::BeatTimeTick const*,
                              NoteClipEventNode*) {}

    // Launcher feedback.
    virtual void setLauncherClipPlayStarted(engine::BeatTime steadyBeatTime) = 0;
    virtual void setLauncherClipStopped() = 0;
    virtual void setLauncherClipRecordStarted(engine::BeatTime steadyBeatTime) = 0;
    virtual void setLauncherClipTimeUntilFollowAction(engine::BeatTime time) = 0;
    virtual void clearLauncherClipFollowAction() = 0;

    // Slots and clip choices.
    virtual MatrixSlotNode* getNextFreeSlot(MatrixSlotNode* slot) = 0;
    virtual NoteClipEventNode* getClipFromSlot(MatrixSlotNode* slot) = 0;
    virtual NoteClipEventNode* getNextClipInBlock(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getPreviousClipInBlock(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getFirstClip() = 0;
    virtual NoteClipEventNode* getLastClip() = 0;
    virtual NoteClipEventNode* getRandomClip() = 0;
    virtual NoteClipEventNode* getOtherClip(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getRoundRobinClip(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getFirstClipInBlock(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getLastClipInBlock(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getRandomClipInBlock(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getOtherClipInBlock(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getRoundRobinClipInBlock(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getFirstClipInPreviousBlock(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getRandomClipInPreviousBlock(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getFirstClipInNextBlock(NoteClipEventNode* c) = 0;
    virtual NoteClipEventNode* getFirstClipInOtherBlock(NoteClipEventNode* c) = 0;
};

} // namespace mvr::core
