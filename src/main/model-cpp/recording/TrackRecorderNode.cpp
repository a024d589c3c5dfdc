#include "src/main/model-cpp/recording/TrackRecorderNode.h"

#include "base/core/Assert.h"
#include "model-gen/mavro_core/RecordingMode.h"
#include "pindra/core/ObjectManager.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProvider.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProviderNode.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"

#include <algorithm>

namespace mvr::core {

namespace {

std::atomic<int> nextAudioFileId{1};

constexpr double BEAT_TIME_UNIT = 1.0 / 4294967296.0;

} // namespace

// ---- the writers' reports ----

void TrackRecorderNode::Writer::setReportTarget(TrackRecorder* recorder, pindra::core::ObjectManager* manager) {
    mRecorder = recorder;
    mObjectManager = manager;
}

void TrackRecorderNode::Writer::handleWriteError(engine::Filename path, base::core::IOException const& exception) {
    if (mObjectManager == nullptr || mRecorder == nullptr)
        return;
    base::core::SmartPtr<TrackRecorder> recorder(mRecorder);
    base::core::String const file = path.getPath();
    base::core::String const message = exception.getMessage();
    mObjectManager->asyncExec([recorder, file, message]() { recorder->onErrorWritingAudioFile(file, message); });
}

void TrackRecorderNode::Writer::finishedWritingAudioFileInBackground(int fileId, unsigned long lengthInFrames,
                                                                     base::core::String errorMessage) {
    if (mObjectManager == nullptr || mRecorder == nullptr)
        return;
    base::core::SmartPtr<TrackRecorder> recorder(mRecorder);
    int64_t const length = int64_t(lengthInFrames);
    mObjectManager->asyncExec([recorder, fileId, length, errorMessage]() {
        recorder->onFinishedWritingAudioFile(fileId, length, errorMessage);
    });
}

// ---- the node ----

TrackRecorderNode::TrackRecorderNode(TrackRecorder const* recorder, pindra::core::ObjectManager* manager)
    : ComponentNode(recorder) {
    mArrangementPlayingNotes.reserve(256);
    mLauncherPlayingNotes.reserve(256);
    for (engine::NoteEvent& slot : mRing)
        slot.type = 9; // none
    for (Writer& writer : mWriters)
        writer.setReportTarget(const_cast<TrackRecorder*>(recorder), manager);
}

TrackRecorderNode::~TrackRecorderNode() {
    // The writer thread may still hold tasks of these writers: every file is finished and the queue
    // run up to here before they go.
    for (Writer& writer : mWriters) {
        writer.finishLatencyTailWithSilence();
        if (writer.getAudioFileId() != -1)
            writer.queueClose(writer.getCloseBeat());
    }
    for (Writer& writer : mWriters)
        writer.ping();
}

void TrackRecorderNode::init() {
    ComponentNode::init();
    auto const* recorder = static_cast<TrackRecorder const*>(getModelObject());
    EngineRecordedFileNameProvider* provider = recorder->getRecordedFileNameProvider();
    if (provider != nullptr)
        mFileNameProvider = static_cast<EngineRecordedFileNameProviderNode*>(provider->createEngineObjectNode());
}

void TrackRecorderNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() < 1)
        return;
    if (message == TrackRecorder::SET_FILE_NAME_PROVIDER_MESSAGE) {
        mFileNameProvider = static_cast<EngineRecordedFileNameProviderNode*>(arguments->doGetNodePointer(0));
    } else if (message == TrackRecorder::SIMULATE_ERROR_MESSAGE) {
        for (Writer& writer : mWriters)
            writer.setSimulatedError(arguments->getInt(0));
    }
}

int TrackRecorderNode::getNextAudioFileId() {
    return nextAudioFileId.fetch_add(1, std::memory_order_relaxed);
}

TrackRecorderNode::Writer& TrackRecorderNode::getNewSampleWriter() {
    mCurrentWriter = mCurrentWriter == 0 ? 1 : 0;
    Writer& writer = mWriters[mCurrentWriter];
    // A third file within one latency period: the earlier file keeps its length and close beat.
    writer.finishLatencyTailWithSilence();
    return writer;
}

