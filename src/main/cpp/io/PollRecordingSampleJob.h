// Polls the header of a sample file that another writer is still writing, once per pass of the media
// thread, until the writer has finished; holds its stream meanwhile.
#pragma once

#include "src/main/cpp/io/MediaQueue.h"

#include "base/core/Object.h"

namespace engine {

class SampleStream;

class PollRecordingSampleJob : public MediaQueueJob {
public:
    explicit PollRecordingSampleJob(SampleStream* stream);
    ~PollRecordingSampleJob() override;
    void perform() override;

private:
    base::core::SmartPtr<SampleStream> mStream;
};

} // namespace engine
