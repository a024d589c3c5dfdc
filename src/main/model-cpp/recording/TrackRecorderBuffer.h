#pragma once

#include "pindra/client/CustomBuffer.h"
#include "src/main/cpp/io/WarpMarkers.h"

#include <cstdint>

namespace mvr::core {

class TrackRecorder;

// What a track recorder collected since the client last sent its requests. Starts and stops are invoked
// at once, after what came before them; warp markers, the range to clear, the clip's end, the launcher
// clip's duration and its end on the arrangement wait for the next flush.
class TrackRecorderBuffer : public pindra::client::CustomBuffer {
public:
    TrackRecorderBuffer(pindra::client::Client* client, TrackRecorder* recorder);

    // The flush, in its fixed order.
    void sendChanges() override;

    // An undoable step: the first open invokes start_undoable_recording, the last close
    // stop_undoable_recording and answers true.
    void openStep();
    bool closeStep();
    int32_t getUndoNesting() const { return mUndoNesting; }

    void startAudioFile(int sampleRate);
    void addWarpMarker(double beats, double seconds, int sampleRate);
    void clearArrangementRange(double from, double to);
    void setPendingExtend(double end);
    void clearPendingExtend() { mPendingExtend = false; }
    void setPendingLauncherDuration(double length);
    void clearPendingLauncherDuration() { mPendingLauncherDuration = false; }
    void startLauncherClipOnArrangement();
    void updateLauncherClipEndOnArrangement(double end);
    void dropLauncherClipOnArrangement() { mLauncherClipOnArrangement = false; }

private:
    TrackRecorder* mRecorder;
    int32_t mUndoNesting = 0;
    bool mPendingClear = false;
    double mClearFrom = 0;
    double mClearTo = 0;
    bool mPendingExtend = false;
    double mExtendEnd = 0;
    bool mPendingLauncherDuration = false;
    double mLauncherDuration = 0;
    bool mLauncherClipOnArrangement = false;
    double mLauncherClipEnd = 0;
    bool mLauncherClipEndSent = true;
    engine::WarpMarkers mWarpMarkers;
    bool mFirstMarkerUnsent = true;
};

} // namespace mvr::core
