// Whether a track monitors its live input, decided sample-accurately within the block from "arm",
// "monitor" and "auto_monitor", the clips that play on the track and the transport's recording state.
// Automatic rule: armed and (no clip layer plays, or the track has no audio input, or the transport
// records). A "monitor" value from the model wins for the block it arrives in and is not reported back;
// every automatic change is reported once through the report callback (the track's message 11).
//
// Inport 0: the clip sequencer's clip events (port type 22). Outport 0: bool events (port type 25),
// record 0 the state in force at the block start. Setters between blocks, processf on the audio thread.
#pragma once

#include "src/main/cpp/port/EventOutport.h"

#include <cstdint>

namespace engine {
class Context;
} // namespace engine

namespace mvr::core {

class AutoMonitorProcessor {
public:
    // Told every automatic change of the monitoring state; audio thread.
    using Report = void (*)(void* target, bool monitoring);

    AutoMonitorProcessor();

    void setReport(Report report, void* target) {
        mReport = report;
        mReportTarget = target;
    }
    void connectClipEvents(engine::EventOutport const* clips) { mClips = clips; }
    engine::DiscreteParameterOutport* getOutport() { return &mOutput; }

    // Between blocks.
    void setMonitor(bool monitor) {
        mMonitorValue = monitor;
        mMonitorChanged = true;
    }
    void setAutoMonitor(bool autoMonitor) {
        mAutoMonitor = autoMonitor;
        mReevaluate = true;
    }
    void setArmed(bool armed) {
        mArmed = armed;
        if (mAutoMonitor)
            mReevaluate = true;
    }
    void setHasAudioInput(bool hasAudioInput) {
        mHasAudioInput = hasAudioInput;
        mReevaluate = true;
    }
    void reevaluate() { mReevaluate = true; }

    bool isArmed() const { return mArmed; }
    bool isAutoMonitoring() const { return mAutoMonitor; }
    bool isMonitoring() const { return mCurrent; }
    // Clip events whose layer is neither 0 nor 1, ignored.
    uint32_t getIgnoredEventCount() const { return mIgnored; }

    void processf(engine::Context const* context);

private:
    bool rule() const { return mArmed && (mPlayingLayers == 0 || !mHasAudioInput || mRecording); }
    void put(engine::time_fx1616 time, bool monitoring, bool report);

    engine::DiscreteParameterOutport mOutput;
    engine::EventOutport const* mClips = nullptr;
    Report mReport = nullptr;
    void* mReportTarget = nullptr;
    bool mMonitorChanged = false;
    bool mMonitorValue = false;
    bool mReevaluate = false;
    bool mCurrent = false;
    bool mAutoMonitor = false;
    bool mHasAudioInput = false;
    bool mArmed = false;
    bool mRecording = false;
    uint8_t mPlayingLayers = 0;
    uint32_t mIgnored = 0;
};

} // namespace mvr::core
