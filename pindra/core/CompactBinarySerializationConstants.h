#pragma once

#include <cstdint>

namespace pindra::core {

// The int32 markers of the compact-binary encoding, where an object value or a list item is expected.
// Any other value there is the class id of an object header, so classes written in this encoding must
// not have the ids 1 to 4.
class CompactBinarySerializationConstants {
public:
    static constexpr int32_t NULL_OBJECT = 0;
    // Followed by an int32 write index.
    static constexpr int32_t OBJECT_REFERENCE = 1;
    // Followed by a binary string key.
    static constexpr int32_t EXTERNAL_OBJECT_REFERENCE = 2;
    static constexpr int32_t END_OF_LIST = 3;
    // A header that names its class: followed by the class's full name as a binary string.
    static constexpr int32_t CLASS_NAME = 4;
};

} // namespace pindra::core
