#include "src/main/model-cpp/preview/PreviewNotePlayer.h"

namespace mvr::core {

void PreviewNotePlayer::doStartPlayingNote(int32_t, int32_t, float) {}

void PreviewNotePlayer::doStopPlayingNote(int32_t, int32_t, float) {}

void PreviewNotePlayer::doSendMidi(int32_t, int32_t, int32_t) {}

void PreviewNotePlayer::doUpdateNoteTranspose(int32_t, int32_t, float) {}

void PreviewNotePlayer::doUpdateNoteAmplitude(int32_t, int32_t, float) {}

void PreviewNotePlayer::doUpdateNotePan(int32_t, int32_t, float) {}

void PreviewNotePlayer::doUpdateNoteTimbre(int32_t, int32_t, float) {}

void PreviewNotePlayer::doUpdateNotePressure(int32_t, int32_t, float) {}

} // namespace mvr::core
