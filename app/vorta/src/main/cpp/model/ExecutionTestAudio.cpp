#include "app/vorta/src/main/cpp/model/ExecutionTestAudio.h"

#include "app/vorta/src/main/cpp/model/NewModelObject.h"
#include "model-gen/vorta_test/ExecutionTestAudioClass.h"

namespace vorta_test {

ExecutionTestAudio::ExecutionTestAudio() = default;

ExecutionTestAudio::~ExecutionTestAudio() = default;

base::core::SmartPtr<ExecutionTestAudio> ExecutionTestAudio::create(int32_t audioPortIndex, int32_t block,
                                                                    bool isCompressed, int32_t channelCount,
                                                                    std::vector<float> const& data) {
    return vorta::newModelObject<ExecutionTestAudio>(
        ExecutionTestAudioClass::getInstance(), [&](ExecutionTestAudio& record) {
            record.initExecutionTestAudio(audioPortIndex, block, isCompressed, channelCount, data);
        });
}

void ExecutionTestAudio::initExecutionTestAudio(int32_t audioPortIndex, int32_t block, bool isCompressed,
                                                int32_t channelCount, std::vector<float> const& data) {
    setAudioPortIndex(audioPortIndex);
    setBlock(block);
    setIsCompressed(isCompressed);
    setChannelCount(channelCount);
    setData(data);
}

} // namespace vorta_test
