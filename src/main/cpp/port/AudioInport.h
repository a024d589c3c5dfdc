#pragma once

#include "src/main/cpp/port/Inport.h"

namespace engine {

class AudioBuffer;
class AudioOutport;

class AudioInport : public Inport {
public:
    bool supportsDefaultValue() const override { return true; }
    AudioOutport const* getConnectedOutport() const;
    // The cached buffer, else the connected outport's effective buffer; null when unconnected.
    AudioBuffer const* getBuffer() const { return static_cast<AudioBuffer const*>(getReadBuffer()); }
};

class Audio64Inport : public AudioInport {};

} // namespace engine
