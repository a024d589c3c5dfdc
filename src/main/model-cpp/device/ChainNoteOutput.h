// The note output of a container whose chains make notes (note-effect layers and selectors): the chains'
// note outputs of a block are collected, then merged frame by frame into one owned note outport. Made on
// the object-manager thread (make); audio thread afterwards.
#pragma once

#include "src/main/cpp/port/EventOutport.h"

#include <array>
#include <memory>

namespace mvr::core {

class NestedDeviceChainNode;

class ChainNoteOutput {
public:
    static constexpr size_t MAX_CHAINS = 1024;

    void make();
    engine::EventOutport* getOutport() const { return mNotes.get(); }
    // Empties the output and forgets the collected chains.
    void begin();
    // Without chains: the container's input as it stands.
    void passThrough(engine::EventBufferBase const* input);
    void collect(NestedDeviceChainNode* chain);
    // Merges what was collected; true when anything was.
    bool finish(unsigned frames);

private:
    std::unique_ptr<engine::EventOutport> mNotes;
    std::array<engine::EventBufferBase const*, MAX_CHAINS> mCollected{};
    unsigned mCount = 0;
};

} // namespace mvr::core
