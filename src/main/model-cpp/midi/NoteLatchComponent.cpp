/*
 * Each setter stores its value through the base class and then sends it to the node as a message
 * with one argument, while a new node reads the stored settings in its constructor.
 */
#include "src/main/model-cpp/midi/NoteLatchComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/midi/NoteLatchComponentNode.h"

namespace mvr::core {

EngineObjectNode* NoteLatchComponent::doCreateNode() {
    return new NoteLatchComponentNode(this);
}

void NoteLatchComponent::doSetEnabled(bool enabled) {
    NoteLatchComponentBase::doSetEnabled(enabled);
    sendMessage(NoteLatchComponentNode::SET_ENABLED, engine::Arguments::createWithBool(enabled));
}

void NoteLatchComponent::doSetMode(NoteLatchMode* mode) {
    NoteLatchComponentBase::doSetMode(mode);
    // Taken from getModeOrdinal and not from the argument, so that an unset mode is sent as 0.
    sendMessage(NoteLatchComponentNode::SET_MODE, engine::Arguments::createWithInt(getModeOrdinal()));
}

void NoteLatchComponent::doSetIsMono(bool isMono) {
    NoteLatchComponentBase::doSetIsMono(isMono);
    sendMessage(NoteLatchComponentNode::SET_IS_MONO, engine::Arguments::createWithBool(isMono));
}

void NoteLatchComponent::doSetVelocityThreshold(int32_t velocityThreshold) {
    NoteLatchComponentBase::doSetVelocityThreshold(velocityThreshold);
    sendMessage(NoteLatchComponentNode::SET_VELOCITY_THRESHOLD, engine::Arguments::createWithInt(velocityThreshold));
}

void NoteLatchComponent::requestReleaseNotes() {
    // The arguments stay empty: the node handles this message before it checks the argument count.
    if (hasNode())
        sendMessage(NoteLatchComponentNode::RELEASE_NOTES, new engine::Arguments());
}

int32_t NoteLatchComponent::getModeOrdinal() const {
    return getMode() != nullptr ? getMode()->get() : 0;
}

} // namespace mvr::core
