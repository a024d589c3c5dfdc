#include "src/main/model-cpp/sampler/DrumChoke.h"

#include "src/main/model-cpp/sampler/DrumPads.h"

namespace mvr::core {

void DrumChoke::doSetSrcKey(int32_t srcKey) {
    int32_t const before = getSrcKey();
    DrumChokeBase::doSetSrcKey(srcKey);
    if (before != srcKey)
        refreshOwner();
}

void DrumChoke::doSetDstKey(int32_t dstKey) {
    int32_t const before = getDstKey();
    DrumChokeBase::doSetDstKey(dstKey);
    if (before != dstKey)
        refreshOwner();
}

// Only a choke in its drum pads' list counts: a choke elsewhere changes nothing there.
void DrumChoke::refreshOwner() {
    auto* pads = dynamic_cast<DrumPads*>(getParent());
    if (pads != nullptr && pads->getChokeIndex(this) < pads->getChokeCount())
        pads->updateChokeTargets();
}

} // namespace mvr::core
