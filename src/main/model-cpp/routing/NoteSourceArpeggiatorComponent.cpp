/*
 * Keeps the arpeggiator node in step with the document along two paths: doCreateNode copies the
 * current settings into a Settings record for a new node, and afterwards a setter passes its
 * change to the base class and on to the node as a message with one argument. Both paths translate
 * the mode through modeId, so a missing mode means the same to a new node as to a running one. The
 * release request differs: it is a message with no setting behind it.
 */
#include "src/main/model-cpp/routing/NoteSourceArpeggiatorComponent.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

namespace mvr::core {

namespace {

// The node is given a plain number rather than the mode object; null becomes 1 instead of being
// dereferenced.
int32_t modeId(NoteSourceArpeggiatorMode const* mode) {
    return mode != nullptr ? mode->get() : 1;
}

} // namespace

// The node starts from every setting the document holds, "mode" and "use_pressure_to_velocity" too, so
// that a new node does not play in the default mode until the next change.
EngineObjectNode* NoteSourceArpeggiatorComponent::doCreateNode() {
    NoteSourceArpeggiatorNode::Settings settings;
    settings.enabled = getEnabled();
    settings.shuffle = getShuffle();
    settings.rate = getRate();
    settings.gateLength = getGateLength();
    settings.octaves = getOctaves();
    settings.mode = modeId(getMode());
    settings.usePressureToVelocity = getUsePressureToVelocity();
    return new NoteSourceArpeggiatorNode(this, settings);
}

void NoteSourceArpeggiatorComponent::doSetEnabled(bool enabled) {
    // The base takes the value before the message goes out, an order the other setters keep as
    // well.
    NoteSourceArpeggiatorComponentBase::doSetEnabled(enabled);
    sendMessage(NoteSourceArpeggiatorNode::SET_ENABLED, engine::Arguments::createWithBool(enabled));
}

void NoteSourceArpeggiatorComponent::doSetRate(double rate) {
    NoteSourceArpeggiatorComponentBase::doSetRate(rate);
    sendMessage(NoteSourceArpeggiatorNode::SET_RATE, engine::Arguments::createWithDouble(rate));
}

void NoteSourceArpeggiatorComponent::doSetShuffle(bool shuffle) {
    NoteSourceArpeggiatorComponentBase::doSetShuffle(shuffle);
    sendMessage(NoteSourceArpeggiatorNode::SET_SHUFFLE, engine::Arguments::createWithBool(shuffle));
}

void NoteSourceArpeggiatorComponent::doSetGateLength(double gateLength) {
    NoteSourceArpeggiatorComponentBase::doSetGateLength(gateLength);
    sendMessage(NoteSourceArpeggiatorNode::SET_GATE_LENGTH, engine::Arguments::createWithDouble(gateLength));
}

void NoteSourceArpeggiatorComponent::doSetMode(NoteSourceArpeggiatorMode* mode) {
    NoteSourceArpeggiatorComponentBase::doSetMode(mode);
    sendMessage(NoteSourceArpeggiatorNode::SET_MODE, engine::Arguments::createWithInt(modeId(mode)));
}

void NoteSourceArpeggiatorComponent::doSetUsePressureToVelocity(bool use) {
    NoteSourceArpeggiatorComponentBase::doSetUsePressureToVelocity(use);
    sendMessage(NoteSourceArpeggiatorNode::SET_USE_PRESSURE_TO_VELOCITY, engine::Arguments::createWithBool(use));
}

void NoteSourceArpeggiatorComponent::doSetOctaves(int32_t octaves) {
    NoteSourceArpeggiatorComponentBase::doSetOctaves(octaves);
    sendMessage(NoteSourceArpeggiatorNode::SET_OCTAVES, engine::Arguments::createWithInt(octaves));
}

void NoteSourceArpeggiatorComponent::requestReleaseNotes() {
    // The empty Arguments make this a command without a value; as no base setter runs, a node
    // created later learns nothing of it.
    sendMessage(NoteSourceArpeggiatorNode::RELEASE_NOTES, new engine::Arguments());
}

} // namespace mvr::core
