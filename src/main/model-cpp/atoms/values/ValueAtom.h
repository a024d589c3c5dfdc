// The model half shared by every value atom (decimal, integer, indexed, boolean, time signature): the
// automation flags, the alignment delay and the adjusting notifications go to the node as numbered
// messages, the modulation mappings become the node's children of container 0, and the node's reports of
// what the engine itself changed (manual override, clip-launcher automation, a controller's touch) come
// back as attribute updates and invocations. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/ValueAtomBase.h"

#include <optional>

namespace mvr::core {

class HardwareControl;

class ValueAtom : public ValueAtomBase {
public:
    // Model to node, shared by every value node.
    enum Message : unsigned int {
        SET_VALUE = 2,                // the value; bool: a preset is being assigned
        SET_HAS_TRACK_AUTOMATION = 9, // bool
        RESTORE_AUTOMATION_CONTROL = 12,
        STARTED_ADJUSTING = 15,
        FINISHED_ADJUSTING = 16,
        SET_AUTOMATION_DELAY = 17, // int32 samples
        SET_TRACK_NODE = 19,       // node pointer: the track's node
        SET_ALLOW_AUTOMATION = 21, // bool
    };
    // The node's child container of the modulation mappings' nodes, in list order.
    static constexpr unsigned int MODULATION_MAPPINGS = 0;
    // Node to model.
    enum Report : unsigned int {
        REPORT_AUTOMATION_VALUE = 0,
        REPORT_ENGINE_VALUE = 1,
        REPORT_MANUAL_OVERRIDE = 13,         // bool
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
    void notifyEngineStartedAdjusting() override;
    void notifyEngineFinishedAdjusting() override;
    void askEngineToRestoreAutomationControl() override;
    // The list change, then the matching change of the node's container 0. A change while the atom or
    // the mapping has no node only changes the list (and says so): a node built later takes the list.
    void doAddModulationMapping(DeviceModulationMapping* mapping, uint64_t index) override;
    void doRemoveModulationMapping(DeviceModulationMapping* mapping, uint64_t index, bool deleted) override;
    void doClearModulationMappings() override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    // Under a track (outside a device-chain preview) the node takes the track's recorder (message 19);
    // under a device-chain preview the atom notes that it lies inside one.
    void addedToAncestor(pindra::core::ModelObject* ancestor) override;
    void aboutToRemoveFromAncestor(pindra::core::ModelObject* ancestor, bool deleted) override;

    // The model object of the controller that set the value of a report (message 1: its node in slot 1),
    // or null.
    static HardwareControl* getReportingController(engine::Arguments const* arguments);

    // Messages 0 and 1 of the typed value atoms: what the node reports in slot 0, of the slot type of
    // Value (double, int32 or bool), with the controller that set it (message 1 only; null for none).
    // Empty for any other message, or for a report that does not carry such a value.
    template <typename Value>
    struct ValueReport {
        Report report;
        Value value;
        HardwareControl* control;
    };
    template <typename Value>
    static std::optional<ValueReport<Value>> getValueReport(unsigned int message, engine::Arguments const* arguments);
    // The common handling of such a report: 0 becomes "set_value_from_automation_playback" and stores
    // nothing; 1 becomes "set_document_value_from_engine" with the controller, then `store` keeps the value
    // without reporting it.
    template <typename Value, typename TypedAtom, typename Store>
    static void takeValueReport(TypedAtom& atom, unsigned int message, engine::Arguments const* arguments,
                                Store const& store) {
        if (auto const report = getValueReport<Value>(message, arguments)) {
            if (report->report == REPORT_AUTOMATION_VALUE) {
                atom.setValueFromAutomationPlayback(report->value);
            } else {
                atom.setDocumentValueFromEngine(report->value, report->control);
                store(report->value);
            }
        }
    }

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
