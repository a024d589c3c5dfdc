/*
 * Has the engine build the output proxy's processor from a template that only supplies ports.
 */
#include "src/main/model-cpp/device/DeviceOutputProxyAtom.h"

namespace mvr::core {

DeviceOutputProxyAtom::~DeviceOutputProxyAtom() = default;

engine::ProcessorCreator DeviceOutputProxyAtom::getProcessorCreator() const {
    return engine::processorCreator<DeviceOutputProxyAtomProcessor>();
}

} // namespace mvr::core
