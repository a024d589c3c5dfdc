// Turns a chunk's note events into timed MIDI messages for one MIDI output port, through the MIDI
// provider's sender queue. It keeps what correct MIDI needs across chunks: the keys sounding on each
// channel (a second note-on of a sounding key first sends its note-off) and a smoothed polyphonic
// pressure per key, which is sent whenever its 7-bit value changes.
//
// All state is made with the converter (about 1.6 MB: a ring of 64 pressure targets for each of the
// 16 x 128 keys); a chunk allocates only the MIDI records, which come from the provider's pools. The
// rings never overrun: a note or pressure target that finds its ring full is dropped and counted.
//
// Audio thread, except construction and destruction.
#pragma once

#include "src/main/model-cpp/routing/NoteStreams.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Context;
}

namespace mvr::core {

class NoteToMidiHardwareConverter {
public:
    static constexpr int CHANNELS = 16;
    static constexpr int KEYS = 128;
    static constexpr size_t PENDING_NOTES = 256;
    static constexpr size_t PENDING_PRESSURE_TARGETS = 64;

    explicit NoteToMidiHardwareConverter(int32_t deviceIndex);

    // -1 converts every channel's buffer; 0 to 15 only that one (and the events go out on it).
    void setChannelFilter(int filter) { mChannelFilter = filter; }
    int getChannelFilter() const { return mChannelFilter; }
    void setDeviceIndex(int32_t index) { mDeviceIndex = index; }

    // Empties the 16 channel buffers, sorts events (or none) into them by channel (the filter when set,
    // else the event's own, 4 bits), converts them with the context and forgets it.
    void process(engine::Context const* context, NoteEventBuffer const* events);
    // The channel buffers, for a caller that fills them itself before convert().
    NoteEventBuffer& getChannelBuffer(int channel) { return *mChannelBuffers[size_t(channel & 15)]; }
    void clearChannelBuffers();
    void convert(engine::Context const* context);

    // A note-off (velocity 0) for every sounding key, timestamped "as soon as possible"; the sets are
    // emptied. Any thread that owns the converter (the node's close and destruction).
    void releaseAllSounding();

    bool isSounding(int channel, int key) const { return mSounding[size_t(channel & 15)].test(size_t(key & 127)); }
    float getPressure(int channel, int key) const { return ramp(channel, key).value; }
    int getLastSentPressure(int channel, int key) const { return ramp(channel, key).lastSent; }
    uint64_t getDroppedNotes() const { return mDroppedNotes; }
    uint64_t getDroppedPressureTargets() const { return mDroppedTargets; }

    // The velocity byte of a note velocity 0 to 1: 1 to 127 (above 1 gives 127; below 0 and NaN give 1).
    static int velocityByte(float velocity);
    // The 7-bit pressure value of 0 to 1 (negative values scale by 128), halves away from zero.
    static int pressureValue(float value);

private:
    struct Target {
        int32_t time; // whole samples from the start of the chunk that consumes it
        float value;
        int32_t length; // ramp length in samples
    };
    struct Ramp {
        float value = 0;
        float increment = 0;
        float target = 0;
        int32_t remaining = 0;
        int lastSent = 0;
        uint8_t read = 0;
        uint8_t count = 0;
    };

    Ramp& ramp(int channel, int key) { return mRamps[size_t(channel & 15) * KEYS + size_t(key & 127)]; }
    Ramp const& ramp(int channel, int key) const { return mRamps[size_t(channel & 15) * KEYS + size_t(key & 127)]; }
    Target* targetsOf(int channel, int key) {
        return &mTargets[(size_t(channel & 15) * KEYS + size_t(key & 127)) * PENDING_PRESSURE_TARGETS];
    }
    bool admits(int channel) const { return mChannelFilter < 0 || mChannelFilter == channel; }
    void refreshPressure(int channel);
    void advance(int channel, int key, int samples);
    static void startRamp(Ramp& r, float target, int32_t length);
    void queueNote(engine::NoteEvent const& event);
    void sendPendingNotes(int channel);
    void send(int32_t packed, int sample);
    int64_t timestampOf(int sample) const;

    int32_t mDeviceIndex;
    int mChannelFilter = -1;
    engine::Context const* mContext = nullptr;
    std::array<std::unique_ptr<NoteEventBuffer>, CHANNELS> mChannelBuffers;
    std::array<engine::NoteEvent, PENDING_NOTES> mPending{};
    size_t mPendingRead = 0;
    size_t mPendingCount = 0;
    std::array<std::bitset<KEYS>, CHANNELS> mSounding{};
    std::vector<Ramp> mRamps;
    std::vector<Target> mTargets;
    uint64_t mDroppedNotes = 0;
    uint64_t mDroppedTargets = 0;
};

} // namespace mvr::core
