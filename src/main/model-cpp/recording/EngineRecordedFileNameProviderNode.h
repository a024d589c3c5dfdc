#pragma once

#include "base/core/String.h"
#include "src/main/model-cpp/component/EngineObjectNode.h"

#include <atomic>
#include <cstdint>

namespace mvr::core {

class EngineRecordedFileNameProvider;

// The audio-side namer: the base name and the recording number, copied from the model when the node is
// made; every recorder that uses the provider takes its numbers from here.
class EngineRecordedFileNameProviderNode : public EngineObjectNode {
public:
    explicit EngineRecordedFileNameProviderNode(EngineRecordedFileNameProvider const* provider);

    base::core::String const& getBaseName() const { return mBaseName; }
    // Any thread: the number of the next file (the first is the model's number + 1).
    int32_t getNextRecordingNumber() { return mRecordingNumber.fetch_add(1, std::memory_order_relaxed) + 1; }

private:
    base::core::String mBaseName;
    std::atomic<int32_t> mRecordingNumber;
};

} // namespace mvr::core
