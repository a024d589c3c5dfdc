// The engine's half of a single-sample resource: one audio file with its tuning, level, region and loop.
// Every change from the application reaches the resource's node as one numbered message, also when the
// value did not change; "local_playback_path_file_offset" is only stored (the node takes its offset from
// the path). Object-manager thread.
#pragma once

#include "model-gen/mavro_core/SingleSampleResourceBase.h"

namespace mvr::core {

class SingleSampleResource : public SingleSampleResourceBase {
public:
    SingleSampleResource() = default;
    ~SingleSampleResource() override = default;

    EngineObjectNode* doCreateNode() override;

    // A path with a broken offset is stored and sends nothing, so the node keeps its sample.
    void doSetLocalPlaybackPath(base::core::String const& localPlaybackPath) override;
    void doSetKeytrack(double keytrack) override;
    // A key outside 0 to 127 is refused with a line on standard error.
    void doSetRootKey(int32_t rootKey) override;
    void doSetFineTune(double fineTune) override;
    void doSetGainDb(double gainDb) override;
    void doSetSampleStart(double sampleStart) override;
    void doSetSampleEnd(double sampleEnd) override;
    void doSetLoopStart(double loopStart) override;
    void doSetLoopEnd(double loopEnd) override;
    void doSetLoopCrossfadeLength(double loopCrossfadeLength) override;
    void doSetLoopMode(LoopMode* loopMode) override;
    void doSetReverse(bool reverse) override;
};

} // namespace mvr::core
