#include "src/main/model-cpp/recording/TrackRecorderBuffer.h"

#include "src/main/model-cpp/recording/TrackRecorder.h"

namespace mvr::core {

TrackRecorderBuffer::TrackRecorderBuffer(pindra::client::Client* client, TrackRecorder* recorder)
    : CustomBuffer(client), mRecorder(recorder) {}

void TrackRecorderBuffer::openStep() {
    if (mUndoNesting++ == 0)
        mRecorder->startUndoableRecording();
}

bool TrackRecorderBuffer::closeStep() {
    if (mUndoNesting == 0)
        return true;
    if (--mUndoNesting > 0)
        return false;
    mRecorder->stopUndoableRecording();
    return true;
}

void TrackRecorderBuffer::startAudioFile(int sampleRate) {
    mWarpMarkers.clear();
    mWarpMarkers.addWarpMarker(0.0, 0.0, sampleRate);
    mFirstMarkerUnsent = true;
}

void TrackRecorderBuffer::addWarpMarker(double beats, double seconds, int sampleRate) {
    mWarpMarkers.addWarpMarker(beats, seconds, sampleRate);
}

void TrackRecorderBuffer::clearArrangementRange(double from, double to) {
    if (!mPendingClear) {
        mPendingClear = true;
        mClearFrom = from;
        mClearTo = to;
    } else if (from == mClearTo) {
        mClearTo = to;
    } else {
        mRecorder->clearArrangementRange(mClearFrom, mClearTo);
        mClearFrom = from;
        mClearTo = to;
    }
}

void TrackRecorderBuffer::setPendingExtend(double end) {
    mPendingExtend = true;
    mExtendEnd = end;
}

void TrackRecorderBuffer::setPendingLauncherDuration(double length) {
    mPendingLauncherDuration = true;
    mLauncherDuration = length;
}

void TrackRecorderBuffer::startLauncherClipOnArrangement() {
    mLauncherClipOnArrangement = true;
    mLauncherClipEnd = 0;
    mLauncherClipEndSent = true;
}

void TrackRecorderBuffer::updateLauncherClipEndOnArrangement(double end) {
    if (!mLauncherClipOnArrangement)
        return;
    mLauncherClipEnd = end;
    mLauncherClipEndSent = false;
}

void TrackRecorderBuffer::sendChanges() {
    // 1. Warp markers not sent yet; the last one stays as the reference for thinning.
    size_t const markers = mWarpMarkers.size();
    for (size_t i = mFirstMarkerUnsent ? 0 : 1; i < markers; ++i) {
        engine::WarpMarker const& marker = mWarpMarkers.getWarpMarker(int(i));
        mRecorder->insertAudioWarpMarker(marker.beats, marker.seconds);
    }
    mWarpMarkers.clearAllButLast();
    mFirstMarkerUnsent = mWarpMarkers.size() == 0;
    // 2. The range to clear.
    if (mPendingClear) {
        mRecorder->clearArrangementRange(mClearFrom, mClearTo);
        mPendingClear = false;
    }
    // 4. The end of the launcher clip recorded on the arrangement.
    if (mLauncherClipOnArrangement && !mLauncherClipEndSent) {
        mRecorder->updateEndTimeOfLauncherClipBeingRecordedOnArrangement(mLauncherClipEnd);
        mLauncherClipEndSent = true;
    }
    // 7. and 8. The latest extend and launcher duration.
    if (mPendingExtend) {
        mRecorder->extendRecordingClip(mExtendEnd);
        mPendingExtend = false;
    }
    if (mPendingLauncherDuration) {
        mRecorder->updateLauncherClipDuration(mLauncherDuration);
        mPendingLauncherDuration = false;
    }
}

} // namespace mvr::core
