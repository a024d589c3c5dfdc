/*
 * Turns the model's chokes into the sorted list of key pairs that the node reads. Each edit goes
 * to the base class first and the list is then recomputed in full from the model, so swapping the
 * two steps would send the old chokes. The first list reaches the node through its constructor,
 * later ones by message.
 */
#include "src/main/model-cpp/sampler/DrumPads.h"

#include "base/core/StandardStreams.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/sampler/DrumChoke.h"
#include "src/main/model-cpp/sampler/DrumPadsNode.h"
#include "src/main/model-cpp/sampler/SamplerSupport.h"

#include <algorithm>
#include <string>

namespace mvr::core {

EngineObjectNode* DrumPads::doCreateNode() {
    return new DrumPadsNode(this, computeChokeTargets());
}

void DrumPads::doAddChoke(DrumChoke* choke, uint64_t index) {
    DrumPadsBase::doAddChoke(choke, index);
    updateChokeTargets();
}

void DrumPads::doRemoveChoke(DrumChoke* choke, uint64_t index, bool deleted) {
    DrumPadsBase::doRemoveChoke(choke, index, deleted);
    updateChokeTargets();
}

void DrumPads::doClearChokes() {
    DrumPadsBase::doClearChokes();
    updateChokeTargets();
}

ChokeTargets* DrumPads::computeChokeTargets() const {
    auto* targets = new ChokeTargets();
    uint64_t const count = getChokeCount();
    targets->pairs.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        DrumChoke const* choke = getChokeAt(i);
        std::string const outside =
            outsideLimits("src_key", choke->getSrcKey(), 0, 127) + outsideLimits("dst_key", choke->getDstKey(), 0, 127);
        // Tested before the narrowing to uint8_t below, where a key of 292 would turn into 36.
        if (!outside.empty()) {
            base::core::getError()->writeLine(
                base::core::String(("Left a choke out of the drum pads' choke list: " + outside).c_str()));
            continue;
        }
        targets->pairs.emplace_back(uint8_t(choke->getSrcKey()), uint8_t(choke->getDstKey()));
    }
    // The node stops scanning at the first source key above the played one, so it relies on this
    // order: (38,42), (36,46), (36,44) become (36,44), (36,46), (38,42).
    std::sort(targets->pairs.begin(), targets->pairs.end());
    return targets;
}

void DrumPads::updateChokeTargets() {
    if (!hasNode())
        return;
    sendMessage(DrumPadsNode::CHOKE_TARGETS, (new engine::Arguments())->addOwnedPointer(computeChokeTargets()));
}

} // namespace mvr::core
