// One record of a note clip's playback events, 38 bytes, little-endian, exactly as the application packs
// them: time (0, beat time), kind (8), channel (9), key or audio player (10), expression type (11), audio
// note flags (12), first value (14), second value (18), media file id (22) and onset timeline lookup id
// (30), the last two in the first 4 of 8 bytes. No pointer is ever written into a record: the resolved
// media item and onset timeline of an audio note live in the list's side table (PlaybackEventList).
#pragma once

#include "src/main/cpp/core/TimeTypes.h"

#include <cstdint>
#include <cstring>

namespace mvr::core {

class PlaybackNoteEvent {
public:
    static constexpr size_t SIZE = 38;

    enum Kind : uint8_t {
        INSTRUMENT_NOTE_ON = 1,
        INSTRUMENT_NOTE_OFF = 2,
        AUDIO_NOTE_ON = 3,
        AUDIO_NOTE_OFF = 4,
        NOTE_EXPRESSION = 5,
        AUDIO_WARP = 6,
        SEQUENCER_VALUE = 7,
        FORMANT_RESOLUTION = 8,
    };

    PlaybackNoteEvent() = default;
    explicit PlaybackNoteEvent(uint8_t const* record) { std::memcpy(mBytes, record, SIZE); }

    engine::BeatTime getTime() const { return engine::BeatTime(read<int64_t>(0)); }
    uint8_t getKind() const { return mBytes[8]; }
    uint8_t getChannel() const { return mBytes[9]; }
    uint8_t getKey() const { return mBytes[10]; }
    uint8_t getExpressionType() const { return mBytes[11]; }
    uint16_t getFlags() const { return read<uint16_t>(12); }
    float getFirstValue() const { return read<float>(14); }
    float getSecondValue() const { return read<float>(18); }
    uint32_t getFirstValueBits() const { return read<uint32_t>(14); }
    uint32_t getSecondValueBits() const { return read<uint32_t>(18); }
    // Kind 7: the two values as one 64-bit value, first value low.
    uint64_t getSequencerValue() const { return read<uint64_t>(14); }
    int32_t getMediaFileId() const { return read<int32_t>(22); }
    int32_t getOnsetTimelineId() const { return read<int32_t>(30); }
    uint8_t const* bytes() const { return mBytes; }

private:
    // The host is little-endian (x86-64), as the records are.
    template <typename T>
    T read(size_t offset) const {
        T value;
        std::memcpy(&value, mBytes + offset, sizeof value);
        return value;
    }

    uint8_t mBytes[SIZE] = {};
};

static_assert(sizeof(PlaybackNoteEvent) == PlaybackNoteEvent::SIZE);

} // namespace mvr::core
