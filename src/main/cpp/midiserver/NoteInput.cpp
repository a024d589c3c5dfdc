/*
 * Filters and remaps the MIDI of a note input and passes it to the ring of its id. processEvent
 * does not test the filter, so a caller that wants it applied asks wantsToProcessEvent first.
 * processEvent runs transformEvent, notes in mHeldKeys which keys are down after mapping, and
 * pushes the result; setKeyMap uses that same set to end notes whose key is about to move. The
 * free functions at the top write to the rings and drain them for the readers.
 */
#include "src/main/cpp/midiserver/NoteInput.h"

using mvr::core::LiveNoteQueues;
using mvr::core::TimedMidiMessage;

namespace MidiSystem {

namespace {

template <typename Ring, typename T>
int32_t takeFrom(Ring& ring, T* out, int32_t max) {
    int32_t count = 0;
    // The room is tested before the pop, so a full output array leaves the next record in the ring
    // instead of losing it.
    while (count < max && ring.pop(out[count]))
        ++count;
    return count;
}

} // namespace

void sendUsingDirectPath(int32_t id, int32_t message, int64_t time) {
    if (LiveNoteQueues::MidiRing* ring = LiveNoteQueues::get().getNoteInput(id))
        ring->push(TimedMidiMessage{time, message});
}

int32_t getDirectPathMidiEvents(int32_t id, TimedMidiMessage* records, int32_t max) {
    LiveNoteQueues::MidiRing* ring = LiveNoteQueues::get().getNoteInput(id);
    return ring ? takeFrom(*ring, records, max) : 0;
}

int32_t getOnscreenKeyboardNoteEvents(engine::NoteEvent* events, int32_t max) {
    return takeFrom(LiveNoteQueues::get().getOnscreenKeyboard(), events, max);
}

int32_t getVirtualKeyboardNoteEvents(engine::NoteEvent* events, int32_t max) {
    return takeFrom(LiveNoteQueues::get().getComputerKeyboard(), events, max);
}

bool shouldNoteSourceBePartOfOMNI(int32_t id) {
    return LiveNoteQueues::get().shouldNoteSourceBePartOfOmni(id);
}

bool NoteInput::wantsToProcessEvent(int32_t message) const {
    // One matching pair is enough. Mask 0xF0 with match 0x90 accepts 0x403C91: the XOR leaves
    // 0x403C01, and the mask clears that to 0.
    for (int32_t i = 0; i < mFilterCount; ++i)
        if (((message ^ mFilter[i].match) & mFilter[i].mask) == 0)
            return true;
    return false;
}

std::unique_ptr<CheckAndMatchMask[]> NoteInput::setCheckAndMatchMask(int32_t count,
                                                                     std::unique_ptr<CheckAndMatchMask[]> pairs) {
    std::swap(mFilter, pairs);
    // A null array forces the count to 0, so wantsToProcessEvent never indexes it.
    mFilterCount = mFilter ? count : 0;
    return pairs;
}

void NoteInput::endHeldKey(int32_t key) {
    // A map entry other than a key (below -1 as well as -1) has no note to end.
    if (key < 0 || key > 127 || !mHeldKeys.test(size_t(key)))
        return;
    mHeldKeys.reset(size_t(key));
    sendUsingDirectPath(mId, 0x80 | key << 8, 0);
}

std::unique_ptr<int8_t[]> NoteInput::setKeyMap(std::unique_ptr<int8_t[]> map) {
    // A null map stands for identity. Held keys are stored after mapping, so targets are compared:
    // going from no map to one that sends 60 to 72 ends key 60 if it is held. This has to precede
    // the swap, while the old targets can still be read.
    for (int32_t i = 0; i < 128; ++i) {
        int32_t const target = mKeyMap ? mKeyMap[i] : i;
        int32_t const next = map ? map[i] : i;
        if (target != next)
            endHeldKey(target);
    }
    std::swap(mKeyMap, map);
    return map;
}

std::unique_ptr<int8_t[]> NoteInput::setVelocityMap(std::unique_ptr<int8_t[]> map) {
    std::swap(mVelocityMap, map);
    return map;
}

void NoteInput::setUseExpressiveMidi(bool enabled, int32_t masterChannel, int32_t pitchBendRange) {
    mMpeMasterChannel = enabled ? masterChannel : MPE_OFF;
    mPitchBendRange = pitchBendRange;
}

void NoteInput::assignPolyphonicAftertouchToExpression(int32_t channel, int32_t expression, int32_t parameter) {
    channel &= 0x0F;
    mAftertouchExpression[channel] = expression;
    // Only expressions 1 and 2 keep the given parameter; the others store 1.
    mAftertouchParameter[channel] = static_cast<int8_t>(expression == 1 || expression == 2 ? parameter : 1);
}

// False for every channel while MPE is off, and for a master channel other than 0 or 15.
bool NoteInput::isMPEPerNoteChannel(int32_t channel) const {
    if (mMpeMasterChannel == 0)
        return channel > 0;
    if (mMpeMasterChannel == 15)
        return channel <= 14;
    return false;
}

int32_t NoteInput::transformEvent(int32_t message) {
    int32_t const status = message & 0xF0;
    int32_t channel = message & 0x0F;
    int32_t const data1 = (message >> 8) & 0x7F;
    int32_t const data2 = (message >> 16) & 0x7F;
    bool const mpe = mMpeMasterChannel != MPE_OFF;
    bool const maps = mKeyMap || mVelocityMap;
    bool const isNote = status == 0x90 || status == 0x80 || status == 0xA0;
    // With MPE off, a message passes unchanged unless a map is set and it is a note or polyphonic
    // aftertouch, or no map is set and it is polyphonic aftertouch.
    if (!mpe && (maps ? !isNote : status != 0xA0))
        return message;

    int32_t key = data1;
    int32_t value = data2;
    // A note on with velocity 0 skips the velocity map, because it ends a note and must stay 0.
    if (isNote) {
        if (mKeyMap) {
            key = mKeyMap[data1];
            if (key < 0)
                return -1;
        }
        // A negative entry (the map's bytes are signed) is masked to a data byte as MIDI's are, so that it
        // cannot spill into the message's kind bits.
        if (status == 0x90 && data2 > 0 && mVelocityMap)
            value = mVelocityMap[data2] & 0x7F;
    }
    if (status == 0xF0)
        // System messages keep their whole status byte; they carry no channel.
        return message & 0xFFFFFF;

    if (isMPEPerNoteChannel(channel)) {
        if (status == 0xE0) {
            // The bend is scaled so that bits 13 and up are whole steps of the range and the 7
            // bits below are the fraction. Data bytes 0 and 96 with range 48 give 4096 * 48 =
            // 196608, so whole 24 and fraction 0; data bytes 0 and 32 give -24, sent as 104 in
            // 7-bit two's complement.
            int32_t const v = (data2 * 128 + data1 - 8192) * mPitchBendRange;
            return PER_NOTE_PITCH << 24 | channel | ((v >> 6) & 0x7F) << 8 | ((v >> 13) & 0x7F) << 16;
        }
        // Controller 106 is kept for the channel's next controller 74, which sends it as the lower
        // data byte; the 106 message itself still goes on to the plain return below.
        if (status == 0xB0 && data1 == 106)
            mLastController106[channel] = static_cast<uint8_t>(data2);
        else if (status == 0xB0 && data1 == 74)
            return PER_NOTE_TIMBRE << 24 | channel | mLastController106[channel] << 8 | data2 << 16;
        else if (status == 0xD0)
            return PER_NOTE_PRESSURE << 24 | channel | data1 << 16;
    }
    // The expression number takes the place of the channel in the low nibble, and the parameter
    // goes in bits 24-31.
    if (status == 0xA0 && mAftertouchExpression[channel] != 0)
        return 0xA0 | (mAftertouchExpression[channel] & 0x0F) | key << 8 | (value & 0xFF) << 16 |
               int32_t(uint8_t(mAftertouchParameter[channel])) << 24;
    return status | channel | key << 8 | (value & 0xFF) << 16;
}

void NoteInput::processEvent(int32_t message, int64_t time) {
    int32_t const transformed = transformEvent(message);
    if (transformed == -1)
        return;
    // The key is the mapped one, and channels share one bit per key. Per-note messages have only
    // the channel in their low byte, so neither status test below matches them.
    size_t const key = size_t((transformed >> 8) & 0x7F);
    if ((transformed & 0xF0) == 0x90)
        mHeldKeys.set(key, ((transformed >> 16) & 0x7F) != 0);
    else if ((transformed & 0xF0) == 0x80)
        mHeldKeys.reset(key);
    sendUsingDirectPath(mId, transformed, time);
}

void NoteInput::sendRawMidiEvent(int32_t status, int32_t data1, int32_t data2) {
    if ((status & 0xFF) >= 0xF0)
        return;
    LiveNoteQueues::get().queueNoteInputMessage(mId, (status & 0xFF) | (data1 & 0xFF) << 8 | (data2 & 0xFF) << 16, 0);
}

} // namespace MidiSystem
