// A parameter of a hosted VST 2 plug-in. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/Vst2PluginDeviceParameterAtomBase.h"

namespace mvr::core {

class Vst2PluginDeviceParameterAtom : public Vst2PluginDeviceParameterAtomBase {
public:
    Vst2PluginDeviceParameterAtom() = default;
    ~Vst2PluginDeviceParameterAtom() override;

    bool usesParameterIds() const override { return false; }
    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
