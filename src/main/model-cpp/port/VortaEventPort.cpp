#include "src/main/model-cpp/port/VortaEventPort.h"

namespace mvr::core {

VortaEventPort::~VortaEventPort() = default;

engine::PortType VortaEventPort::getEnginePort() const {
    // A size outside 0 to 32767 (a negative one too) keeps only its low 15 bits.
    return engine::getVortaEventPortType(getIsValuePort(), getEventDataSize());
}

} // namespace mvr::core
