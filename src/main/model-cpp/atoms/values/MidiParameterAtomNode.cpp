/*
 * Turns a continuous parameter value into packed MIDI messages, sending one only when the integer
 * MIDI value differs from the last one sent. The atom's messages change channel, type and
 * controller number, while the sequencer chain sets the current value before processf runs.
 * processf scales that value to an integer, has messageFor pack it and hands the event to the
 * container. mLastSent carries the comparison from one call to the next.
 */
#include "src/main/model-cpp/atoms/values/MidiParameterAtomNode.h"

#include "model-gen/mavro_core/MidiParameterType.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/values/MidiParameterAtom.h"
#include "src/main/model-cpp/sequencer/FloatAutomationLaneSequencerChain.h"
#include "src/main/model-cpp/track/MidiParameterContainerNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvr::core {

namespace {

// value × scale truncated toward zero, INT32_MIN when the product does not fit (or is not a number).
int32_t truncated(double value, double scale) {
    double const product = value * scale;
    // The range test is negated so that NaN, which fails both comparisons, also takes this branch;
    // converting it or an out-of-range product to int32_t would be undefined.
    if (!(product >= double(std::numeric_limits<int32_t>::min()) &&
          product <= double(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::min();
    return int32_t(product);
}

} // namespace

MidiParameterAtomNode::MidiParameterAtomNode(MidiParameterAtom const* atom) : DecimalValueAtomNode(atom, 0.0f) {
    if (atom != nullptr) {
        mChannel = atom->getMidiChannel();
        mType = atom->getMidiValueType() != nullptr ? atom->getMidiValueType()->get() : PITCH_BEND;
        mTypeParameter = atom->getTypeParameter();
    }
    applyType(mType);
    // Pitch bend and the pedal controllers have a value outside clips: the centre, the pedal released.
    if (mType == PITCH_BEND || (mType == CHANNEL_CONTROLLER && mTypeParameter >= 64 && mTypeParameter <= 67))
        setOutsideClipValue(0.0f);
}

// Object-manager thread.
AutomationLaneSequencerChainBase* MidiParameterAtomNode::createCompatibleSequencerChain() const {
    return new FloatAutomationLaneSequencerChain<MidiParameterAtomNode>();
}

engine::ProcessableAndProcessFunc MidiParameterAtomNode::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &MidiParameterAtomNode::processf);
}

// At construction, then on the audio thread.
void MidiParameterAtomNode::applyType(int32_t type) {
    mType = type;
    if (type == PITCH_BEND)
        setRange(-1.0, 1.0);
    else
        setRange(0.0, 1.0);
}

// Audio thread from here on.

void MidiParameterAtomNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    // A setting message without an argument leaves the setting as it was.
    bool const hasValue = arguments != nullptr && arguments->getCount() >= 1;
    switch (message) {
    case MidiParameterAtom::SET_MIDI_CHANNEL:
        if (hasValue)
            mChannel = arguments->getInt(0);
        break;
    case MidiParameterAtom::SET_MIDI_VALUE_TYPE:
        if (hasValue)
            applyType(arguments->getInt(0));
        break;
    case MidiParameterAtom::SET_TYPE_PARAMETER:
        if (hasValue)
            mTypeParameter = arguments->getInt(0);
        break;
    default:
        DecimalValueAtomNode::onMessage(message, arguments);
        break;
    }
}

int32_t MidiParameterAtomNode::getIntegerValueFromNormalized(double value) const {
    switch (mType) {
    case PITCH_BEND:
        // The range is lopsided: 1.0 gives 8192, which the clamp lowers to 8191, while -1.0 gives
        // exactly -8192.
        return std::clamp(truncated(value, 8192.0), int32_t(-8192), int32_t(8191));
    case CHANNEL_PRESSURE:
    case CHANNEL_CONTROLLER:
        // 0.5 gives 63.5 and so 63; a product that does not fit arrives as INT32_MIN and ends at
        // 0.
        return std::clamp(truncated(value, 127.0), int32_t(0), int32_t(127));
    default:
        return 0;
    }
}

double MidiParameterAtomNode::getNormalizedValue(double value) const {
    double const normalised = mType == PITCH_BEND ? (value + 1.0) * 0.5 : value;
    return std::clamp(normalised, 0.0, 1.0);
}

int32_t MidiParameterAtomNode::messageFor(int32_t v) const {
    // Keeps the channel out of the status nibble: 16 wraps to 0.
    int32_t const channel = mChannel & 0x0F;
    switch (mType) {
    case PITCH_BEND:
        // Shifted to 0..16383, then split with the low seven bits first: centre 0 becomes 8192,
        // data bytes 0x00 and 0x40, so channel 0 packs to 0x4000E0.
        return (0xE0 + channel) | (((v + 8192) & 0x7F) << 8) | (((v + 8192) >> 7) << 16);
    case CHANNEL_PRESSURE:
        return (0xD0 + channel) | (v << 8);
    case CHANNEL_CONTROLLER:
        // Controller 7 at value 100 on channel 0 packs to 0x6407B0.
        return (0xB0 + channel) | ((mTypeParameter & 0xFF) << 8) | (v << 16);
    default:
        return 0;
    }
}

void MidiParameterAtomNode::sendEventForValue(engine::time_fx1616 time, int32_t midiValue) {
    int32_t const message = messageFor(midiValue);
    // Zero can mean "no message" because each packed one carries a status byte of at least 0xB0.
    if (message == 0 || mContainer == nullptr)
        return;
    engine::MidiEvent event;
    event.time = time;
    event.midi = message;
    mContainer->addEventFromChild(event);
}

void MidiParameterAtomNode::processf(engine::Context const*) {
    // The chain has set the value of this chunk's automation before the container runs this node.
    int32_t const v = getIntegerValueFromNormalized(getCurrentValue());
    // The call that sends leaves the node awake; the next one with an unchanged MIDI value puts it
    // to sleep.
    if (v != mLastSent && getSequencerChain() != nullptr) {
        sendEventForValue(0, v);
        mLastSent = v;
    } else if (getParentProcessable() != nullptr) {
        // Until the chain or a controller sets a value again (both wake the node).
        goToSleep();
    }
    // Both are reset on either path, so neither carries over into the next call.
    setFlag(FIRST_BLOCK_PENDING, false);
    setAutomationInput(nullptr);
}

} // namespace mvr::core