void TrackRecorderNode::sendAudioFileStarts(int fileId, int recordingNumber, unsigned int sampleRate,
                                            unsigned int channels) {
    auto* arguments = new engine::Arguments();
    arguments->addInt(fileId)
        ->addNodePointer(mFileNameProvider)
        ->addInt(recordingNumber)
        ->addInt(int(sampleRate))
        ->addInt(int(channels));
    postMessage(AUDIO_FILE_STARTS_MESSAGE, arguments);
}

void TrackRecorderNode::startRecordingAudioFile(int fileId, unsigned int sampleRate, unsigned int channels,
                                                unsigned int latencyFrames) {
    Writer& writer = getNewSampleWriter();
    int recordingNumber = 0;
    if (mFileNameProvider == nullptr) {
        engine::SampleDescription description;
        description.bitDepth = engine::SampleDescription::BIT_DEPTH_24;
        description.channels = channels;
        description.sampleRate = sampleRate;
        writer.queueFailedOpen(fileId, description, "No recorded-file-name provider for the recording");
    } else {
        recordingNumber = mFileNameProvider->getNextRecordingNumber();
        writer.startRecordingAudioFile(fileId, mFileNameProvider->getBaseName(), recordingNumber, sampleRate,
                                       channels, latencyFrames);
    }
    sendAudioFileStarts(fileId, recordingNumber, sampleRate, channels);
    mLauncherFlags |= WRITING_AUDIO_FILE_FLAG;
    mAudioFileElapsed = 0;
}

void TrackRecorderNode::stopRecordingAudioFile() {
    double const closeBeat = double(mAudioFileElapsed) * BEAT_TIME_UNIT;
    Writer& writer = getCurrentSampleWriter();
    if (writer.getLatencyTail() <= 0)
        writer.queueClose(closeBeat);
    else
        writer.setCloseBeat(closeBeat);
    postMessage(AUDIO_FILE_ENDS_MESSAGE, nullptr);
    mLauncherFlags &= uint8_t(~WRITING_AUDIO_FILE_FLAG);
}

void TrackRecorderNode::processAudioWriter(engine::AudioBuffer const* input, unsigned int from, unsigned int to,
                                           bool realTime) {
    if (to <= from)
        return;
    engine::AudioBuffer const* source = input != nullptr ? input : engine::NULLPORT_STEREO.getBuffer();
    bool const writing = isWritingAudioFile();
    if (writing && mCurrentWriter >= 0) {
        Writer& writer = mWriters[mCurrentWriter];
        writer.queueWriteData(*source, from, to - from);
        if (!realTime)
            writer.ping();
    }
    for (int index = 0; index < 2; ++index) {
        if (writing && index == mCurrentWriter)
            continue;
        Writer& writer = mWriters[index];
        if (writer.getLatencyTail() > 0) {
            writer.queueLatencyTail(*source, from, to - from);
            if (!realTime)
                writer.ping();
        }
    }
}

// ---- notes ----

bool TrackRecorderNode::addNoteEventToRing(engine::NoteEvent const& event) {
    int32_t const next = (mRingWrite + 1) & (NOTE_RING_SIZE - 1);
    if (next == mRingRead) {
        // Full: unread events stay as they are.
        ++mDroppedNoteEvents;
        return false;
    }
    mRing[mRingWrite] = event;
    mRingWrite = next;
    return true;
}

engine::NoteEvent const* TrackRecorderNode::peekNoteEvent() const {
    return mRingRead == mRingWrite ? nullptr : &mRing[mRingRead];
}

void TrackRecorderNode::popNoteEvent() {
    if (mRingRead != mRingWrite)
        mRingRead = (mRingRead + 1) & (NOTE_RING_SIZE - 1);
}

void TrackRecorderNode::ageNoteRing(int chunkLength, double sampleRate) {
    for (int32_t i = mRingRead; i != mRingWrite; i = (i + 1) & (NOTE_RING_SIZE - 1))
        mRing[i].time -= engine::time_fx1616(chunkLength) * 256;
    int32_t const oldest = chunkLength - int32_t(sampleRate) / 10;
    while (mRingRead != mRingWrite && (mRing[mRingRead].time >> 8) < oldest)
        mRingRead = (mRingRead + 1) & (NOTE_RING_SIZE - 1);
}

