/*
 * Passes each setting to the node as a message with a single argument, which the node's processor
 * reads back in the same type. The send sits outside the comparison, so setting an unchanged value
 * still reaches the audio side.
 */
#include "src/main/model-cpp/transport/Metronome.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/transport/MetronomeNode.h"

#include <cmath>

namespace mvr::core {

void Metronome::doSetMetronomeEnabled(bool metronomeEnabled) {
    if (metronomeEnabled != getMetronomeEnabled())
        MetronomeBase::doSetMetronomeEnabled(metronomeEnabled);
    sendMessage(SET_ENABLED, engine::Arguments::createWithBool(metronomeEnabled));
}

void Metronome::doSetLevel(double level) {
    // With NaN on either side the stored level stays as it is; a plain != would be true for NaN
    // and store it.
    if (!std::isunordered(level, getLevel()) && level != getLevel())
        MetronomeBase::doSetLevel(level);
    sendMessage(SET_LEVEL, engine::Arguments::createWithDouble(level));
}

void Metronome::doSetPlayTicks(bool playTicks) {
    if (playTicks != getPlayTicks())
        MetronomeBase::doSetPlayTicks(playTicks);
    sendMessage(SET_PLAY_TICKS, engine::Arguments::createWithBool(playTicks));
}

void Metronome::doSetTimeAlignmentDelay(int32_t timeAlignmentDelay) {
    if (timeAlignmentDelay != getTimeAlignmentDelay())
        MetronomeBase::doSetTimeAlignmentDelay(timeAlignmentDelay);
    sendMessage(SET_TIME_ALIGNMENT_DELAY, engine::Arguments::createWithInt(timeAlignmentDelay));
}

// The node's constructor reads the current settings from this object, so no messages are needed to
// initialise it.
EngineObjectNode* Metronome::doCreateNode() {
    return new MetronomeNode(this);
}

} // namespace mvr::core
