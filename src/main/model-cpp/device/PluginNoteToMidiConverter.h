// Turns one chunk of the engine's notes (with per-note expressions, wrapped MIDI and system-exclusive
// messages) into the event records of a plug-in's audio context. Three modes: plain MIDI (only pressure
// survives, as polyphonic key pressure), MPE (a lower zone of 15 member channels, each note on its own
// channel with pitch bend, CC 10, CC 74 and channel pressure) and note expressions (kind-4 records per
// key). Embedded in the plug-in device contents' node; audio thread only, nothing allocated there.
#pragma once

#include "src/main/cpp/dsp/AutomationInterpolator.h"
#include "src/main/include/engine/event/Events.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

class PluginAudioContext;

namespace engine {
class Context;
class EventOutport;
} // namespace engine

namespace mvr::core {

class EngineDeviceMidiNoteDestinationNode;

class PluginNoteToMidiConverter {
public:
    static constexpr int RING_SIZE = 256;
    static constexpr int CHANNELS = 16;
    static constexpr int KEYS = 128;
    // Expressions of the note-expression mode, in the order they go out, with their record types.
    static constexpr int EXPRESSIONS = 5;

    PluginNoteToMidiConverter();

    void setAudioContext(PluginAudioContext* context) { mAudioContext = context; }
    void setNoteInput(engine::EventOutport const* input) { mNoteInput = input; }
    void setMidiNoteDestination(EngineDeviceMidiNoteDestinationNode* node) { mDestination = node; }
    void setPitchBendRange(int32_t semitones) {
        mPitchBendRange = semitones < 1 ? 1 : semitones;
        mSetupSent = false;
    }
    void setModes(bool mpe, bool noteExpressions) {
        mMpe = mpe;
        mNoteExpressions = noteExpressions;
    }
    void clearSetupSent() { mSetupSent = false; }

    // Empties the context's input events, then converts the note input when one is connected.
    void process(engine::Context const* context);
    // The conversion itself, into the events already in the context.
    void convert(engine::Context const* context);

    int32_t getPitchBendRange() const { return mPitchBendRange; }
    bool isMpe() const { return mMpe; }
    bool usesNoteExpressions() const { return mNoteExpressions; }
    bool isSetupSent() const { return mSetupSent; }
    // Notes dropped because the ring held 255 waiting notes.
    uint64_t getDroppedNotes() const { return mDroppedNotes; }
    bool isKeyOn(int channel, int key) const { return mChannels[size_t(channel)].keys.test(size_t(key)); }

    // The MIDI velocity of a 0-1 velocity: trunc(126 v + 0.5) + 1, at most 127, 1 when that fails.
    static int midiVelocity(float velocity);
    // Pitch (semitones) to the 14-bit bend of a range of R semitones, centred on 8192.
    static int pitchBend(float semitones, int32_t range);
    // -1..1 to 0..127 (64 in the middle).
    static int bipolar7Bit(float value);
    // 0..1 to 0..127.
    static int pressure7Bit(float value);

private:
    // A key's polyphonic pressure: a held key starts at 0, which is not sent.
    struct Expression {
        float queued = 0;
        int32_t lastSent = 0;
    };
    struct MpeChannel {
        engine::AutomationInterpolator pitch, pan, timbre, pressure;
        int32_t lastPitch = INT32_MIN, lastPan = INT32_MIN, lastTimbre = INT32_MIN, lastPressure = INT32_MIN;
        void reset();
    };
    struct ChannelRecord {
        std::bitset<KEYS> keys;
        uint8_t mpeKey = 255;
        uint8_t mpeSourceChannel = 255;
        bool carriesMpeNote() const { return mpeKey != 255; }
    };
    // Plain-mode pressure per key, then the note-expression values (tuning, volume, pan, timbre,
    // pressure) per key; made with the converter so that a switch of mode allocates nothing.
    struct KeyTables {
        std::array<std::array<Expression, KEYS>, CHANNELS> pressure;
        std::array<std::array<std::array<float, KEYS>, EXPRESSIONS>, CHANNELS> noteExpression;
        std::array<std::array<std::array<float, KEYS>, EXPRESSIONS>, CHANNELS> noteExpressionSent;
    };

    void writeMidi(int offset, uint8_t status, uint8_t data1, uint8_t data2);
    void writeSysex(int offset, unsigned char const* bytes, int length);
    void writeNoteExpression(int channel, int key, float value, uint8_t type);
    void sendSetup();
    void sendExpressionUpdates(unsigned frames);
    void sendMpeChannel(int channel, int offset, bool advance, int frames);
    void convertChannel(int channel, engine::EventOutport const* source, bool filterByChannel);
    void flushRing();
    int memberChannelFor(int key, int sourceChannel, int ownChannel);
    int memberChannelCarrying(int key, int sourceChannel) const;

    PluginAudioContext* mAudioContext = nullptr;
    engine::Context const* mContext = nullptr;
    engine::EventOutport const* mNoteInput = nullptr;
    EngineDeviceMidiNoteDestinationNode* mDestination = nullptr;
    std::array<engine::NoteEvent, RING_SIZE> mRing{};
    int mRead = 0;
    int mWrite = 0;
    uint64_t mDroppedNotes = 0;
    bool mSetupSent = false;
    int32_t mPitchBendRange = 48;
    bool mMpe = false;
    bool mNoteExpressions = false;
    std::array<ChannelRecord, CHANNELS> mChannels{};
    std::array<MpeChannel, CHANNELS> mMpeChannels{};
    std::unique_ptr<KeyTables> mTables;
};

} // namespace mvr::core
