/*
 * Reads its inputs on polled blocks and stores the result once it has moved far enough. The voice
 * count and the connect methods change the input table and then request a new choice, so
 * chooseProcessFunc judges the current wiring. Both processf and stopProcessing write through
 * setSharedMemValue, which keeps mValue as the reference for the next comparison.
 */
#include "src/main/model-cpp/analysis/ValueLedAtomNode.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/analysis/ReadoutInputs.h"
#include "src/main/model-cpp/component/GenericModuleNodeVoiceMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mvr::core {

ValueLedAtomNode::ValueLedAtomNode(EngineObject const* atom, float resetValue)
    : SharedMemoryAnalysisAtomNode(atom), mValue(resetValue), mResetValue(resetValue) {}

void ValueLedAtomNode::setNumVoices(int count) {
    SharedMemoryAnalysisAtomNode::setNumVoices(count);
    int const voices = std::clamp(count, 1, MAX_VOICES);
    // Runs while mVoiceInputs still holds the old count: going from 4 to 8 clears inputs 4 to 7.
    // Shrinking clears none, but growing again clears them before they are used.
    for (int v = mVoiceInputs; v < voices; ++v)
        mInputs[v] = nullptr;
    mVoiceInputs = voices;
    reconfigureAndNotifyParent();
}

void ValueLedAtomNode::connectInport(unsigned int index, engine::Outport const* outport) {
    if (index != 0)
        return;
    mInputs[0] = static_cast<engine::AudioOutport const*>(outport);
    reconfigureAndNotifyParent();
}

void ValueLedAtomNode::connectVoiceInport(unsigned int index, unsigned int voice, engine::Outport const* outport) {
    // A voice at or above the current count is ignored, so setNumVoices has to come before
    // connecting added voices.
    if (index != 0 || voice >= unsigned(mVoiceInputs))
        return;
    mInputs[voice] = static_cast<engine::AudioOutport const*>(outport);
    reconfigureAndNotifyParent();
}

bool ValueLedAtomNode::isAnyPortConnected() const {
    return std::any_of(mInputs, mInputs + mVoiceInputs, [](auto const* input) { return input != nullptr; });
}

engine::ProcessableAndProcessFunc ValueLedAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (!isUpdatedByEngine() || !isAnyPortConnected())
        return {};
    return engine::ProcessableAndProcessFunc::of(this, &ValueLedAtomNode::processf);
}

void ValueLedAtomNode::stopProcessing() {
    SharedMemoryAnalysisAtomNode::stopProcessing();
    // Skips the threshold test, so the readout ends exactly at the reset value.
    setSharedMemValue(mResetValue);
}

void ValueLedAtomNode::setSharedMemValue(float value) {
    mValue = value;
    if (void* record = getRecord(RECORD_BYTES))
        std::memcpy(record, &value, sizeof value);
}

// Audio thread.
void ValueLedAtomNode::processf(engine::Context const* context) {
    if (!context->shouldPoll())
        return;
    float value = 0.0f;
    GenericModuleNodeVoiceMask const* mask = getVoiceMaskPointer();
    if (mVoiceInputs > 1 && mask != nullptr) {
        // Active voices outside the input count are skipped, as they would index inputs not in
        // use. Without a mask, or with one voice, the first input alone counts.
        for (int32_t voice : mask->getActiveVoices())
            if (voice >= 0 && voice < mVoiceInputs)
                value += readout::firstSample(mInputs[voice]);
    } else {
        value = readout::firstSample(mInputs[0]);
    }
    // Compared with the last value written, not the last one read, so slow drift adds up: from
    // 0.5, a reading of 0.5015 is passed over and 0.503 is written.
    if (std::fabs(value - mValue) > THRESHOLD)
        setSharedMemValue(value);
}

} // namespace mvr::core
