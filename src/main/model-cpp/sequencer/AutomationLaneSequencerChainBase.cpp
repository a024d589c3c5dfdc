#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"

#include "src/main/cpp/core/Context.h"

namespace mvr::core {

bool AutomationLaneSequencerChainBase::isBusy(engine::Context const* ctx) {
    return ctx->isTransportStop() || ctx->hasTransportJumped() || ctx->isPlaying();
}

} // namespace mvr::core
