/*
 * Forwards a stream's jobs to its media item, or runs and deletes them itself without one.
 */
#include "src/main/cpp/io/MediaStream.h"

#include "src/main/cpp/io/MediaItem.h"
#include "src/main/cpp/io/MediaQueue.h"

namespace engine {

bool MediaStream::addJob(MediaQueueJob* job) {
    if (mItem)
        return mItem->addJob(job);
    job->performBlocking();
    delete job;
    return true;
}

} // namespace engine
