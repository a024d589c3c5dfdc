/*
 * Creates the node of a multisample and repeats the changes of its zone list on it through queued
 * child records. An addition changes the model's list first and is queued after; removal and
 * clearing are queued first, while the list still holds the zones to look up.
 */
#include "src/main/model-cpp/sampler/MultisampleResource.h"

#include "src/main/model-cpp/device/ChainListNodes.h"
#include "src/main/model-cpp/sampler/MultiSampleResourceNode.h"
#include "src/main/model-cpp/sampler/MultisampleZone.h"

namespace mvr::core {

EngineObjectNode* MultisampleResource::doCreateNode() {
    return new MultiSampleResourceNode(this);
}

void MultisampleResource::doAddZone(MultisampleZone* zone, uint64_t index) {
    MultisampleResourceBase::doAddZone(zone, index);
    // Asks the list for the index after the insertion, so the node gets the place the zone really
    // has, whatever index was passed in.
    chainlist::queueAdd(this, ZONES_CHILD_TYPE, zone, getZoneIndex(zone));
}

void MultisampleResource::doRemoveZone(MultisampleZone* zone, uint64_t index, bool deleted) {
    uint64_t const count = getZoneCount();
    uint64_t const at = chainlist::removalIndex<MultisampleResourceBase, MultisampleZone>(
        this, zone, index, count, &MultisampleResourceBase::getZoneAt, &MultisampleResourceBase::getZoneIndex);
    chainlist::queueRemove(this, ZONES_CHILD_TYPE, zone, at, count);
    MultisampleResourceBase::doRemoveZone(zone, index, deleted);
}

void MultisampleResource::doClearZones() {
    chainlist::queueClear<MultisampleResourceBase, MultisampleZone>(this, ZONES_CHILD_TYPE, getZoneCount(),
                                                                    &MultisampleResourceBase::getZoneAt);
    MultisampleResourceBase::doClearZones();
}

} // namespace mvr::core
