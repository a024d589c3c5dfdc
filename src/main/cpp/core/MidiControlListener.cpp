/*
 * Turns packed MIDI messages into one control value, according to the current mode. A message must
 * first pass the channel mask; it is then either used for learning or matched against the mapped
 * controller or key. An NRPN number arrives in two messages, so its halves are kept per channel
 * between calls. Learning sets the mode, controller and mask that later messages are matched
 * against.
 */
#include "src/main/cpp/core/MidiControlListener.h"

namespace engine {

namespace {

// The status sits in the lowest byte, so 0x4007B0 unpacks to status 0xB0, data 7 and 64.
inline unsigned statusOf(int32_t midi) {
    return unsigned(midi) & 0xFF;
}
inline unsigned data1Of(int32_t midi) {
    return (unsigned(midi) >> 8) & 0x7F;
}
inline unsigned data2Of(int32_t midi) {
    return (unsigned(midi) >> 16) & 0x7F;
}

} // namespace

MidiControlListener::MidiControlListener() {
    for (int c = 0; c < 16; ++c)
        mNrpn[c] = mSecondBank[c] = 16383;
}

// Clearing the halves keeps an earlier selection from completing a mapping. The mask stays, so
// learning hears only the channels it admits.
void MidiControlListener::setLearnMode() {
    mMode = LEARNING;
    for (int c = 0; c < 16; ++c)
        mNrpn[c] = mSecondBank[c] = 16383;
}

void MidiControlListener::setControllerCC(unsigned n) {
    mController = int32_t(n & 0x7F);
    mMode = CONTROL_CHANGE;
}
void MidiControlListener::setControllerRPN(unsigned n) {
    mController = int32_t(n & 0x3FFF);
    mMode = RPN;
}
void MidiControlListener::setControllerNRPN(unsigned n) {
    mController = int32_t(n & 0x3FFF);
    mMode = NRPN;
}
void MidiControlListener::setControllerKey(unsigned n) {
    mController = int32_t(n & 0x7F);
    mMode = KEY;
}
void MidiControlListener::setControllerKeyOn(unsigned n) {
    mController = int32_t(n & 0x7F);
    mMode = KEY_ON;
}

int MidiControlListener::getChannel() const {
    for (int c = 0; c < 16; ++c)
        if (mChannelMask & (1u << c))
            return c;
    return 0;
}

int MidiControlListener::maxValue() const {
    return mMode == RPN || mMode == NRPN ? 16383 : 127;
}

float MidiControlListener::getNormalizedValue() const {
    return mMode == RPN || mMode == NRPN ? float(mValue) * (1.0f / 16383.0f) : float(mValue) * (1.0f / 127.0f);
}

// The product is truncated, then clamped: 0.5 in a 7-bit mode gives 63.
void MidiControlListener::setNormalizedValue(float x) {
    int v = int(x * float(maxValue()));
    mValue = v < 0 ? 0 : v > maxValue() ? maxValue() : v;
}

void MidiControlListener::clipValue() {
    int const top = mMode == CONTROL_CHANGE ? 127 : 16383;
    mValue = mValue < 0 ? 0 : mValue > top ? top : mValue;
}

bool MidiControlListener::process(MidiEvent const& event) {
    unsigned const status = statusOf(event.midi);
    unsigned const s = status & 0xF0;
    unsigned const c = status & 0x0F;
    // System messages have no channel in the low nibble, so mask bit 0 gates them.
    unsigned const gateBit = s == 0xF0 ? 0 : c;
    if ((mChannelMask & (1u << gateBit)) == 0)
        return false;
    if (mMode == LEARNING)
        return learnController(event);
    unsigned const d = data1Of(event.midi);
    unsigned const v = data2Of(event.midi);
    if (s == 0xB0) {
        if (mMode == CONTROL_CHANGE) {
            if (int(d) != mController)
                return false;
            mValue = int32_t(v);
            return true;
        }
        if (mMode != NRPN)
            return false;
        // Selection changes the channel's number, not the value: 99 with 1, then 98 with 2,
        // selects 128 + 2 = 130.
        if (d == 99) {
            mNrpn[c] = setMSB(mNrpn[c], int(v));
            return false;
        }
        if (d == 98) {
            mNrpn[c] = setLSB(mNrpn[c], int(v));
            return false;
        }
        if (mNrpn[c] != mController)
            return false;
        switch (d) {
        case 6:
            // Each data entry half replaces its own 7 bits and keeps the other: 6 with 3, then 38
            // with 4, gives 388.
            mValue = (mValue & 0x7F) | int32_t(v << 7);
            return true;
        case 38:
            mValue = (mValue & 0x3F80) | int32_t(v);
            return true;
        case 96:
            // With a step of 256, data 1 takes 16300 to 16556, which is then clipped to 16383.
            mValue += int32_t(v) * mStepSize;
            clipValue();
            return true;
        case 97:
            mValue -= int32_t(v) * mStepSize;
            clipValue();
            return true;
        default:
            return false;
        }
    }
    if (mMode == KEY || mMode == KEY_ON) {
        if (s == 0x90 && v > 0 && int(d) == mController) {
            mValue = int32_t(v);
            return true;
        }
        // A note-on with velocity 0 counts as a release. KEY_ON ignores releases and so keeps the
        // last velocity.
        if (s == 0x80 || (s == 0x90 && v == 0)) {
            if (mMode == KEY && int(d) == mController) {
                mValue = 0;
                return true;
            }
        }
    }
    return false;
}

bool MidiControlListener::learnController(MidiEvent const& event) {
    unsigned const status = statusOf(event.midi);
    if ((status & 0xF0) != 0xB0)
        return false;
    unsigned const c = status & 0x0F;
    unsigned const d = data1Of(event.midi);
    unsigned const v = data2Of(event.midi);
    switch (d) {
    case 99:
        mNrpn[c] = setMSB(mNrpn[c], int(v));
        return false;
    case 98:
        mNrpn[c] = setLSB(mNrpn[c], int(v));
        // The MSB must arrive before the LSB; while it is unset, learning goes on.
        if (isMSBSet(mNrpn[c])) {
            mController = mNrpn[c];
            mMode = NRPN;
            mChannelMask = 1u << c;
        }
        return false;
    // These carry data for an NRPN, so they are not learned as plain controllers.
    case 6:
    case 38:
    case 96:
    case 97:
        return false;
    default:
        mController = int32_t(d);
        mMode = CONTROL_CHANGE;
        mChannelMask = 1u << c;
        return true;
    }
}

} // namespace engine
