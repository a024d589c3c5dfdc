// The reference-counted stream of a media item: what plays the item's file (see SampleStream).
#pragma once

#include "base/core/Object.h"

namespace engine {

class MediaItem;
class MediaQueueJob;

class MediaStream : public base::core::Object {
public:
    explicit MediaStream(MediaItem* item) : mItem(item) {}

    MediaItem* getItem() const { return mItem; }
    // Takes ownership of the job: posts it through the item, or runs it at once without one. False when
    // a full queue refused it on a real-time thread; the job is then the caller's again.
    bool addJob(MediaQueueJob* job);

private:
    MediaItem* mItem;
};

} // namespace engine
