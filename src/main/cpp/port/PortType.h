// Port type codes: what flows through a port, which port classes are made for it and which connections
// are allowed.
//
//   0-3    float audio, 1/2/4/8 channels        4-7   64-bit audio, 1/2/4/8 channels
//   8-23   event ports, one record type each    24-28 discrete-parameter ports
//   bit 15 event ports of compiled DSP code, payload size in the low 15 bits; bit 16 on top: value port
#pragma once

#include <cstdint>

namespace engine {

using PortType = uint32_t;

inline constexpr PortType VORTA_EVENT_PORT_BIT = 0x8000;
inline constexpr PortType VORTA_VALUE_PORT_BIT = 0x10000;

inline bool isValid(PortType type) {
    return type <= 28 || (type & VORTA_EVENT_PORT_BIT) != 0;
}
inline bool isAudioPort(PortType type) {
    return type < 8;
}
inline bool isAudio64Port(PortType type) {
    return type >= 4 && type <= 7;
}
inline bool isVortaEventPort(PortType type) {
    return (type & VORTA_EVENT_PORT_BIT) != 0;
}
inline bool isVortaEventValuePort(PortType type) {
    return (type & VORTA_VALUE_PORT_BIT) != 0;
}
inline bool isEventPort(PortType type) {
    return (type >= 8 && type <= 28) || isVortaEventPort(type);
}
inline unsigned numChannels(PortType type) {
    return type < 8 ? 1u << (type & 3) : 0u;
}
inline unsigned getVortaPortEventSize(PortType type) {
    return isVortaEventPort(type) ? type & 0x7FFF : 0u;
}
inline PortType getVortaEventPortType(bool isValuePort, int payloadSize) {
    return (PortType(payloadSize) & 0x7FFF) | VORTA_EVENT_PORT_BIT | (isValuePort ? VORTA_VALUE_PORT_BIT : 0);
}

// Whether an outport of type `out` may feed an inport of type `in`.
bool isCompatible(PortType out, PortType in);

} // namespace engine
