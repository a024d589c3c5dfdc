/*
 * Creates the arpeggiator's processors and passes on changes of the transport delay.
 */
#include "src/main/model-cpp/atoms/events-notes/ArpeggiatorAtom.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/events-notes/ArpeggiatorAtomProcessor.h"

namespace mvr::common_atoms {

ArpeggiatorAtom::~ArpeggiatorAtom() = default;

engine::ProcessorCreator ArpeggiatorAtom::getProcessorCreator() const {
    return engine::processorCreator<ArpeggiatorAtomProcessor>();
}

void ArpeggiatorAtom::doSetTransportTimeAlignmentDelay(int32_t delay) {
    // The base stores the delay before the message goes out, so a processor made later reads the
    // new value from the atom.
    ArpeggiatorAtomBase::doSetTransportTimeAlignmentDelay(delay);
    sendMessage(0, engine::Arguments::createWithInt(delay));
}

} // namespace mvr::common_atoms
