// The arpeggiator; one processor per voice, which takes the transport time alignment delay when made and
// follows later sets through its node. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/ArpeggiatorAtomBase.h"

namespace mvr::common_atoms {

class ArpeggiatorAtom : public ArpeggiatorAtomBase {
public:
    ArpeggiatorAtom() = default;
    ~ArpeggiatorAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
    // Stores a different value and sends message 0 with the value on every call.
    void doSetTransportTimeAlignmentDelay(int32_t delay) override;
};

} // namespace mvr::common_atoms
