// One binding of a direct MIDI input mapping container: MIDI events of the container's input act on one
// hardware control ("hardware_control"). Read whole on the object-manager thread and never changed
// afterwards; the container's node calls processMidiEvent for every event of a batch (one audio block)
// and finishedProcessingMidiEvents after it, on the audio thread. What a kind gathers during a batch is
// its own run-time state, touched only there. The control's node is not looked up through the model
// object on the audio thread: the container's node keeps it beside the mapping (it is unlinked there
// through a queued change before the control's node can be deleted) and hands it over before each call.
#pragma once

#include "model-gen/mavro_core/DirectMidiInputMappingBase.h"
#include "src/main/include/engine/event/Events.h"

namespace MidiSystem {
class MidiEventMatchers;
} // namespace MidiSystem

namespace mvr::core {

class DirectMidiInputMappingsNode;
class HardwareController;
class HardwareControlNode;

class DirectMidiInputMapping : public DirectMidiInputMappingBase {
public:
    // Audio thread. Whether the mapping acted on the event; `matchers` are the input's published ones.
    virtual bool processMidiEvent(DirectMidiInputMappingsNode& node, engine::MidiEvent const& event,
                                  MidiSystem::MidiEventMatchers const& matchers) = 0;
    // Audio thread. Applies what the mapping gathered since the last call.
    virtual void finishedProcessingMidiEvents() = 0;

    // Object-manager thread. The node of the control that the container's node is to keep for this
    // mapping: null without a control, for a control whose node is on its way out, and for a control of a
    // controller that is not in a document or that is `leaving` (being removed right now).
    HardwareControlNode* findHardwareControlNode(HardwareController const* leaving = nullptr) const;

protected:
    // The engine node of the control, or null while the container's node keeps none. Audio thread.
    HardwareControlNode* getHardwareControlNode() const { return mControlNode; }

private:
    friend class DirectMidiInputMappingsNode;

    // Set by the container's node right before it calls the mapping. Audio thread only.
    HardwareControlNode* mControlNode = nullptr;
};

} // namespace mvr::core
