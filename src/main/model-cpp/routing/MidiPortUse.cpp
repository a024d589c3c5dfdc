/*
 * Keeps references on the provider's ports balanced: mOpen makes a repeated open() or close() do
 * nothing, so one use never counts twice or is given back twice.
 */
#include "src/main/model-cpp/routing/MidiPortUse.h"

#include "src/main/cpp/midiserver/MidiProvider.h"

namespace mvr::core {

void MidiPortUse::open() {
    if (mOpen)
        return;
    if (mDirection == Direction::Input)
        midiInPortIncRef(mName, mIndex);
    else
        midiOutPortIncRef(mName, mIndex);
    mOpen = true;
}

void MidiPortUse::close() {
    if (!mOpen)
        return;
    if (mDirection == Direction::Input)
        midiInPortDecRef(mIndex);
    else
        midiOutPortDecRef(mIndex);
    mOpen = false;
}

} // namespace mvr::core
