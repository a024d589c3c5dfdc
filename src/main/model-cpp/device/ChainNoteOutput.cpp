/*
 * Gathers the note outports of several chains and merges them into one. make allocates the outport
 * and must come before the other calls. A block starts with begin, which resets the count, and
 * collect then gathers what finish merges.
 */
#include "src/main/model-cpp/device/ChainNoteOutput.h"

#include "src/main/model-cpp/device/NestedChainRouting.h"
#include "src/main/model-cpp/device/NestedDeviceChainNode.h"

namespace mvr::core {

namespace {

constexpr engine::PortType NOTES = 12;
constexpr unsigned int ROOM = 64;

} // namespace

void ChainNoteOutput::make() {
    mNotes = std::make_unique<engine::EventOutport>(NOTES, ROOM);
}

void ChainNoteOutput::begin() {
    mNotes->getEventBuffer()->clear();
    mCount = 0;
}

void ChainNoteOutput::passThrough(engine::EventBufferBase const* input) {
    if (input != nullptr)
        mNotes->getEventBuffer()->copyEvents(input);
}

// Keeps a pointer and not a copy, so the chain's buffer must stay unchanged until finish has
// merged it. Chains past the 1024th are left out.
void ChainNoteOutput::collect(NestedDeviceChainNode* chain) {
    auto const* out = static_cast<engine::EventOutport const*>(chain->getOutport(1));
    if (out != nullptr && mCount < MAX_CHAINS)
        mCollected[mCount++] = out->getEventBuffer();
}

bool ChainNoteOutput::finish(unsigned frames) {
    nestedchains::mergeByFrame(mCollected.data(), mCount, frames,
                               *static_cast<engine::EventBuffer<engine::NoteEvent>*>(mNotes->getEventBuffer()));
    return mCount > 0;
}

} // namespace mvr::core
