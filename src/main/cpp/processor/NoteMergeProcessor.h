#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/include/engine/event/Events.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace engine {

// Merges up to MAX_INPUTS note streams (one per note inport of its ProcessorSpecification) into outport 0 in time
// order. At equal times the input met first wins, except that a note-off goes before a note-on chosen for
// that time. A note-on for a key already sounding on its channel is preceded by a note-off of that key, so
// a retriggered key never leaves a voice hanging downstream. One input is copied as it stands. Its process
// function is always chosen. Audio thread once built; allocates nothing but output-buffer growth.
template <typename E>
class NoteMergeProcessor : public DynamicPortsProcessor {
public:
    static constexpr unsigned int MAX_INPUTS = 128;
    // Room made up front in the output: 128 held notes' note-offs and their retriggers.
    static constexpr uint32_t OUTPUT_CAPACITY = 256;

    NoteMergeProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    bool isInportOptional(unsigned int) const override { return true; }
    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;

    bool isPlaying(int channel, int key) const;

    void processf(Context const* context);

private:
    std::array<std::bitset<128>, 16> mPlaying;
};

extern template class NoteMergeProcessor<NoteEvent>;

} // namespace engine
