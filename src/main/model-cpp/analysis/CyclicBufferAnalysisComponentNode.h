// The node of a cyclic-buffer component: a ring of "buffer_size" elements of the "buffer_type" in its
// record, after the int32 index (at 0) of the slot written last. It has no process function: other engine
// code hands it values. A ring that does not fit its block (a size of 0 or less, or 4 + size x element
// size beyond the block) takes no values, so nothing is ever written past the block. Built on the
// object-manager thread; audio thread afterwards.
#pragma once

#include "src/main/model-cpp/analysis/SharedMemoryAnalysisAtomNode.h"

#include <cstdint>

namespace mvr::core {

class CyclicBufferAnalysisComponent;

class alignas(64) CyclicBufferAnalysisComponentNode final : public SharedMemoryAnalysisAtomNode {
public:
    static constexpr uint64_t VALUES_OFFSET = 4;
    // "buffer_type" ids.
    static constexpr int32_t SHORT_TYPE = 1;

    explicit CyclicBufferAnalysisComponentNode(CyclicBufferAnalysisComponent const* component);

    int32_t getBufferSize() const { return mBufferSize; }
    int32_t getBufferTypeId() const { return mBufferType; }
    // Bytes of one element by the type id: 1, 2, 4, 4, 8; 0 for an unknown id.
    uint32_t getDataTypeSize() const;
    // The whole record: the index and the ring; 0 when the ring has no element or no known type.
    uint64_t getRecordBytes() const;
    int32_t getIndex() const { return mIndex; }

    // Audio thread: the next value of a "short" ring; other types take none.
    void write(int16_t value);

private:
    int32_t const mBufferSize;
    int32_t const mBufferType;
    int32_t mIndex = 0;
};

} // namespace mvr::core
