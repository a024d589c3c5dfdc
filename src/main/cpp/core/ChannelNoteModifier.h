// Filters a note stream by channel, moves it to another channel and turns pitch bend into per-note
// transpose events; the track's node fills the settings from its model. Per chunk: beforeProcess, then
// processNoteEvent for each incoming note event in order. Audio thread only.
#pragma once

#include "src/main/include/engine/event/Events.h"

#include <array>
#include <bitset>

namespace engine {

class EventOutport;

struct ChannelNoteModifierSettings {
    ChannelNoteModifierSettings() = default;
    ChannelNoteModifierSettings(bool convert, int rangeDown, int rangeUp, int filterChannel, int overrideChannel)
        : convertPitchBendToPitchExpressions(convert), pitchBendRangeDown(rangeDown), pitchBendRangeUp(rangeUp),
          filterNoteChannel(filterChannel), overrideNoteChannel(overrideChannel) {}

    bool convertPitchBendToPitchExpressions = false;
    int32_t pitchBendRangeDown = -2; // negative semitones
    int32_t pitchBendRangeUp = 2;
    int32_t filterNoteChannel = -1;   // -1 passes all channels
    int32_t overrideNoteChannel = -1; // -1 keeps each event's channel
    // Set by whoever changes either channel setting: the next beforeProcess ends all held notes.
    bool noteChannelsChanged = false;
};

class ChannelNoteModifier {
public:
    ChannelNoteModifier() = default;

    void beforeProcess(ChannelNoteModifierSettings& settings, EventOutport& outport);
    void processNoteEvent(ChannelNoteModifierSettings const& settings, EventOutport& outport, NoteEvent const& event);
    static float computeTransposeValue(float bend, ChannelNoteModifierSettings const& settings);
    // Clears the held notes (not the last bend).
    void reset();

    bool isHeld(unsigned channel, unsigned key) const { return mHeld.at(channel).test(key); }
    float getLastBend() const { return mLastBend; }

private:
    std::array<std::bitset<128>, 16> mHeld{}; // by output channel
    float mLastBend = 0;
};

} // namespace engine
