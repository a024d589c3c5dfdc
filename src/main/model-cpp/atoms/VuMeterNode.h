// The node of a VU meter atom. It keeps the channel count its atom had when the node was made and tells
// the connection logic of modular devices which audio it takes: stereo for two channels, else mono.
// getInPortType: any thread (reads only what the constructor fixed).
#pragma once

#include "src/main/model-cpp/atoms/SharedMemoryAnalysisAtomNode.h"

namespace mvr::core {

class VuMeterAtom;

class VuMeterNode final : public SharedMemoryAnalysisAtomNode {
public:
    static constexpr engine::PortType MONO_AUDIO = 0;
    static constexpr engine::PortType STEREO_AUDIO = 1;

    explicit VuMeterNode(VuMeterAtom const* atom);

    // Whatever the port number.
    engine::PortType getInPortType(unsigned int /*port*/) const override {
        return mChannelCount == 2 ? STEREO_AUDIO : MONO_AUDIO;
    }
    int32_t getChannelCount() const { return mChannelCount; }

private:
    int32_t const mChannelCount;
};

} // namespace mvr::core
