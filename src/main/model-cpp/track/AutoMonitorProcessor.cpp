/*
 * Works out block by block whether a track's input is monitored and writes the changes as timed
 * bool events. The setters store values and raise flags; processf then handles recording toggles,
 * pending setter changes and clip events, in that order, and lowers the flags at the end. rule()
 * gives the automatic answer and mCurrent the state last written.
 */
#include "src/main/model-cpp/track/AutoMonitorProcessor.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"

namespace mvr::core {

namespace {

constexpr engine::PortType BOOL_EVENTS = 25;
constexpr unsigned int CAPACITY = 16;

} // namespace

AutoMonitorProcessor::AutoMonitorProcessor() : mOutput(BOOL_EVENTS, CAPACITY) {
    // The first event matches the initial mCurrent, so the output holds a state before the first
    // block.
    engine::BoolEvent const off{0, false};
    mOutput.getEventBuffer()->appendRecord(&off);
}

// Writes the event and updates mCurrent together, so callers can compare with mCurrent to avoid
// writing the same state twice. A value set by the model is passed with report false.
void AutoMonitorProcessor::put(engine::time_fx1616 time, bool monitoring, bool report) {
    engine::BoolEvent const event{time, monitoring};
    mOutput.getEventBuffer()->appendRecord(&event);
    mCurrent = monitoring;
    if (report && mReport != nullptr)
        mReport(mReportTarget, monitoring);
}

// Audio thread.
void AutoMonitorProcessor::processf(engine::Context const* context) {
    mOutput.clear();
    // Stored before the first use of rule(), which reads it.
    mRecording = context->isRecording();
    bool const recordingToggled =
            context->getRecordingWasStartedAt() != -1 || context->getRecordingWasStoppedAt() != -1;
    if (recordingToggled && mAutoMonitor && rule() != mCurrent)
        put(0, rule(), true);
    if (mMonitorChanged) {
        if (mMonitorValue != mCurrent)
            put(0, mMonitorValue, false);
        mMonitorValue = false;
    } else if (mReevaluate && mAutoMonitor && rule() != mCurrent) {
        put(0, rule(), true);
    }
    if (mClips != nullptr) {
        auto const* clips = mClips->getEventBuffer();
        for (unsigned i = 0; i < clips->getCount(); ++i) {
            auto const* event = static_cast<engine::ClipEvent const*>(clips->getRecord(i));
            if (event->type != engine::ClipEvent::START_CLIP && event->type != engine::ClipEvent::STOP_CLIP)
                continue;
            if (event->layer != 0 && event->layer != 1) {
                // A layer outside the two the track plays: ignored, never an exception here.
                QUENDA_ASSERT(false, "Clip event on an unknown layer");
                ++mIgnored;
                continue;
            }
            // One bit per layer: layer 0 gives 1 and layer 1 gives 2. With both playing the mask
            // is 3, and stopping layer 0 leaves 2, which rule() still counts as playing. The mask
            // is kept up to date also while automatic monitoring is off.
            auto const bit = uint8_t(1u << event->layer);
            if (event->type == engine::ClipEvent::START_CLIP)
                mPlayingLayers = uint8_t(mPlayingLayers | bit);
            else
                mPlayingLayers = uint8_t(mPlayingLayers & ~bit);
            // Checked after each clip event, so a change carries the time of the event that caused
            // it. On an armed track with audio input and no recording, a start on layer 0 turns
            // monitoring off, a further start on layer 1 writes nothing, and the stop of the last
            // playing layer turns it on again.
            if (mAutoMonitor && rule() != mCurrent)
                put(event->time, rule(), true);
        }
    }
    mMonitorChanged = false;
    mReevaluate = false;
}

} // namespace mvr::core
