// The atom that stands for one input of the device inside its patch. Its processor has the ports the atom
// describes and computes nothing: the device's node connects them. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceInputProxyAtomBase.h"
#include "src/main/model-cpp/component/PortsOnlyProcessor.h"

namespace mvr::core {

class DeviceInputProxyAtom;
using DeviceInputProxyAtomProcessor = PortsOnlyProcessor<DeviceInputProxyAtom>;

class DeviceInputProxyAtom : public DeviceInputProxyAtomBase {
public:
    DeviceInputProxyAtom() = default;
    ~DeviceInputProxyAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
