// One choke of a drum device: a note starting on the source key cuts off the pad of the destination key.
// A change of either key from the application refreshes its drum pads' choke list. Object-manager thread.
#pragma once

#include "model-gen/mavro_core/DrumChokeBase.h"

namespace mvr::core {

class DrumChoke : public DrumChokeBase {
public:
    DrumChoke() = default;
    ~DrumChoke() override = default;

    void doSetSrcKey(int32_t srcKey) override;
    void doSetDstKey(int32_t dstKey) override;

private:
    void refreshOwner();
};

} // namespace mvr::core
