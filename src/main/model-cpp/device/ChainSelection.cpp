/*
 * Decides the chain for each event from a current index, a map from key to chain, and the chain
 * that got the sustain press. select sets the index; the route methods return a chain number or
 * NONE and update the records. The chain count is the size of mHeld, so each chain added or
 * removed must be reported here.
 */
#include "src/main/model-cpp/device/ChainSelection.h"

#include <algorithm>

namespace mvr::core {

ChainSelection::ChainSelection() {
    // Zero would name the first chain, so unused keys need NONE.
    mKeyMap.fill(NONE);
    mHeld.reserve(ROOM_FOR_CHAINS);
}

// The status is in the low byte and the program in bits 8 to 14, so 0x05C3 gives program 5; the
// channel is ignored.
int ChainSelection::programChangeOf(engine::NoteEvent const& event) {
    if (event.type != engine::NoteEvent::WRAPPED_MIDI || (event.midi & 0xF0) != 0xC0)
        return NONE;
    return (event.midi >> 8) & 0x7F;
}

int ChainSelection::select(int32_t value) {
    // With 4 chains, 9 becomes 3 and -2 becomes 0.
    mCurrent = getChainCount() == 0 ? NONE : std::clamp<int32_t>(value, 0, getChainCount() - 1);
    return mCurrent;
}

int ChainSelection::routeNoteEvent(engine::NoteEvent const& event) {
    if (!isValid(mCurrent))
        return NONE;
    if (event.type == engine::NoteEvent::NOTE_ON && event.key >= 0 && event.key < KEYS) {
        mKeyMap[size_t(event.key)] = mCurrent;
        HeldNotes& held = mHeld[size_t(mCurrent)];
        // The set keeps a repeated note-on from entering the key twice, so count cannot pass 128
        // and overrun keys.
        if (!held.set.test(size_t(event.key))) {
            held.set.set(size_t(event.key));
            held.keys[held.count++] = uint8_t(event.key);
        }
    }
    return mCurrent;
}

int ChainSelection::routeNoteOff(engine::NoteEvent const& event) {
    if (event.key < 0 || event.key >= KEYS)
        return NONE;
    int const chain = mKeyMap[size_t(event.key)];
    if (!isValid(chain))
        return NONE;
    HeldNotes& held = mHeld[size_t(chain)];
    if (held.set.test(size_t(event.key))) {
        held.set.reset(size_t(event.key));
        for (uint16_t i = 0; i < held.count; ++i) {
            if (held.keys[i] == event.key) {
                // The last key fills the gap, so order is not kept: 60, 64, 67 without 60 becomes
                // 67, 64.
                held.keys[i] = held.keys[held.count - 1u];
                --held.count;
                break;
            }
        }
    }
    mKeyMap[size_t(event.key)] = NONE;
    return chain;
}

int ChainSelection::routeMidiEvent(engine::NoteEvent const& event) {
    int const status = event.midi & 0xF0;
    int const controller = (event.midi >> 8) & 0x7F;
    if (status != 0xB0 || controller != SUSTAIN_CONTROLLER)
        return routeNoteEvent(event);
    // Data 2 starts at bit 16, so its value 64 is bit 22.
    bool const down = (event.midi & (1 << 22)) != 0; // data 2 >= 64
    if (down) {
        if (!mSustainHeld) {
            mSustainHeld = true;
            mSustainChain = mCurrent;
            return routeNoteEvent(event);
        }
        return isValid(mSustainChain) ? mSustainChain : NONE;
    }
    if (mSustainHeld) {
        mSustainHeld = false;
        return isValid(mSustainChain) ? mSustainChain : NONE;
    }
    return routeNoteEvent(event);
}

void ChainSelection::chainInserted(int index) {
    index = std::clamp(index, 0, getChainCount());
    mHeld.insert(mHeld.begin() + index, HeldNotes{});
    for (int32_t& chain : mKeyMap)
        if (chain >= index)
            ++chain;
    if (mSustainHeld && mSustainChain >= index)
        ++mSustainChain;
}

void ChainSelection::chainRemoved(int index) {
    if (!isValid(index))
        return;
    mHeld.erase(mHeld.begin() + index);
    // Removing chain 1 of 3 turns the entries 0, 1, 2 into 0, NONE, 1.
    for (int32_t& chain : mKeyMap) {
        if (chain == index)
            chain = NONE;
        else if (chain > index)
            --chain;
    }
    if (mSustainHeld && mSustainChain == index)
        mSustainHeld = false;
    else if (mSustainChain > index)
        --mSustainChain;
    // Removing the only chain while it is current leaves -1, which is NONE.
    if (mCurrent >= getChainCount())
        mCurrent = getChainCount() - 1;
}

void ChainSelection::chainsCleared() {
    mHeld.clear();
    mKeyMap.fill(NONE);
    mCurrent = NONE;
    mSustainHeld = false;
    mSustainChain = NONE;
}

bool ChainSelection::isHeldOn(int chain, int key) const {
    return isValid(chain) && key >= 0 && key < KEYS && mHeld[size_t(chain)].set.test(size_t(key));
}

int ChainSelection::getHeldCount(int chain) const {
    return isValid(chain) ? mHeld[size_t(chain)].count : 0;
}

} // namespace mvr::core
