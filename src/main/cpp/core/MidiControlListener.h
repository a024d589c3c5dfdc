// Maps one MIDI control (a control change, an NRPN or a key) to a 7- or 14-bit value, with a learning
// mode that takes the next control change or NRPN it sees. Audio thread only.
//
// A 14-bit number is two 7-bit halves (LSB in bits 0-6, MSB in bits 7-13); a half equal to 127 counts
// as not yet set, so 16383 means neither half is set.
#pragma once

#include "src/main/include/engine/event/Events.h"

#include <cstdint>

namespace engine {

inline int setLSB(int value, int lsb) {
    return (value & 0x3F80) | (lsb & 0x7F);
}
inline int setMSB(int value, int msb) {
    return (value & 0x7F) | ((msb << 7) & 0x3F80);
}
inline bool isLSBSet(int value) {
    return (value & 0x7F) != 0x7F;
}
inline bool isMSBSet(int value) {
    return (value & 0x3F80) != 0x3F80;
}

class MidiControlListener {
public:
    enum Mode : int32_t {
        UNMAPPED = 0,
        CONTROL_CHANGE = 1,
        RPN = 2,
        NRPN = 3,
        KEY = 4,
        KEY_ON = 5,
        LEARNING = 7,
    };

    MidiControlListener();

    // True when the value changed.
    bool process(MidiEvent const& event);
    // True when a control change was learned; an NRPN is mapped but returns false.
    bool learnController(MidiEvent const& event);
    void setLearnMode();

    void setControllerCC(unsigned n);
    void setControllerRPN(unsigned n);
    void setControllerNRPN(unsigned n);
    void setControllerKey(unsigned n);
    void setControllerKeyOn(unsigned n);
    void setUnmapped() { mMode = UNMAPPED; }
    bool isMapped() const { return mMode != UNMAPPED; }
    int getMode() const { return mMode; }
    int getController() const { return mController; }
    // The lowest channel in the mask; 0 when none.
    int getChannel() const;
    void setChannelMask(unsigned mask) { mChannelMask = mask; }
    unsigned getChannelMask() const { return mChannelMask; }
    void setStepSize(int step) { mStepSize = step; }
    int getValue() const { return mValue; }
    int maxValue() const;
    float getNormalizedValue() const;
    void setNormalizedValue(float x);
    void clipValue();

private:
    int32_t mValue = 0;
    int32_t mController = -1;
    uint32_t mChannelMask = 0xFFFF;
    int32_t mNrpn[16];
    int32_t mSecondBank[16];
    int32_t mStepSize = 256;
    int32_t mMode = UNMAPPED;
};

} // namespace engine
