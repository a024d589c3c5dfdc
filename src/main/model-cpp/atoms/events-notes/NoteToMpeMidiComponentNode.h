// The node of the note-to-MPE component: notes with their expressions leave as MIDI 1.0 in the MPE lower
// zone, each sounding note on a member channel of its own (1 to 15) whose pitch bend, pan (controller
// 10), timbre (controller 74) and channel pressure follow that note. Inports: 0 notes, 1 MPE on (a
// boolean, its block-start value), 2 the pitch-bend range in semitones (48 until one arrives). Outport 0
// holds wrapped-MIDI note events in time order; while MPE is off it carries the input unchanged.
//
// Built on the object-manager thread; audio thread afterwards. Every table (the pending note ring, the
// channel records with their expression interpolators) is part of the node, so the audio thread
// allocates nothing here but the doubling of a full event buffer.
#pragma once

#include "src/main/cpp/dsp/AutomationInterpolator.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/EventBuffer.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/component/ComponentNode.h"

#include <cstdint>

namespace mvr::common_atoms {

class NoteToMpeMidiComponent;

class alignas(64) NoteToMpeMidiComponentNode : public mvr::core::ComponentNode {
public:
    static constexpr engine::PortType NOTE_PORT = 12;
    static constexpr engine::PortType BOOL_PORT = 25;
    static constexpr engine::PortType INT_PORT = 24;
    static constexpr unsigned RING_SIZE = 256;
    static constexpr unsigned CHANNELS = 16;
    static constexpr uint8_t FREE = 255;
    static constexpr int32_t DEFAULT_RANGE = 48;
    static constexpr unsigned INITIAL_CAPACITY = 32;

    explicit NoteToMpeMidiComponentNode(NoteToMpeMidiComponent const* component);
    ~NoteToMpeMidiComponentNode() override;

    unsigned int getNumInPorts() const override { return 3; }
    unsigned int getNumOutPorts() const override { return 1; }
    // Ports 0 to 2; any other index is a programming error and stops the process.
    engine::PortType getInPortType(unsigned int index) const override;
    engine::PortType getOutPortType(unsigned int) const override { return NOTE_PORT; }
    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    void connectInport(unsigned int index, engine::Outport const* outport) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    bool isMpeActive() const { return mActive; }
    int32_t getPitchBendRange() const { return mRange; }
    // The key and input channel owning member channel c, FREE when none.
    uint8_t getOwnerKey(unsigned c) const { return mChannels[c].key; }
    uint8_t getOwnerInputChannel(unsigned c) const { return mChannels[c].inputChannel; }

    // The conversions of the MPE messages' values.
    static int32_t nearest(double x);
    static int32_t transposeValue(float semitones); // the value compared with the last one sent
    static int32_t pitchBend(int32_t transposeValue, int32_t range);
    static int32_t panOrTimbre(float value);
    static int32_t pressure(float value);
    static int32_t velocityByte(float velocity);

private:
    enum Slot { TRANSPOSE_SLOT = 0, PAN_SLOT = 1, TIMBRE_SLOT = 2, PRESSURE_SLOT = 3, SLOTS = 4 };
    // A value that no conversion gives: sent again whatever comes.
    static constexpr int32_t UNSENT = INT32_MIN;

    struct ExpressionSlot {
        engine::AutomationInterpolator interpolator;
        int32_t lastSent = 0;
    };
    struct ChannelRecord {
        uint8_t key = FREE;
        uint8_t inputChannel = FREE;
        uint64_t sent[2] = {};
        ExpressionSlot slots[SLOTS];
    };

    void addMidiEvent(int status, int data1, int data2);
    void addMidiEventAt(int sample, int status, int data1, int data2);
    void sendConfiguration();
    // The slot's converted value when it differs from the last one sent: stored and sent at sample.
    void sendSlotIfChanged(unsigned channel, unsigned slot, int sample);
    void queue(engine::NoteEvent const& event, int32_t type, int32_t channel);
    void drain();
    int findOwner(int key, int inputChannel) const;
    void resetSlots(ChannelRecord& record);
    static bool has(uint64_t const (&set)[2], int key) { return (set[key >> 6] >> (key & 63) & 1) != 0; }
    static void put(uint64_t (&set)[2], int key, bool on) {
        uint64_t const bit = uint64_t(1) << (key & 63);
        set[key >> 6] = on ? set[key >> 6] | bit : set[key >> 6] & ~bit;
    }

    engine::Outport const* mInputs[3] = {};
    engine::EventOutport mOutport;
    // The passes write here; the runs are then merged into the outport in time order.
    engine::EventBuffer<engine::NoteEvent> mScratch;
    unsigned mRunStarts[CHANNELS + 2] = {};
    bool mActive = false;
    bool mConfigurationSent = false;
    int32_t mRange = DEFAULT_RANGE;
    engine::NoteEvent mRing[RING_SIZE];
    unsigned mRingWrite = 0;
    unsigned mRingRead = 0;
    ChannelRecord mChannels[CHANNELS];
};

} // namespace mvr::common_atoms
