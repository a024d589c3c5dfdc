/*
 * Gives both proxy atoms processors that own ports but leave the data in them alone. The shared
 * base class builds the ports in its constructor and offers a single empty process function; each
 * atom only names its own processor type to the creator.
 */
#include "src/main/model-cpp/device/DeviceProxyAtoms.h"

#include "src/main/cpp/core/ProcessorCreator.h"

namespace mvr::core {

DevicePortsOnlyProcessor::DevicePortsOnlyProcessor(engine::ProcessorSpecification const& specification,
                                                   engine::ProcessorEnvironment const& environment)
    : DynamicPortsProcessor(specification) {
    // The ports come first, so that updateNeedProcess works on the finished processor.
    createPorts(specification, environment);
    updateNeedProcess();
}

engine::ProcessableAndProcessFunc DevicePortsOnlyProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &DevicePortsOnlyProcessor::processNothing);
}

void DevicePortsOnlyProcessor::processNothing(engine::Context const*) {
}

DeviceInputProxyAtom::~DeviceInputProxyAtom() = default;

engine::ProcessorCreator DeviceInputProxyAtom::getProcessorCreator() const {
    return engine::processorCreator<DeviceInputProxyAtomProcessor>();
}

DeviceOutputProxyAtom::~DeviceOutputProxyAtom() = default;

engine::ProcessorCreator DeviceOutputProxyAtom::getProcessorCreator() const {
    return engine::processorCreator<DeviceOutputProxyAtomProcessor>();
}

} // namespace mvr::core
