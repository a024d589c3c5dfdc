// One binding of a direct MIDI input mapping container: MIDI events of the container's input act on one
// hardware control ("hardware_control"). Read whole on the object-manager thread and never changed
// afterwards; the container's node calls processMidiEvent for every event of a batch (one audio block)
// and finishedProcessingMidiEvents after it, on the audio thread. What a kind gathers during a batch is
// its own run-time state, touched only there.
#pragma once

#include "model-gen/mavro_core/DirectMidiInputMappingBase.h"
#include "src/main/include/engine/event/Events.h"

namespace MidiSystem {
class MidiEventMatchers;
} // namespace MidiSystem

namespace mvr::core {

class DirectMidiInputMappingsNode;
class HardwareControlNode;

class DirectMidiInputMapping : public DirectMidiInputMappingBase {
public:
    // Audio thread. Whether the mapping acted on the event; `matchers` are the input's published ones.
    virtual bool processMidiEvent(DirectMidiInputMappingsNode& node, engine::MidiEvent const& event,
                                  MidiSystem::MidiEventMatchers const& matchers) = 0;
    // Audio thread. Applies what the mapping gathered since the last call.
    virtual void finishedProcessingMidiEvents() = 0;

protected:
    // The engine node of the control, or null while the control has none. Audio thread.
    HardwareControlNode* getHardwareControlNode() const;
};

} // namespace mvr::core
