// The document's time signature as a value atom: the packed value with its start time, start measure and
// start ticks go to the node as one message; a signature that the engine put in force (a launched clip's)
// comes back and is reported to the application. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/TimeSignatureValueAtomBase.h"

namespace mvr::core {

class TimeSignatureValueAtom : public TimeSignatureValueAtomBase {
public:
    TimeSignatureValueAtom() = default;
    ~TimeSignatureValueAtom() override = default;

    bool canBeRecorded() const override { return false; }

    // Each stores its field when it differs, then sends message 2: value, start time (BeatTime), start
    // measure, start ticks, preset flag.
    void doSetValue(int32_t value) override;
    void doSetStartTime(double startTime) override;
    void doSetStartMeasure(int32_t startMeasure) override;
    void doSetStartTicks(int32_t startTicks) override;
    void onMessage(unsigned int message, engine::Arguments const* arguments) override;

    EngineObjectNode* doCreateNode() override;

private:
    void sendSignature();
};

} // namespace mvr::core
