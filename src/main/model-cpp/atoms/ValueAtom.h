// The model half shared by every value atom (decimal, integer, indexed, boolean, time signature): the
// automation flags and the alignment delay go to the node as numbered messages, and the node's reports of
// what the engine itself changed (manual override, clip-launcher automation) come back as attribute
// updates. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ValueAtomBase.h"

namespace mvr::core {

class HardwareControl;

class ValueAtom : public ValueAtomBase {
public:
    // Model to node, shared by every value node.
    enum Message : unsigned int {
        SET_VALUE = 2,                     // the value; bool: a preset is being assigned
        SET_HAS_TRACK_AUTOMATION = 9,      // bool
        RESTORE_AUTOMATION_CONTROL = 12,
        STARTED_ADJUSTING = 15,
        FINISHED_ADJUSTING = 16,
        SET_AUTOMATION_DELAY = 17,         // int32 samples
        SET_ALLOW_AUTOMATION = 21,         // bool
    };
    // Node to model.
    enum Report : unsigned int {
        REPORT_AUTOMATION_VALUE = 0,
        REPORT_ENGINE_VALUE = 1,
        REPORT_MANUAL_OVERRIDE = 13,       // bool
        REPORT_PLAYING_CLIP_AUTOMATION = 14, // bool
        REPORT_TOUCH_BY_CONTROLLER_BEGINS = 28,
        REPORT_TOUCH_BY_CONTROLLER_ENDS = 29,
    };

    ValueAtom() = default;
    ~ValueAtom() override = default;

    // Value atoms run no processors of their own here: their nodes hold and publish the value.
    bool shouldCreateProcessors() const override { return false; }

    void doSetHasTrackAutomation(bool hasTrackAutomation) override;
    void doSetAutomationPlaybackTimeAlignmentDelay(int32_t delay) override;
    void doSetAllowAutomation(bool allowAutomation) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    // The model object of the controller that set the value of a report (message 1: its node in slot 1),
    // or null.
    static HardwareControl* getReportingController(engine::Arguments const* arguments);

    // Whether the track recorder writes automation of this value (time signatures: no).
    virtual bool canBeRecorded() const { return true; }

    // Inside a device-chain preview.
    bool isInDeviceChainPreview() const { return mInDeviceChainPreview; }
    void setInDeviceChainPreview(bool inPreview) { mInDeviceChainPreview = inPreview; }

private:
    bool mInDeviceChainPreview = false;
};

// The document's is-assigning-preset flag, as value messages carry it.
bool isAssigningPreset();

} // namespace mvr::core
