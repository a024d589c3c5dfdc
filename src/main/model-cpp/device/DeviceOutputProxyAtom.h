// The atom that stands for one output of the device inside its patch. Its processor has the ports the atom
// describes and computes nothing: the device's node connects them. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceOutputProxyAtomBase.h"
#include "src/main/model-cpp/component/PortsOnlyProcessor.h"

namespace mvr::core {

class DeviceOutputProxyAtom;
using DeviceOutputProxyAtomProcessor = PortsOnlyProcessor<DeviceOutputProxyAtom>;

class DeviceOutputProxyAtom : public DeviceOutputProxyAtomBase {
public:
    DeviceOutputProxyAtom() = default;
    ~DeviceOutputProxyAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
