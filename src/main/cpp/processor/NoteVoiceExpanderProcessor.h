// Turns one stream of note events into the control signals of a fixed set of voices: allocation and
// stealing (oldest first, released before held, same key), a soft voice limit, true mono with legato,
// retrigger rules and a return to held notes, alternating mono voices, voice stacking, the sustain pedal,
// note chokes, per-note expressions and a glide of pitch and velocity.
//
// It is a polyphony expander: one note-event inport and, for each of the eleven outport roles below, one
// outport per voice. The voice host (the voice mask of the enclosing modular device) is reached through
// four abstract operations that the deriving processor implements. Built off the audio thread; process()
// and the event handlers run on the thread that processes the module and allocate nothing (the held list
// is reserved for the whole input-voice pool).
#pragma once

#include "src/main/cpp/core/PortList.h"
#include "src/main/cpp/core/TimeTypes.h"
#include "src/main/cpp/dsp/AutomationInterpolator.h"
#include "src/main/cpp/processor/PolyphonicExpanderProcessor.h"
#include "src/main/include/engine/event/Events.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace engine {

class AudioBuffer;
class Context;
class EventInport;

struct OutputVoice;

// One held note (one per stacked copy of it).
struct InputVoice {
    static constexpr int NUM_RAMPS = 5; // transpose, amplitude, pan, timbre, pressure

    NoteEvent note;
    OutputVoice* outputVoice = nullptr;
    bool inUse = false;
    int stackIndex = -1;
    std::array<AutomationInterpolator, NUM_RAMPS> ramps;
};

struct OutputVoice {
    InputVoice* inputVoice = nullptr;
    int index = 0;
    int key = 60;
    int channel = 0;
    uint64_t startOrder = 0;
    float currentPitch = 60.0f;
    float targetPitch = 60.0f;
    float pitchStep = 0;
    float currentVelocity = 0;
    float targetVelocity = 0;
    float velocityStep = 0;
    float lastTranspose = 0;
    bool active = false;
};

class NoteVoiceExpanderProcessor : public PolyphonicExpanderProcessor {
public:
    static constexpr int NUM_INPUT_VOICES = 128;
    static constexpr int NUM_CHANNELS = 16;
    // Note event type of a choke (the types below it are those of NoteEvent::Type).
    static constexpr int32_t NOTE_CHOKE = 8;

    enum Outport : unsigned {
        GATE = 0,
        PITCH = 1,
        VELOCITY = 2,
        GAIN = 3,
        PAN = 4,
        TIMBRE = 5,
        PRESSURE = 6,
        PITCH_OFFSET = 7,
        NOTE_EVENTS = 8,
        STACK_INDEX = 9,
        STACK_SPREAD = 10,
        NUM_OUTPORTS = 11,
    };

    // The voice count is the environment's first value (at least 1).
    NoteVoiceExpanderProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);
    ~NoteVoiceExpanderProcessor() override;

    // Velocity 0..1 as the gate record's byte 1..127.
    static uint8_t velocityByte(float velocity);
    // The port types of the eleven outport roles: gate records, mono audio-rate signals, the voice's note
    // events and its stack index (13 serves as well as 24 there).
    static PortList outportTypes();
    // Note events in, the outport roles in those types: anything else plays nothing.
    static bool hasExpectedPorts(ProcessorSpecification const& spec);
    // Appends a gate record {time; on, key, velocity byte, stack index, channel} when the port holds
    // gate records.
    static void appendGate(EventOutport* port, time_fx1616 time, bool on, int key, int velocityByte, int stackIndex,
                           int channel);
    // The buffer holds the value on every frame (compressed form).
    static void writeConstant(AudioBuffer& buffer, float value);
    // The events of the chunk in groups of equal time: a group that holds a choke gives only its first
    // choke to onChoke; any other group gives each event, in order, to onEvent.
    template <typename OnChoke, typename OnEvent>
    static void forEachNoteGroup(EventBufferBase const* events, OnChoke onChoke, OnEvent onEvent);

    void setUserRequestedVoices(int voices) { mUserRequestedVoices = voices; }
    void setVoiceLimit(int limit) { mVoiceLimit = limit; }
    void setVoiceStacking(int stacking) { mVoiceStacking = stacking; }
    void setAlternateMonoVoices(bool alternate) { mAlternateMonoVoices = alternate; }
    void setRetriggerMode(bool onNoteOn, bool onRelease) {
        mRetriggerOnNoteOn = onNoteOn;
        mRetriggerOnRelease = onRelease;
    }
    void setVoicePriority(int priority) { mVoicePriority = priority; }
    void setUseLegatoGlide(bool legatoGlide) { mLegatoGlide = legatoGlide; }
    void setStealSameKey(bool steal) { mStealSameKey = steal; }
    void setStealFadeTime(int fadeTime) { mStealFadeTime = fadeTime; }
    void setNoGlide(bool noGlide) { mNoGlide = noGlide; }

    int getUserRequestedVoices() const { return mUserRequestedVoices; }
    int getVoiceLimit() const { return mVoiceLimit; }
    int getVoiceStacking() const { return mVoiceStacking; }
    bool getAlternateMonoVoices() const { return mAlternateMonoVoices; }
    bool getRetriggerOnNoteOn() const { return mRetriggerOnNoteOn; }
    bool getRetriggerOnRelease() const { return mRetriggerOnRelease; }
    int getVoicePriority() const { return mVoicePriority; }
    bool getStealSameKey() const { return mStealSameKey; }
    int getStealFadeTime() const { return mStealFadeTime; }
    bool getNoGlide() const { return mNoGlide; }
    float getChannelPressure() const { return mChannelPressure; }

    bool isMono() const { return mUserRequestedVoices == 1; }
    bool isTrueMono() const { return isMono() && !mAlternateMonoVoices; }
    bool shouldDrone() const { return isTrueMono(); }
    bool useLegatoGlide() const { return mLegatoGlide; }
    bool shouldRetrigger(bool fromRelease) const;
    bool shouldGlide(bool legato) const;

    // One block; glideRate is the fraction of a glide done per sample. Answers the voices that sounded.
    int process(Context const* context, float glideRate);

    void processNoteEvent(NoteEvent const& event);
    void processNoteOnEvent(NoteEvent const& event);
    void processNoteOffEvent(NoteEvent const& event);
    void processEffectiveNoteOnEvent(NoteEvent const& event);
    void processEffectiveNoteOffEvent(NoteEvent const& event);
    void processWrappedMidiEvent(NoteEvent const& event);
    void processHoldPedalEvent(time_fx1616 time, int channel, bool down);
    void releaseHoldPedalNotes(time_fx1616 time, int channel);
    void processNoteChoke(NoteEvent const& event);
    void processExpressionEvent(NoteEvent const& event);
    float processChannelPressure(int flag, int value);
    // Forwards the event to the note-event outport of every voice that holds a note.
    void sendToNoteEventPortOfAllVoices(NoteEvent const& event);

    OutputVoice const& outputVoice(int voice) const { return mOutputVoices.at(size_t(voice)); }
    // Held notes in start order.
    std::vector<InputVoice*> const& heldNotes() const { return mHeld; }

