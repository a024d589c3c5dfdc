#include "src/main/model-cpp/recording/TrackRecorderNode.h"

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
    sendMessage(AUDIO_FILE_STARTS_MESSAGE, arguments);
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
    sendMessage(AUDIO_FILE_ENDS_MESSAGE, nullptr);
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

} // namespace mvr::core
