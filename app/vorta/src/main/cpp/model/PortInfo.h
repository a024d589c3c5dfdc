// The description of one port of a compiled DSP-language component, held by the port lists of its
// compiler cache entry. The JIT reads index, channel_count, is_double_precision and event_size; the rest
// is kept unchanged.
#pragma once

#include "model-gen/vorta_cache/PortInfoBase.h"

#include <cstdint>

namespace vorta_cache {

class PortInfo : public PortInfoBase {
public:
    PortInfo();
    ~PortInfo() override;

    // A new description with the seven required members; desc and event_type stay empty,
    // is_compressable false and event_size 0.
    static base::core::SmartPtr<PortInfo> create(base::core::String const& name, int32_t channelCount, int32_t index,
                                                 PortKind* kind, bool isInput, bool isDoublePrecision,
                                                 int32_t isCompressedMask);

    void initPortInfo(base::core::String const& name, int32_t channelCount, int32_t index, PortKind* kind, bool isInput,
                      bool isDoublePrecision, int32_t isCompressedMask);
};

} // namespace vorta_cache
