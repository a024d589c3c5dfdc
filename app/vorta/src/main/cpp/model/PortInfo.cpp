#include "app/vorta/src/main/cpp/model/PortInfo.h"

#include "app/vorta/src/main/cpp/model/NewModelObject.h"
#include "model-gen/vorta_cache/PortInfoClass.h"

namespace vorta_cache {

PortInfo::PortInfo() = default;

PortInfo::~PortInfo() = default;

base::core::SmartPtr<PortInfo> PortInfo::create(base::core::String const& name, int32_t channelCount, int32_t index,
                                                PortKind* kind, bool isInput, bool isDoublePrecision,
                                                int32_t isCompressedMask) {
    return vorta::newModelObject<PortInfo>(PortInfoClass::getInstance(), [&](PortInfo& port) {
        port.initPortInfo(name, channelCount, index, kind, isInput, isDoublePrecision, isCompressedMask);
    });
}

void PortInfo::initPortInfo(base::core::String const& name, int32_t channelCount, int32_t index, PortKind* kind,
                            bool isInput, bool isDoublePrecision, int32_t isCompressedMask) {
    setName(name);
    setChannelCount(channelCount);
    setIndex(index);
    setKind(kind);
    setIsInput(isInput);
    setIsDoublePrecision(isDoublePrecision);
    setIsCompressedMask(isCompressedMask);
}

} // namespace vorta_cache
