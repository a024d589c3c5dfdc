// One voice's control signals from a note stream: it follows one note at a time (the last note-on wins)
// and writes gate records, pitch, velocity, gain (decibels made linear), pan, timbre and pressure, with
// per-note expressions for the note it follows. A choke fades the gain out by 0.99 per frame and the
// next note-on opens it again; a choke and a note-on at the same time: the choke wins.
// Audio thread after construction; the only allocation is the growth of the gate event buffer.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/dsp/AutomationInterpolator.h"
#include "src/main/cpp/processor/NoteVoiceExpanderProcessor.h"
#include "src/main/include/engine/event/Events.h"

#include <cstdint>

namespace engine {
class AudioBuffer;
class Context;
} // namespace engine

namespace mvr::common_atoms {

class AbstractMonophonicVoiceAtomProcessor : public engine::DynamicPortsProcessor {
public:
    static constexpr int32_t NOTE_CHOKE = engine::NoteVoiceExpanderProcessor::NOTE_CHOKE;
    enum Outport : unsigned { GATE = 0, PITCH, VELOCITY, GAIN, PAN, TIMBRE, PRESSURE, NUM_OUTPORTS };
    // Decibels to linear gain: exp(dB * ln(10) / 20).
    static constexpr float DECIBEL_TO_EXPONENT = 0.115129255f;
    static constexpr int VELOCITY_RAMP_SAMPLES = 300;

    class Choke {
    public:
        static constexpr int QUEUE_SIZE = 32;
        static constexpr float FADE_PER_FRAME = 0.99f;
        enum State : int32_t { OPEN = 0, CLOSING = 1, CLOSED = 2 };

        void open(engine::time_fx1616 time);
        void close(engine::time_fx1616 time);
        // Applies the chunk's opens and closes to the gain signal.
        void process(engine::Context const* context, engine::AudioBuffer& gain);
        bool hasCloseAt(engine::time_fx1616 time) const;
        State getState() const { return State(mState); }
        float getGain() const { return mGain; }

    private:
        struct Queue {
            engine::time_fx1616 times[QUEUE_SIZE] = {};
            int read = 0;
            int write = 0;
            bool empty() const { return read == write; }
            engine::time_fx1616 newest() const { return times[(write - 1) & (QUEUE_SIZE - 1)]; }
            engine::time_fx1616 front() const { return times[read]; }
            void push(engine::time_fx1616 time);
            void pop() { read = (read + 1) & (QUEUE_SIZE - 1); }
            void dropNewest() { write = (write - 1) & (QUEUE_SIZE - 1); }
            void consume() { read = write; }
        };

        int32_t mState = OPEN;
        float mGain = 1.0f;
        Queue mOpen;
        Queue mClose;
    };

    AbstractMonophonicVoiceAtomProcessor(engine::ProcessorSpecification const& spec,
                                         engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    void processNoteEvent(engine::NoteEvent const& event);
    void processNoteOnEvent(engine::NoteEvent const& event);
    void processNoteOffEvent(engine::NoteEvent const& event);
    void processChokeEvent(engine::NoteEvent const& event);
    void processWrappedMidiEvent(engine::NoteEvent const& event);
    void processChannelPressure(int value);
    void processHoldPedalEvent(engine::time_fx1616, bool) {}

    virtual bool shouldPlayNote(int /*key*/, int /*velocity*/) { return true; }
    virtual bool keyTrack() { return true; }

    int getCurrentNote() const { return mCurrentNote; }
    float getChannelPressure() const { return mChannelPressure; }
    Choke const& getChoke() const { return mChoke; }

private:
    void writeGate(engine::time_fx1616 time, bool on, int key, int velocityByte, int stackIndex, int channel);
    void clearPending();

    int32_t mCurrentNote = -1;
    int32_t mCurrentKey = 60;
    engine::AutomationInterpolator mPitch;
    engine::AutomationInterpolator mGain;
    engine::AutomationInterpolator mPan;
    engine::AutomationInterpolator mTimbre;
    engine::AutomationInterpolator mPressure;
    engine::SimpleSmoothedInterpolator mVelocity;
    float mChannelPressure = 0;
    Choke mChoke;
    bool mUsablePorts = false;
};

class MonophonicNoteVoiceAtomProcessor : public AbstractMonophonicVoiceAtomProcessor {
public:
    // The atom's "keytrack" attribute message: applied at once.
    static constexpr unsigned int SET_KEYTRACK = 0x40000000u + 964u;

    MonophonicNoteVoiceAtomProcessor(engine::ProcessorSpecification const& spec,
                                     engine::ProcessorEnvironment const& env);

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    bool keyTrack() override { return mKeytrack; }
    void setKeytrack(bool keytrack) { mKeytrack = keytrack; }

private:
    bool mKeytrack = true;
};

} // namespace mvr::common_atoms
