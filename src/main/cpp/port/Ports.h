// Port creation by type code. Event outports start with room for 64 records and grow.
#pragma once

#include "src/main/cpp/port/PortType.h"

namespace engine {

class Inport;
class Outport;

// Null for an invalid code.
Inport* createInport(PortType type);
// Null for an invalid code; 0 frames makes an audio outport without a buffer.
Outport* createOutport(PortType type, unsigned int frames);

} // namespace engine