std::vector<TrackRecorderNode::PlayingNote>& TrackRecorderNode::getPlayingNotesList(RecordingMode const* mode) {
    if (mode == RecordingMode::ARRANGEMENT)
        return mArrangementPlayingNotes;
    if (mode == RecordingMode::LAUNCHER)
        return mLauncherPlayingNotes;
    QUENDA_ILLEGAL_STATE("Unknown recording mode");
}

int TrackRecorderNode::findPlayingNoteIndex(RecordingMode const* mode, engine::NoteEvent const& event) {
    std::vector<PlayingNote> const& notes = getPlayingNotesList(mode);
    int32_t const id = computeNoteId(event);
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].noteId == id)
            return int(i);
    return -1;
}

void TrackRecorderNode::processNoteEvent(RecordingMode* mode, engine::BeatTime position, engine::BeatTime u,
                                         engine::NoteEvent const& event) {
    std::vector<PlayingNote>& notes = getPlayingNotesList(mode);
    int32_t const id = computeNoteId(event);
    switch (event.type) {
    case engine::NoteEvent::NOTE_ON: {
        auto* arguments = new engine::Arguments();
        arguments->addPointer(mode)
            ->addBeatTime(position)
            ->addInt(id)
            ->addInt(event.channel & 15)
            ->addInt(event.key)
            ->addFloat(event.transition.value);
        postMessage(NOTE_STARTS_MESSAGE, arguments);
        // Within the reserved capacity in steady operation.
        notes.emplace_back(position, id, -u);
        break;
    }
    case engine::NoteEvent::NOTE_OFF: {
        int const index = findPlayingNoteIndex(mode, event);
        if (index < 0)
            break;
        auto* arguments = new engine::Arguments();
        arguments->addPointer(mode)->addBeatTime(u + notes[index].length)->addInt(id)->addFloat(event.transition.value);
        postMessage(NOTE_ENDS_MESSAGE, arguments);
        notes.erase(notes.begin() + index);
        break;
    }
    case engine::NoteEvent::TRANSPOSE:
    case engine::NoteEvent::AMPLITUDE:
    case engine::NoteEvent::PAN:
    case engine::NoteEvent::TIMBRE:
    case engine::NoteEvent::PRESSURE: {
        int const index = findPlayingNoteIndex(mode, event);
        if (index < 0)
            break;
        auto* arguments = new engine::Arguments();
        arguments->addPointer(mode)->addBeatTime(u + notes[index].length)->addInt(id)->addFloat(event.transition.value);
        postMessage(NOTE_EXPRESSION_MESSAGE_BASE + unsigned(event.type), arguments);
        break;
    }
    case engine::NoteEvent::WRAPPED_MIDI:
        if (mode == RecordingMode::LAUNCHER) {
            auto* arguments = new engine::Arguments();
            arguments->addBeatTime(position)->addInt(event.midi);
            postMessage(LAUNCHER_CLIP_MIDI_MESSAGE, arguments);
        }
        break;
    default:
        break;
    }
}

void TrackRecorderNode::updateRecordingNoteLength(RecordingMode* mode, int32_t noteId, engine::BeatTime length) {
    auto* arguments = new engine::Arguments();
    arguments->addPointer(mode)->addInt(noteId)->addBeatTime(length);
    postMessage(NOTE_LENGTH_MESSAGE, arguments);
}

void TrackRecorderNode::extendPlayingNotes(engine::BeatTime rangeLength) {
    for (RecordingMode* mode : {RecordingMode::ARRANGEMENT, RecordingMode::LAUNCHER})
        for (PlayingNote& note : getPlayingNotesList(mode)) {
            note.length += rangeLength;
            updateRecordingNoteLength(mode, note.noteId, note.length);
        }
}

void TrackRecorderNode::stopRecordingAllNotes(RecordingMode* mode) {
    std::vector<PlayingNote>& notes = getPlayingNotesList(mode);
    for (PlayingNote const& note : notes) {
        auto* arguments = new engine::Arguments();
        arguments->addPointer(mode)->addBeatTime(note.length)->addInt(note.noteId)->addFloat(HELD_NOTE_RELEASE_VELOCITY);
        postMessage(NOTE_ENDS_MESSAGE, arguments);
    }
    notes.clear();
}

} // namespace mvr::core
