/*
 * Walks the chunk's delayed transport flags in sample order and stops at the first match.
 */
#include "src/main/model-cpp/atoms/TransportAlignment.h"

#include "src/main/cpp/core/Context.h"

namespace mvr::common_atoms {

namespace {

constexpr char PLAYBACK_STARTED = 2;

} // namespace

int findFlaggedSampleInChunk(engine::Context const* context, int delay) {
    engine::TypedDelay<char> const* flags = context->getDelayedPlaying();
    if (flags == nullptr)
        return -1;
    int const len = int(context->getLen());
    // Tests one bit, so other flags may be set too: 3 matches, 1 does not.
    for (int s = 0; s < len; ++s)
        if ((flags->getDelayed(context->getDelayedHistoryDistance(s, delay)) & PLAYBACK_STARTED) != 0)
            return s;
    return -1;
}

} // namespace mvr::common_atoms
