// The node side of note routing: the selectable note source (a note outport another node produces, with
// its MIDI channel), the note destination bus that merges the notes of its sources, the device MIDI
// destination that keeps one source per MIDI channel, and the direct MIDI destination that sends its
// sources' notes to a MIDI output port.
//
// Notes are tracked per source: when a source leaves a destination, the notes it left sounding are
// ended with note-offs (time 0, velocity 0.5) at the start of the next chunk, unless another source of
// the bus still holds them.
//
// Threads: constructed and initialised on the "Object Manager" thread; messages and processing on the
// audio thread. Nothing here allocates after construction but event-buffer growth by doubling.
#pragma once

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/routing/MidiPortUse.h"
#include "src/main/model-cpp/routing/NoteStreams.h"
#include "src/main/model-cpp/routing/NoteToMidiHardwareConverter.h"

#include "base/core/String.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace mvr::core {

class EngineDeviceMidiNoteDestinationNode;

class alignas(64) SelectableNoteSourceNode : public NoteSourceNode {
public:
    // Model to node: 0 the MIDI channel (int32), 1 the recording delay (int32).
    enum Message : unsigned int { SET_MIDI_CHANNEL = 0, SET_RECORDING_DELAY = 1 };

    SelectableNoteSourceNode(EngineObject const* object, int8_t midiChannel, int recordingDelay)
        : NoteSourceNode(object), mMidiChannel(midiChannel), mRecordingDelay(recordingDelay) {}

    void onMessage(unsigned int message, engine::Arguments const* arguments) override;
    engine::Outport* getOutport(unsigned int index) override;
    bool isLiveInput() const override { return false; }
    int getNoteRecordingLatency(int, int) const override { return mRecordingDelay; }

    // The channel change of a message: the device destination this source feeds learns both channels.
    // A channel outside 0 to 15 is ignored.
    void changeMidiChannel(int channel);
    // Sets the channel without telling a destination (a MIDI-out routing component's channel inport).
    void setMidiChannel(int8_t channel) { mMidiChannel = channel; }
    int8_t getMidiChannel() const { return mMidiChannel; }
    int getRecordingDelay() const { return mRecordingDelay; }
    void setRoutedDestination(EngineDeviceMidiNoteDestinationNode* destination) { mRoutedDestination = destination; }
    EngineDeviceMidiNoteDestinationNode* getRoutedDestination() const { return mRoutedDestination; }

private:
    int8_t mMidiChannel;
    int mRecordingDelay;
    EngineDeviceMidiNoteDestinationNode* mRoutedDestination = nullptr;
};

// The notes each source of a bus left sounding, by source node; a removed source's notes wait here for
// the next chunk. Sources past the room are not tracked (their notes are covered by the bus-wide rule).
class SourceNoteTracker {
public:
    static constexpr size_t ROOM = DestinationIoBusNode::RESERVED_SOURCES;

    // The set of source's notes, or null when it has no slot (one is taken when free).
    SoundingNotes* notesOf(EngineObjectNode const* source);
    // Marks the source's notes for release; false when the source was not tracked.
    bool markRemoved(EngineObjectNode const* source);
    bool hasRemoved() const { return mRemovedCount > 0; }
    // The notes of every removed source, joined, and frees their slots.
    void takeRemoved(SoundingNotes& released);
    // The notes the tracked sources still hold.
    void collectHeld(SoundingNotes& held) const;

private:
    struct Slot {
        EngineObjectNode const* source = nullptr;
        bool removed = false;
        SoundingNotes notes;
    };
    std::array<Slot, ROOM> mSlots;
    size_t mRemovedCount = 0;
};

class alignas(64) NoteDestinationNode : public DestinationIoBusNode {
public:
    static constexpr unsigned int INITIAL_EVENT_ROOM = 32;
    // Merged chunks up to this many events are sorted by merging; longer ones by insertion.
    static constexpr size_t SORT_ROOM = 1024;

    explicit NoteDestinationNode(EngineObject const* object);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    engine::Outport* getOutport(unsigned int index) override;
    void onRemoveSource(int index) override;

    // Audio thread: merges the sources' notes of this chunk into the bus outport.
    void processf(engine::Context const* context);
    engine::EventOutport* getBusOutport() { return &mOutput; }
    // The note outport of source index, or null.
    engine::EventOutport* getEventBufferToMerge(int index) const;
    NoteSourceNode* getNoteSourceAt(size_t index) const;
    SoundingNotes const& getSoundingNotes() const { return mSounding; }

private:
    engine::EventOutport mOutput;
    SoundingNotes mSounding;
    SourceNoteTracker mTracker;
    bool mUntrackedSourceRemoved = false;
    std::vector<engine::NoteEvent> mSortScratch;
};

class alignas(64) TrackNoteDestinationNode : public NoteDestinationNode {
public:
    using NoteDestinationNode::NoteDestinationNode;
};

// The notes routed to a device's MIDI input, one source per MIDI channel. The device's note-to-MIDI
// conversion reads it once per chunk: for each channel whose routing changed it ends the notes the
// plug-in holds on that channel, takes the channel's events and resets the marks.
class alignas(64) EngineDeviceMidiNoteDestinationNode : public NoteDestinationNode {
public:
    using NoteDestinationNode::NoteDestinationNode;

    void onAddSource(int index) override;
    void onRemoveSource(int index) override;
    void onSourceChannelChanged(int oldChannel, int newChannel);
    bool hasRoutingForChannelChanged(int channel) const {
        return channel >= 0 && channel < 16 && (mChannelChanges & (1u << channel)) != 0;
    }
    void resetChannelChangeMask() { mChannelChanges = 0; }
    uint16_t getChannelChangeMask() const { return mChannelChanges; }
    // The note outport of the first source (in list order) on channel; null when none is.
    engine::EventOutport* getEventsForChannel(int channel) const;

private:
    void markChannelOf(int index);
    uint16_t mChannelChanges = 0;
};

// A MIDI output port as a destination bus: every chunk, after the graph, each source's notes go out as
// timed MIDI on the source's channel (or the events' own). The node holds one use of the port from
// construction until close() or destruction; both end every key still sounding first.
class alignas(64) DirectMidiNoteDestinationNode : public NoteDestinationNode {
public:
    DirectMidiNoteDestinationNode(EngineObject const* object, base::core::String const& deviceName,
                                  int32_t deviceIndex);
    ~DirectMidiNoteDestinationNode() override;

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void onRemoveSource(int index) override;

    void open() { mPort.open(); }
    void close();
    bool isOpen() const { return mPort.isOpen(); }
    int32_t getDeviceIndex() const { return mPort.getIndex(); }
    NoteToMidiHardwareConverter& getConverter() { return *mConverter; }

    // Audio thread.
    void processf(engine::Context const* context);

private:
    MidiPortUse mPort;
    std::unique_ptr<NoteToMidiHardwareConverter> mConverter;
    SourceNoteTracker mTracker;
    NoteEventBuffer mReleases;
};

} // namespace mvr::core
