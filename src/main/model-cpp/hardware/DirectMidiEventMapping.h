// A mapping that acts once per event that direct event matcher "event_matcher_index" of the input
// accepts: whatever the container's adjustment mappings gathered so far is applied first, then the
// kind's fireEvent. Nothing is gathered, so the end of a batch has nothing to do. Audio thread.
#pragma once

#include "model-gen/mavro_core/DirectMidiEventMappingBase.h"

namespace mvr::core {

class DirectMidiEventMapping : public DirectMidiEventMappingBase {
public:
    bool processMidiEvent(DirectMidiInputMappingsNode& node, engine::MidiEvent const& event,
                          MidiSystem::MidiEventMatchers const& matchers) override;
    void finishedProcessingMidiEvents() override {}
    // Acts on the control.
    virtual void fireEvent() = 0;
};

} // namespace mvr::core
