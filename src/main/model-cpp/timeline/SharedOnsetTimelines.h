// The onset timelines that a document keeps once and that audio notes name by their engine lookup id.
// Its node holds the nodes of the timelines as child type 0, in list order; every insertion, removal and
// clear is mirrored there. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SharedOnsetTimelinesBase.h"

namespace mvr::core {

class SharedOnsetTimelines : public SharedOnsetTimelinesBase {
public:
    static constexpr unsigned int TIMELINES = 0;

    SharedOnsetTimelines() = default;
    ~SharedOnsetTimelines() override = default;

    EngineObjectNode* doCreateNode() override;
    void doAddTimeline(Timeline* timeline, uint64_t index) override;
    void doRemoveTimeline(Timeline* timeline, uint64_t index, bool deleted) override;
    void doClearTimelines() override;
};

} // namespace mvr::core
