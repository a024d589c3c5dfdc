#pragma once

#include "pindra/client/CustomBuffer.h"
#include "src/main/cpp/io/WarpMarkers.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace pindra::core {
class ModelObject;
} // namespace pindra::core

namespace mvr::core {

class RecordingMode;
class TrackRecorder;
class ValueAtom;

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

    // ---- notes of one recording mode ----

    // (time, value) points; a run of equal values keeps its first and last point.
    struct AutomationPointBuffer {
        std::vector<std::pair<double, double>> points;
        void addAutomationPoint(double time, double value);
    };
    enum Expression : int { TRANSPOSE = 0, GAIN = 1, PAN = 2, TIMBRE = 3, PRESSURE = 4 };
    struct InstrumentNoteBeingRecorded {
        int32_t noteId = 0;
        double start = 0;
        bool startSent = false;
        double end = 0;
        bool finished = false;
        bool finishSent = false;
        int32_t channel = 0;
        int32_t key = 0;
        float velocity = 0;
        float releaseVelocity = 0;
        bool lengthChanged = false;
        double length = 0;
        AutomationPointBuffer expressions[5];
    };

    // The automation of one parameter while it is written.
    struct AutomationBeingRecorded {
        ValueAtom* parameter = nullptr;
        AutomationPointBuffer points;
        bool finishSent = false;
        bool hasPoints = false;
        bool endWriting = false;
        double lastTime = 0;
        double lastValue = 0;
        void writeAutomation(double time, double value);
        void extendAutomation(double time);
    };

    void writeTrackAutomation(ValueAtom* parameter, double time, double value);
    void extendTrackAutomations(double time);
    // Extends and ends every track automation, flushes and drops them.
    void endTrackAutomations(double time);
    void endWriteTrackAutomationForParameter(ValueAtom* parameter, double time);
    void writeClipAutomation(ValueAtom* parameter, double time, double value);
    void extendClipAutomations(double time);
    // Ends every launcher clip automation; the caller's flush sends their rest, then dropClipAutomations.
    void endClipAutomations();
    void dropClipAutomations() { mLauncher.automations.clear(); }
    void endWriteClipAutomationForParameter(ValueAtom* parameter, double time);

    // Automations whose parameter is the object or lies below it go, without a finish.
    void removeRequestsForObjectBeingDeleted(pindra::core::ModelObject const* object);

    void startInstrumentNote(RecordingMode* mode, double start, int32_t noteId, int32_t channel, int32_t key,
                             float velocity);
    void endInstrumentNote(RecordingMode* mode, double length, int32_t noteId, float releaseVelocity);
    void setNoteLength(RecordingMode* mode, int32_t noteId, double length);
    void addNoteExpression(RecordingMode* mode, Expression expression, double time, int32_t noteId, double value);

private:
    struct RecordingModeBuffer {
        std::vector<InstrumentNoteBeingRecorded> notes;    // being recorded, in start order
        std::vector<InstrumentNoteBeingRecorded> finished; // not sent yet, in the order they ended
        std::vector<AutomationBeingRecorded> automations;  // launcher clip automations (launcher only)
    };
    static AutomationBeingRecorded& findOrAddAutomation(std::vector<AutomationBeingRecorded>& list, ValueAtom* parameter);
    void sendTrackAutomation(AutomationBeingRecorded& automation);
    void sendClipAutomation(AutomationBeingRecorded& automation);
    RecordingModeBuffer& getRecordingModeBuffer(RecordingMode* mode);
    InstrumentNoteBeingRecorded& findNote(RecordingMode* mode, int32_t noteId);
    void sendNoteChanges(RecordingMode* mode, InstrumentNoteBeingRecorded& note);
    void sendModeChanges(RecordingMode* mode);

    TrackRecorder* mRecorder;
    RecordingModeBuffer mArrangement;
    RecordingModeBuffer mLauncher;
    std::vector<AutomationBeingRecorded> mTrackAutomations;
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
