#include "src/main/model-cpp/device/DeviceInputProxyAtom.h"

namespace mvr::core {

DeviceInputProxyAtom::~DeviceInputProxyAtom() = default;

engine::ProcessorCreator DeviceInputProxyAtom::getProcessorCreator() const {
    return engine::processorCreator<DeviceInputProxyAtomProcessor>();
}

} // namespace mvr::core
