// Lets through the notes inside a key and a velocity range; one processor per voice. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/NoteRangeFilterAtomBase.h"

namespace mvr::common_atoms {

class NoteRangeFilterAtom : public NoteRangeFilterAtomBase {
public:
    NoteRangeFilterAtom() = default;
    ~NoteRangeFilterAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::common_atoms
