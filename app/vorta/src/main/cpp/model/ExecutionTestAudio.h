// One block of one audio port of a recorded voice: block size x channel_count floats, the channels of a
// frame side by side; for a compressed block only the first frame counts.
#pragma once

#include "model-gen/vorta_test/ExecutionTestAudioBase.h"

#include <cstdint>
#include <vector>

namespace vorta_test {

class ExecutionTestAudio : public ExecutionTestAudioBase {
public:
    ExecutionTestAudio();
    ~ExecutionTestAudio() override;

    // A new record holding the values and a copy of `data`.
    static base::core::SmartPtr<ExecutionTestAudio> create(int32_t audioPortIndex, int32_t block, bool isCompressed,
                                                           int32_t channelCount, std::vector<float> const& data);

    void initExecutionTestAudio(int32_t audioPortIndex, int32_t block, bool isCompressed, int32_t channelCount,
                                std::vector<float> const& data);
};

} // namespace vorta_test