protected:
    virtual void voiceWasActivated(int) {}
    // Starts a fast stop of the voice at that time.
    virtual void stopVoice(time_fx1616 time, int voice) = 0;
    virtual bool isVoiceStopping(int voice) = 0;
    // The voice still produces sound.
    virtual bool isVoiceAwake(int voice) = 0;
    // Awake and not stopping.
    virtual bool isVoicePlaying(int voice) = 0;

    EventInport* noteInport();

private:
    InputVoice* startInputVoice(NoteEvent const& note, int stackIndex);
    void endInputVoice(InputVoice* inputVoice);
    OutputVoice* getOutputVoice(time_fx1616 time, InputVoice* inputVoice, bool& notePlaying, bool fromRelease);
    // Index of the voice with the smallest start order among those the predicate accepts; -1 when none.
    template <typename Predicate>
    int getOldestVoice(Predicate predicate) const;
    static InputVoice* compareInputVoices(InputVoice* a, InputVoice* b);
    InputVoice* getNextVoiceToPlay(int stackIndex);
    float getAndUpdateLastPitch(float pitch);

    OutputVoice* firstInactiveOrNext();
    // Clears the link between the voice and its note; at the note's end its expression values stay on the
    // voice's outports.
    void detach(OutputVoice& voice, bool noteEnds);
    void attach(OutputVoice& voice, InputVoice& inputVoice);
    // Pitch and velocity targets for a note the voice starts playing.
    void startGlide(OutputVoice& voice, InputVoice const& inputVoice, float glideStart, bool glide);
    void writeGate(OutputVoice const& voice, time_fx1616 time, bool on, int key, float velocity, int stackIndex,
                   int channel);
    void writeNoteEvent(OutputVoice const& voice, NoteEvent const& event);
    void writeStackIndex(int voice, int stackIndex);
    float stackSpread(int stackIndex) const;
    // Renders the glide of one value into the buffer (plus an optional per-sample offset).
    void renderGlide(AudioBuffer& out, float& current, float target, float step, float const* offset,
                     float constantOffset, unsigned frames);
    AudioBuffer& voiceBuffer(unsigned port, int voice);

    std::array<InputVoice, NUM_INPUT_VOICES> mInputVoices;
    std::vector<OutputVoice> mOutputVoices;
    std::vector<InputVoice*> mHeld;
    std::vector<int> mLastStackIndex;
    std::vector<float> mScratch;
    bool mUsablePorts = false;
    int mLastAssigned = -1;
    float mLastPitch = -1.0f;
    bool mNoGlide = false;
    float mChannelPressure = 0;
    uint64_t mNoteCounter = 0;
    std::array<bool, NUM_CHANNELS> mPedalDown{};
    std::array<std::bitset<128>, NUM_CHANNELS> mKeysDown;
    std::array<std::bitset<128>, NUM_CHANNELS> mKeysSustained;

    int mUserRequestedVoices = 1;
    int mVoiceLimit = 1;
    int mVoiceStacking = 1;
    bool mAlternateMonoVoices = false;
    bool mRetriggerOnNoteOn = true;
    bool mRetriggerOnRelease = true;
    int mVoicePriority = 1;
    bool mLegatoGlide = false;
    bool mStealSameKey = true;
    int mStealFadeTime = 10;
};

template <typename OnChoke, typename OnEvent>
void NoteVoiceExpanderProcessor::forEachNoteGroup(EventBufferBase const* events, OnChoke onChoke, OnEvent onEvent) {
    unsigned const count = events ? events->getCount() : 0;
    for (unsigned first = 0; first < count;) {
        time_fx1616 const time = events->getTimeAt(first);
        unsigned end = first;
        NoteEvent const* choke = nullptr;
        for (; end < count && events->getTimeAt(end) == time; ++end) {
            auto const* event = static_cast<NoteEvent const*>(events->getRecord(end));
            if (choke == nullptr && event->type == NOTE_CHOKE)
                choke = event;
        }
        if (choke != nullptr) {
            onChoke(*choke);
        } else {
            for (unsigned i = first; i < end; ++i)
                onEvent(*static_cast<NoteEvent const*>(events->getRecord(i)));
        }
        first = end;
    }
}

} // namespace engine
