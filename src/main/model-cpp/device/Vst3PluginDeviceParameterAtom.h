// A parameter of a hosted VST 3 plug-in. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/Vst3PluginDeviceParameterAtomBase.h"

namespace mvr::core {

class Vst3PluginDeviceParameterAtom : public Vst3PluginDeviceParameterAtomBase {
public:
    Vst3PluginDeviceParameterAtom() = default;
    ~Vst3PluginDeviceParameterAtom() override;

    bool usesParameterIds() const override { return true; }
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
