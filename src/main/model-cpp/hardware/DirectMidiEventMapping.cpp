/*
 * Checks each event against the input's direct matcher and, on a match, applies what the container
 * has gathered before firing, so an earlier knob movement takes effect before the event's action.
 */
#include "src/main/model-cpp/hardware/DirectMidiEventMapping.h"

#include "src/main/cpp/midiserver/MidiEventMatchers.h"
#include "src/main/model-cpp/midi/DirectMidiInputMappingsNode.h"

namespace mvr::core {

// Audio thread.
bool DirectMidiEventMapping::processMidiEvent(DirectMidiInputMappingsNode& node, engine::MidiEvent const& event,
                                              MidiSystem::MidiEventMatchers const& matchers) {
    if (!matchers.isDirectInputEvent(getEventMatcherIndex(), event))
        return false;
    node.finishedProcessingMidiEvents();
    fireEvent();
    return true;
}

} // namespace mvr::core
