#include "src/main/model-cpp/preview/PreviewNotePlayer.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/preview/PreviewNotePlayerNode.h"

namespace mvr::core {

namespace {

bool isNote(int32_t channel, int32_t key) {
    return channel >= 0 && channel <= 15 && key >= 0 && key <= 127;
}

engine::Arguments* noteArguments(int32_t channel, int32_t key, float value) {
    return (new engine::Arguments())->addInt(channel)->addInt(key)->addFloat(value);
}

} // namespace

EngineObjectNode* PreviewNotePlayer::doCreateNode() {
    return new PreviewNotePlayerNode(this);
}

void PreviewNotePlayer::doStartPlayingNote(int32_t channel, int32_t key, float velocity) {
    if (isNote(channel, key))
        sendMessage(PreviewNotePlayerNode::START_NOTE, noteArguments(channel, key, velocity));
}

void PreviewNotePlayer::doStopPlayingNote(int32_t channel, int32_t key, float velocity) {
    if (isNote(channel, key))
        sendMessage(PreviewNotePlayerNode::STOP_NOTE, noteArguments(channel, key, velocity));
}

void PreviewNotePlayer::doSendMidi(int32_t status, int32_t data1, int32_t data2) {
    sendMessage(PreviewNotePlayerNode::SEND_MIDI, (new engine::Arguments())->addInt(status)->addInt(data1)->addInt(data2));
}

void PreviewNotePlayer::doUpdateNoteTranspose(int32_t channel, int32_t key, float transpose) {
    if (isNote(channel, key))
        sendMessage(PreviewNotePlayerNode::TRANSPOSE, noteArguments(channel, key, transpose));
}

void PreviewNotePlayer::doUpdateNoteAmplitude(int32_t channel, int32_t key, float amplitude) {
    if (isNote(channel, key))
        sendMessage(PreviewNotePlayerNode::AMPLITUDE, noteArguments(channel, key, amplitude));
}

void PreviewNotePlayer::doUpdateNotePan(int32_t channel, int32_t key, float pan) {
    if (isNote(channel, key))
        sendMessage(PreviewNotePlayerNode::PAN, noteArguments(channel, key, pan));
}

void PreviewNotePlayer::doUpdateNoteTimbre(int32_t channel, int32_t key, float timbre) {
    if (isNote(channel, key))
        sendMessage(PreviewNotePlayerNode::TIMBRE, noteArguments(channel, key, timbre));
}

void PreviewNotePlayer::doUpdateNotePressure(int32_t channel, int32_t key, float pressure) {
    if (isNote(channel, key))
        sendMessage(PreviewNotePlayerNode::PRESSURE, noteArguments(channel, key, pressure));
}

} // namespace mvr::core
