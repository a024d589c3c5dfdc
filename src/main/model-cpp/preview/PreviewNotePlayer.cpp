/*
 * Turns each call on the player into one message with three arguments for its node. Note calls go
 * through sendNote(), which checks channel and key and fixes the argument order, while raw MIDI is
 * sent directly.
 */
#include "src/main/model-cpp/preview/PreviewNotePlayer.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"

namespace mvr::core {

namespace {

// Both ends are inclusive: channel 15 with key 127 passes, channel 16 or key -1 does not.
bool isNote(int32_t channel, int32_t key) {
    return channel >= 0 && channel <= 15 && key >= 0 && key <= 127;
}

// A note's message, unless its channel or key is out of range.
void sendNote(PreviewNotePlayer const* player, unsigned int message, int32_t channel, int32_t key, float value) {
    // The check comes before the allocation, so a dropped note creates no Arguments. The order
    // channel, key, value must match the slots that PreviewNotePlayerNode::onMessage() reads.
    if (isNote(channel, key))
        player->sendMessage(message, (new engine::Arguments())->addInt(channel)->addInt(key)->addFloat(value));
}

} // namespace

EngineObjectNode* PreviewNotePlayer::doCreateNode() {
    return new PreviewNotePlayerNode(this);
}

void PreviewNotePlayer::doStartPlayingNote(int32_t channel, int32_t key, float velocity) {
    sendNote(this, PreviewNotePlayerNode::START_NOTE, channel, key, velocity);
}

void PreviewNotePlayer::doStopPlayingNote(int32_t channel, int32_t key, float velocity) {
    sendNote(this, PreviewNotePlayerNode::STOP_NOTE, channel, key, velocity);
}

void PreviewNotePlayer::doSendMidi(int32_t status, int32_t data1, int32_t data2) {
    // No range check is made here; the node keeps only the low eight bits of each number, so a
    // status of 0x190 arrives as 0x90.
    sendMessage(PreviewNotePlayerNode::SEND_MIDI, (new engine::Arguments())->addInt(status)->addInt(data1)->addInt(data2));
}

void PreviewNotePlayer::doUpdateNoteTranspose(int32_t channel, int32_t key, float transpose) {
    sendNote(this, PreviewNotePlayerNode::TRANSPOSE, channel, key, transpose);
}

void PreviewNotePlayer::doUpdateNoteAmplitude(int32_t channel, int32_t key, float amplitude) {
    sendNote(this, PreviewNotePlayerNode::AMPLITUDE, channel, key, amplitude);
}

void PreviewNotePlayer::doUpdateNotePan(int32_t channel, int32_t key, float pan) {
    sendNote(this, PreviewNotePlayerNode::PAN, channel, key, pan);
}

void PreviewNotePlayer::doUpdateNoteTimbre(int32_t channel, int32_t key, float timbre) {
    sendNote(this, PreviewNotePlayerNode::TIMBRE, channel, key, timbre);
}

void PreviewNotePlayer::doUpdateNotePressure(int32_t channel, int32_t key, float pressure) {
    sendNote(this, PreviewNotePlayerNode::PRESSURE, channel, key, pressure);
}

} // namespace mvr::core
