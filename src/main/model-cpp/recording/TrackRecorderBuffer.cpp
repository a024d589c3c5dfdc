/*
 * Holds back a track recorder's operations and replays them on the TrackRecorder when sendChanges
 * runs. Values that replace each other, such as the clip's end, keep their latest setting under a
 * pending flag. Notes and automations stay as list entries whose sent flags let successive flushes
 * pass on just what is new. Ending a note moves it to a finished list that the next flush empties.
 * An ended automation is marked first and flushed while still listed, then removed by the method
 * that ended it or by a separate drop call.
 */
#include "src/main/model-cpp/recording/TrackRecorderBuffer.h"

#include "base/core/Assert.h"
#include "model-gen/mavro_core/RecordingMode.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"

#include <algorithm>

namespace mvr::core {

// The recorder is kept as a plain pointer and called without a null test, so it must be set and
// outlive the buffer.
TrackRecorderBuffer::TrackRecorderBuffer(pindra::client::Client* client, TrackRecorder* recorder)
    : CustomBuffer(client), mRecorder(recorder) {}

// Only the change from 0 to 1 reaches the recorder: open, open, close, close starts one step at
// the first call and stops it at the last.
void TrackRecorderBuffer::openStep() {
    if (mUndoNesting++ == 0)
        mRecorder->startUndoableRecording();
}

// A close without an open leaves the count at 0 and answers true without calling the recorder.
bool TrackRecorderBuffer::closeStep() {
    if (mUndoNesting == 0)
        return true;
    if (--mUndoNesting > 0)
        return false;
    mRecorder->stopUndoableRecording();
    return true;
}

// Clearing discards markers no flush has sent, so the previous file's markers have to be flushed
// before this call. The new marker at beat 0 counts as unsent and goes out with the next flush.
void TrackRecorderBuffer::startAudioFile(int sampleRate) {
    mWarpMarkers.clear();
    mWarpMarkers.addWarpMarker(0.0, 0.0, sampleRate);
    mFirstMarkerUnsent = true;
}

void TrackRecorderBuffer::addWarpMarker(double beats, double seconds, int sampleRate) {
    mWarpMarkers.addWarpMarker(beats, seconds, sampleRate);
}

// Joins ranges that follow each other: 0 to 4 and then 4 to 8 wait as 0 to 8. A following 12 to 16
// does not touch that, so 0 to 8 is sent at once and 12 to 16 becomes the waiting range. The ends
// are compared exactly, and a range that lies before the waiting one is not joined.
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

// The end counts as sent until an update supplies one, otherwise the next flush would send the
// placeholder 0.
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
    // Entry 0 is normally the marker the last flush already sent and kept. After A, B, C are sent,
    // C stays; when D arrives, the loop starts at 1 and sends D alone.
    for (size_t i = mFirstMarkerUnsent ? 0 : 1; i < markers; ++i) {
        engine::WarpMarker const& marker = mWarpMarkers.getWarpMarker(int(i));
        mRecorder->insertAudioWarpMarker(marker.beats, marker.seconds);
    }
    mWarpMarkers.clearAllButLast();
    // With nothing left as a reference, the next marker added lands at index 0 and must not be
    // skipped.
    mFirstMarkerUnsent = mWarpMarkers.size() == 0;
    // 2. The range to clear.
    if (mPendingClear) {
        mRecorder->clearArrangementRange(mClearFrom, mClearTo);
        mPendingClear = false;
    }
    // 3. The clips being recorded have nothing to send per batch.
    // 4. The end of the launcher clip recorded on the arrangement.
    if (mLauncherClipOnArrangement && !mLauncherClipEndSent) {
        mRecorder->updateEndTimeOfLauncherClipBeingRecordedOnArrangement(mLauncherClipEnd);
        mLauncherClipEndSent = true;
    }
    // 5. The notes of the arrangement, then of the launcher.
    sendModeChanges(RecordingMode::ARRANGEMENT);
    sendModeChanges(RecordingMode::LAUNCHER);
    // 6. The track automations, in list order.
    for (AutomationBeingRecorded& automation : mTrackAutomations)
        sendTrackAutomation(automation);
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

// ---- notes ----

void TrackRecorderBuffer::AutomationPointBuffer::addAutomationPoint(double time, double value) {
    if (points.size() >= 2 && points.back().second == value)
        points.back().first = time;
    else
        points.emplace_back(time, value);
}

// Modes are compared by identity, so any pointer other than these two ends in the illegal state.
TrackRecorderBuffer::RecordingModeBuffer& TrackRecorderBuffer::getRecordingModeBuffer(RecordingMode* mode) {
    if (mode == RecordingMode::ARRANGEMENT)
        return mArrangement;
    if (mode == RecordingMode::LAUNCHER)
        return mLauncher;
    QUENDA_ILLEGAL_STATE("Unknown recording mode");
}

// Searches the notes still being recorded. A note that endInstrumentNote has moved to the finished
// list is no longer found, so a length or expression arriving after its end raises the illegal
// state.
TrackRecorderBuffer::InstrumentNoteBeingRecorded& TrackRecorderBuffer::findNote(RecordingMode* mode, int32_t noteId) {
    for (InstrumentNoteBeingRecorded& note : getRecordingModeBuffer(mode).notes)
        if (note.noteId == noteId)
            return note;
    QUENDA_ILLEGAL_STATE("No note found with note id");
}

void TrackRecorderBuffer::startInstrumentNote(RecordingMode* mode, double start, int32_t noteId, int32_t channel,
                                              int32_t key, float velocity) {
    InstrumentNoteBeingRecorded note;
    note.noteId = noteId;
    note.start = start;
    note.end = start;
    note.channel = channel;
    note.key = key;
    note.velocity = velocity;
    getRecordingModeBuffer(mode).notes.push_back(note);
}

// An unknown id is ignored here, unlike in findNote. The value passed as length is stored in the
// note's end field and handed on as it is.
void TrackRecorderBuffer::endInstrumentNote(RecordingMode* mode, double length, int32_t noteId, float releaseVelocity) {
    RecordingModeBuffer& buffer = getRecordingModeBuffer(mode);
    for (auto it = buffer.notes.begin(); it != buffer.notes.end(); ++it) {
        if (it->noteId != noteId)
            continue;
        it->finished = true;
        it->end = length;
        it->releaseVelocity = releaseVelocity;
        // The entry is copied before it is erased and takes its unsent start, length and
        // expressions along. A note that starts and ends between two flushes is therefore sent
        // whole by the next one.
        buffer.finished.push_back(*it);
        buffer.notes.erase(it);
        return;
    }
}

// Several lengths set between two flushes collapse into the last one.
void TrackRecorderBuffer::setNoteLength(RecordingMode* mode, int32_t noteId, double length) {
    InstrumentNoteBeingRecorded& note = findNote(mode, noteId);
    if (note.finished)
        return;
    note.length = length;
    note.lengthChanged = true;
}

void TrackRecorderBuffer::addNoteExpression(RecordingMode* mode, Expression expression, double time, int32_t noteId,
                                            double value) {
    findNote(mode, noteId).expressions[expression].addAutomationPoint(time, value);
}

// Start comes first and end last, so that whatever refers to the note id falls between the two.
// Flags and emptied point lists keep a second flush from repeating anything.
void TrackRecorderBuffer::sendNoteChanges(RecordingMode* mode, InstrumentNoteBeingRecorded& note) {
    if (!note.startSent) {
        mRecorder->startInstrumentNote(mode, note.start, note.noteId, note.channel, note.key, note.velocity);
        note.startSent = true;
    }
    if (note.lengthChanged) {
        mRecorder->setNoteLength(mode, note.noteId, note.length);
        note.lengthChanged = false;
    }
    for (auto const& [time, value] : note.expressions[TRANSPOSE].points)
        mRecorder->setNoteTranspose(mode, time, note.noteId, value);
    for (auto const& [time, value] : note.expressions[GAIN].points)
        mRecorder->setNoteGain(mode, time, note.noteId, value);
    for (auto const& [time, value] : note.expressions[PAN].points)
        mRecorder->setNotePan(mode, time, note.noteId, value);
    for (auto const& [time, value] : note.expressions[TIMBRE].points)
        mRecorder->setNoteTimbre(mode, time, note.noteId, value);
    for (auto const& [time, value] : note.expressions[PRESSURE].points)
        mRecorder->setNotePressure(mode, time, note.noteId, value);
    for (AutomationPointBuffer& buffer : note.expressions)
        buffer.points.clear();
    if (note.finished && !note.finishSent) {
        mRecorder->endInstrumentNote(mode, note.end, note.noteId, note.releaseVelocity);
        note.finishSent = true;
    }
}

void TrackRecorderBuffer::sendModeChanges(RecordingMode* mode) {
    RecordingModeBuffer& buffer = getRecordingModeBuffer(mode);
    // Finished notes go before held ones: if an id ends and starts again between two flushes, the
    // old note's end is sent before the new note's start.
    for (InstrumentNoteBeingRecorded& note : buffer.finished)
        sendNoteChanges(mode, note);
    buffer.finished.clear();
    for (InstrumentNoteBeingRecorded& note : buffer.notes)
        sendNoteChanges(mode, note);
    for (AutomationBeingRecorded& automation : buffer.automations)
        sendClipAutomation(automation);
}

// ---- automation ----

void TrackRecorderBuffer::AutomationBeingRecorded::writeAutomation(double time, double value) {
    // The last time and value are kept beside the points because each flush empties the points,
    // while extendAutomation still needs the value to repeat.
    points.addAutomationPoint(time, value);
    hasPoints = true;
    lastTime = time;
    lastValue = value;
}

// Repeats the last value at a later time: after 0.5 at beat 2, extending to 3 adds 0.5 at beat 3,
// and extending to 1 adds nothing. Without a first point there is no value to repeat.
void TrackRecorderBuffer::AutomationBeingRecorded::extendAutomation(double time) {
    if (hasPoints && lastTime < time)
        writeAutomation(time, lastValue);
}

// The reference points into the vector and is valid only until the list next grows or loses an
// entry.
TrackRecorderBuffer::AutomationBeingRecorded&
TrackRecorderBuffer::findOrAddAutomation(std::vector<AutomationBeingRecorded>& list, ValueAtom* parameter) {
    for (AutomationBeingRecorded& automation : list)
        if (automation.parameter == parameter)
            return automation;
    list.emplace_back();
    list.back().parameter = parameter;
    return list.back();
}

void TrackRecorderBuffer::sendTrackAutomation(AutomationBeingRecorded& automation) {
    if (!automation.points.points.empty()) {
        // The points that follow carry no parameter of their own, so one parameter's points must
        // be sent completely before the next parameter begins.
        mRecorder->beginTrackAutomationPointsForParam(automation.parameter);
        for (auto const& [time, value] : automation.points.points)
            mRecorder->writeTrackAutomationPoint(time, value);
        automation.points.points.clear();
    }
    if (automation.endWriting && !automation.finishSent) {
        mRecorder->finishedWriteTrackAutomationForParam(automation.parameter);
        automation.finishSent = true;
    }
}

void TrackRecorderBuffer::sendClipAutomation(AutomationBeingRecorded& automation) {
    if (!automation.points.points.empty()) {
        mRecorder->beginClipAutomationPointsForParam(automation.parameter);
        for (auto const& [time, value] : automation.points.points)
            mRecorder->writeLauncherClipAutomationPoint(time, value);
        automation.points.points.clear();
    }
    if (automation.endWriting && !automation.finishSent) {
        mRecorder->finishedWriteClipAutomationForParam(automation.parameter);
        automation.finishSent = true;
    }
}

void TrackRecorderBuffer::removeRequestsForObjectBeingDeleted(pindra::core::ModelObject const* object) {
    // Climbs from the parameter through its parents, so the object itself matches as well as
    // anything above the parameter. An entry with a null parameter never matches.
    auto below = [object](AutomationBeingRecorded const& automation) {
        for (pindra::core::ModelObject const* at = automation.parameter; at != nullptr; at = at->getParent())
            if (at == object)
                return true;
        return false;
    };
    mTrackAutomations.erase(std::remove_if(mTrackAutomations.begin(), mTrackAutomations.end(), below),
                            mTrackAutomations.end());
    mLauncher.automations.erase(std::remove_if(mLauncher.automations.begin(), mLauncher.automations.end(), below),
                                mLauncher.automations.end());
}

void TrackRecorderBuffer::writeTrackAutomation(ValueAtom* parameter, double time, double value) {
    findOrAddAutomation(mTrackAutomations, parameter).writeAutomation(time, value);
}

void TrackRecorderBuffer::extendTrackAutomations(double time) {
    for (AutomationBeingRecorded& automation : mTrackAutomations)
        automation.extendAutomation(time);
}

void TrackRecorderBuffer::endTrackAutomations(double time) {
    for (AutomationBeingRecorded& automation : mTrackAutomations) {
        automation.extendAutomation(time);
        automation.endWriting = true;
    }
    // The flush must see the entries marked as ended, so they are dropped after it. It also sends
    // whatever else was waiting.
    sendChanges();
    mTrackAutomations.clear();
}

void TrackRecorderBuffer::endWriteTrackAutomationForParameter(ValueAtom* parameter, double time) {
    for (size_t i = 0; i < mTrackAutomations.size(); ++i) {
        if (mTrackAutomations[i].parameter != parameter)
            continue;
        mTrackAutomations[i].extendAutomation(time);
        mTrackAutomations[i].endWriting = true;
        sendChanges();
        // Erasing shifts the later entries, which is why the method returns instead of continuing
        // the loop.
        mTrackAutomations.erase(mTrackAutomations.begin() + long(i));
        return;
    }
}

void TrackRecorderBuffer::writeClipAutomation(ValueAtom* parameter, double time, double value) {
    findOrAddAutomation(mLauncher.automations, parameter).writeAutomation(time, value);
}

void TrackRecorderBuffer::extendClipAutomations(double time) {
    for (AutomationBeingRecorded& automation : mLauncher.automations)
        automation.extendAutomation(time);
}

// Differs from endTrackAutomations in that nothing is extended or flushed here; the entries remain
// until the caller drops them.
void TrackRecorderBuffer::endClipAutomations() {
    for (AutomationBeingRecorded& automation : mLauncher.automations)
        automation.endWriting = true;
}

void TrackRecorderBuffer::endWriteClipAutomationForParameter(ValueAtom* parameter, double time) {
    std::vector<AutomationBeingRecorded>& list = mLauncher.automations;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].parameter != parameter)
            continue;
        list[i].extendAutomation(time);
        list[i].endWriting = true;
        // Flushes the launcher's notes and automations alone; warp markers, the range to clear and
        // the track automations keep waiting for sendChanges.
        sendModeChanges(RecordingMode::LAUNCHER);
        list.erase(list.begin() + long(i));
        return;
    }
}

} // namespace mvr::core
