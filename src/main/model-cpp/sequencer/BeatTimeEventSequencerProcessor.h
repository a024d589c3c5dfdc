// The layer every concrete event sequencer derives from: it plays its timeline in the chunk's beat
// time. Audio thread once built.
#pragma once

#include "src/main/model-cpp/sequencer/EventSequencerProcessorImpl.h"

namespace mvr::core {

template <typename Derived, typename InputEvent, typename OutputEvent, typename Playing, size_t Reserved>
class BeatTimeEventSequencerProcessor
    : public EventSequencerProcessorImpl<Derived, InputEvent, OutputEvent, Playing, Reserved> {
public:
    using EventSequencerProcessorImpl<Derived, InputEvent, OutputEvent, Playing, Reserved>::EventSequencerProcessorImpl;
};

} // namespace mvr::core
