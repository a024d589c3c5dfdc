// The node of an instrument (note) clip. Built on the object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/timeline/NoteClipEventNode.h"

namespace mvr::core {

class InstrumentNoteClipEvent;

class InstrumentNoteClipEventNode : public NoteClipEventNode {
public:
    explicit InstrumentNoteClipEventNode(InstrumentNoteClipEvent const* clip);

    bool isInstrumentNoteClip() const override { return true; }
};

} // namespace mvr::core
