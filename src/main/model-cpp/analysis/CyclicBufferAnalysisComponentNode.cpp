/*
 * Stores 16-bit values one by one in a ring, with the number of the slot used at the front of the
 * record. The index moves on only after a store, so values dropped for lack of a record leave no
 * gap.
 */
#include "src/main/model-cpp/analysis/CyclicBufferAnalysisComponentNode.h"

#include "src/main/model-cpp/analysis/CyclicBufferAnalysisComponent.h"

#include <cstring>

namespace mvr::core {

// A missing type becomes -1, which makes the element size and so the record size 0.
CyclicBufferAnalysisComponentNode::CyclicBufferAnalysisComponentNode(CyclicBufferAnalysisComponent const* component)
    : SharedMemoryAnalysisAtomNode(component), mBufferSize(component->getBufferSize()),
      mBufferType(component->getBufferType() != nullptr ? component->getBufferType()->get() : -1) {}

uint32_t CyclicBufferAnalysisComponentNode::getDataTypeSize() const {
    static constexpr uint32_t sizes[] = {1, 2, 4, 4, 8};
    return mBufferType >= 0 && mBufferType < 5 ? sizes[mBufferType] : 0;
}

uint64_t CyclicBufferAnalysisComponentNode::getRecordBytes() const {
    if (mBufferSize <= 0 || getDataTypeSize() == 0)
        return 0;
    // Widened before multiplying, so that a large size cannot wrap in 32 bits. Four shorts need 4
    // + 4 x 2 = 12 bytes.
    return VALUES_OFFSET + uint64_t(mBufferSize) * getDataTypeSize();
}

// Audio thread.
void CyclicBufferAnalysisComponentNode::write(int16_t value) {
    uint64_t const bytes = getRecordBytes();
    if (mBufferType != SHORT_TYPE || bytes == 0)
        return;
    auto* record = static_cast<unsigned char*>(getRecord(bytes));
    if (record == nullptr)
        return;
    std::memcpy(record, &mIndex, sizeof mIndex);
    std::memcpy(record + VALUES_OFFSET + size_t(mIndex) * sizeof value, &value, sizeof value);
    // With size 4, slot 3 lies at byte 10 and the next value goes to slot 0.
    if (++mIndex >= mBufferSize)
        mIndex = 0;
}

} // namespace mvr::core
