// The node of a MIDI parameter atom: a continuous value (-1..1 for pitch bend, 0..1 for channel pressure
// and control changes) that its automation chain drives like a decimal parameter's, turned into the
// parameter's MIDI message whenever its MIDI value changes while a chain is attached. The message goes to
// the MIDI parameter container's node, which adopts this node, runs it every chunk and mixes its
// messages into the track's notes. No readout in shared memory.
//
// Threads: built on the "Object Manager" thread; messages and processing on the audio thread.
#pragma once

#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"

#include <cstdint>

namespace mvr::core {

class MidiParameterAtom;
class MidiParameterContainerNode;

class alignas(64) MidiParameterAtomNode : public DecimalValueAtomNode {
public:
    // The ordinals of "midi_parameter_type".
    static constexpr int32_t PITCH_BEND = 0;
    static constexpr int32_t CHANNEL_PRESSURE = 1;
    static constexpr int32_t CHANNEL_CONTROLLER = 2;
    // No MIDI value sent yet.
    static constexpr int32_t NONE_SENT = -1;

    // Channel, type and controller number from the atom (null: channel 0, pitch bend, controller 0).
    explicit MidiParameterAtomNode(MidiParameterAtom const* atom);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    AutomationLaneSequencerChainBase* createCompatibleSequencerChain() const override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void writeSharedMemoryValue(float) override {}

    void processf(engine::Context const* context);

    // The MIDI value of a parameter value: pitch bend value × 8192 in -8192..8191, the others value × 127
    // in 0..127, truncated toward zero (a product outside 32 bits counts as INT32_MIN); 0 for another type.
    int32_t getIntegerValueFromNormalized(double value) const;
    // (v + 1) / 2 for pitch bend, v for the others, in 0..1.
    double getNormalizedValue(double value) const;
    using DecimalValueAtomNode::getNormalizedValue;
    double getCurrentNormalizedValue() const { return getNormalizedValue(getCurrentValue()); }
    // The packed message of a MIDI value (status in bits 0-7, the data bytes above), 0 when the type has
    // none.
    int32_t messageFor(int32_t midiValue) const;
    // Hands the message of the MIDI value to the container, when there is one and the type has one.
    void sendEventForValue(engine::time_fx1616 time, int32_t midiValue);

    void setContainer(MidiParameterContainerNode* container) { mContainer = container; }
    MidiParameterContainerNode* getContainer() const { return mContainer; }
    void setOutsideClipValue(float value) {
        mHasOutsideClipValue = true;
        mOutsideClipValue = value;
    }
    bool hasOutsideClipValue() const { return mHasOutsideClipValue; }
    float getOutsideClipValue() const { return mOutsideClipValue; }
    int32_t getMidiChannel() const { return mChannel; }
    int32_t getMidiValueType() const { return mType; }
    int32_t getTypeParameter() const { return mTypeParameter; }
    int32_t getLastSentValue() const { return mLastSent; }

private:
    // The value's range follows the type.
    void applyType(int32_t type);

    int32_t mLastSent = NONE_SENT;
    int32_t mChannel = 0;
    int32_t mType = PITCH_BEND;
    int32_t mTypeParameter = 0;
    MidiParameterContainerNode* mContainer = nullptr;
    bool mHasOutsideClipValue = false;
    float mOutsideClipValue = 0.0f;
};

} // namespace mvr::core
