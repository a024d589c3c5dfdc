// The engine's half of a document's transport (and of a preview player's transport): it creates the
// transport node, turns every change the application makes to the transport into a numbered message to
// that node, turns the node's reports back into attribute updates and operation invocations towards the
// application, and passes the start request on to the audio device.
//
// Object-manager thread only. The node is reached through the node manager's change sets; its reports
// arrive in onMessage at the object-manager thread's idle tick. The engine-side setters the reports use
// run no hook, so a report never travels back to the node.
#pragma once

#include "model-gen/mavro_core/TransportBase.h"
#include "src/main/cpp/core/TimeTypes.h"

namespace mvr::core {

class Transport : public TransportBase {
public:
    Transport() = default;
    ~Transport() override = default;

    // The transport of a preview player: its "is_playing" starts and stops the node directly.
    void markAsPreviewPlayerTransport() { mIsPreviewPlayerTransport = true; }
    bool isPreviewPlayerTransport() const { return mIsPreviewPlayerTransport; }

    EngineObjectNode* doCreateNode() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // Changes from the application: stored when different, then sent to the node either way.
    void doSetPlaybackStartTime(double playbackStartTime) override;
    void doSetPlaybackStartTimeInSeconds(double playbackStartTimeInSeconds) override;
    void doSetPlaybackStopAfterDuration(double playbackStopAfterDuration) override;
    void doSetLoopStartTimeInSeconds(double loopStartTimeInSeconds) override;
    void doSetIsPlaying(bool isPlaying) override;
    void doSetRecord(bool record) override;
    void doSetPunchIn(bool punchIn) override;
    void doSetPunchOut(bool punchOut) override;
    void doSetWriteArrangerAutomation(bool writeArrangerAutomation) override;
    void doSetWriteClipLauncherAutomation(bool writeClipLauncherAutomation) override;
    void doSetAutomationWriteMode(AutomationWriteMode* automationWriteMode) override;
    void doSetOverdubWhenRecording(bool overdubWhenRecording) override;
    void doSetOverdubPlayingLauncherClips(bool overdubPlayingLauncherClips) override;
    void doSetQueuedArrangerLaunchPosition(double queuedArrangerLaunchPosition) override;
    void doSetPreRollOnTransportStart(int32_t preRollOnTransportStart) override;

    // Operations from the application.
    void requestTransportStart() override;
    void transportReadyToStart() override;
    void requestTransportStop() override;
    void requestSynchronizeToHost() override;
    void requestSynchronizeToMidiClockBeat() override;
    void requestSynchronizeToAbletonLink() override;

private:
    bool mIsPreviewPlayerTransport = false;
};

// beats * 2^32, truncated; saturated at the ends of the range, and 0 for a value that is not a number.
engine::BeatTime beatsToBeatTime(double beats);

} // namespace mvr::core
