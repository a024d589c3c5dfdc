// One output of a rendering task ("rendering_sub_task"): the engine object whose audio is rendered and
// its output index. The storage is generated; audio outputs (AudioRenderingSubTask) build on it.
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/RenderingSubTaskBase.h"

namespace mvr::core {

class RenderingSubTask : public RenderingSubTaskBase {
public:
    RenderingSubTask() = default;
    ~RenderingSubTask() override = default;

    // A warp marker of an offline render (beats and seconds since the start of the range); outputs
    // without a file ignore it.
    virtual void addOfflineWarpMarker(double beatsSinceStart, double timeSinceStart);
};

} // namespace mvr::core
