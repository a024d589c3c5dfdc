// The atoms that stand for a device's own connections inside its patch: an input proxy for one input of
// the device (audio or notes), an output proxy for one output. Their processors have the ports the atom
// describes and compute nothing: the device's node feeds and reads those ports. Object-manager thread
// only; the processors run on the audio threads.
#pragma once

#include "model-gen/mavro_core/DeviceInputProxyAtomBase.h"
#include "model-gen/mavro_core/DeviceOutputProxyAtomBase.h"
#include "src/main/cpp/core/Processor.h"

namespace mvr::core {

// A dynamic-ports processor whose process function returns at once.
class DevicePortsOnlyProcessor : public engine::DynamicPortsProcessor {
public:
    DevicePortsOnlyProcessor(engine::ProcessorSpecification const& specification,
                             engine::ProcessorEnvironment const& environment);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processNothing(engine::Context const* context);
};

class alignas(64) DeviceInputProxyAtomProcessor final : public DevicePortsOnlyProcessor {
public:
    using DevicePortsOnlyProcessor::DevicePortsOnlyProcessor;
};

class alignas(64) DeviceOutputProxyAtomProcessor final : public DevicePortsOnlyProcessor {
public:
    using DevicePortsOnlyProcessor::DevicePortsOnlyProcessor;
};

class DeviceInputProxyAtom : public DeviceInputProxyAtomBase {
public:
    DeviceInputProxyAtom() = default;
    ~DeviceInputProxyAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

class DeviceOutputProxyAtom : public DeviceOutputProxyAtomBase {
public:
    DeviceOutputProxyAtom() = default;
    ~DeviceOutputProxyAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
