/*
 * Each run is handed to the stream, which the smart pointer keeps alive as long as the job.
 */
#include "src/main/cpp/io/PollRecordingSampleJob.h"

#include "src/main/cpp/io/SampleStream.h"

namespace engine {

PollRecordingSampleJob::PollRecordingSampleJob(SampleStream* stream) : mStream(stream) {}

PollRecordingSampleJob::~PollRecordingSampleJob() = default;

void PollRecordingSampleJob::perform() {
    mStream->onPollRecordingSample();
}

} // namespace engine
