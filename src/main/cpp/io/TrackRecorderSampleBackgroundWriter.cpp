/*
 * Queues the steps of a recording and, as they are carried out, adds the simulated errors and the
 * end warp marker. A start notes how many latency frames are owed; after the stop,
 * queueLatencyTail or finishLatencyTailWithSilence pays them, and the call that brings the count
 * to zero queues the close at the kept beat. The overrides check for a simulated error before they
 * touch the file.
 */
#include "src/main/cpp/io/TrackRecorderSampleBackgroundWriter.h"

#include "src/main/cpp/io/WaveSampleFile.h"

#include <algorithm>

namespace mvr::core {

void TrackRecorderSampleBackgroundWriter::startRecordingAudioFile(int fileId, base::core::String const& baseName,
                                                                  int recordingNumber, unsigned int sampleRate,
                                                                  unsigned int channels, unsigned int latencyFrames) {
    mLatencyTail = int32_t(latencyFrames);
    mCloseBeat = -1.0;
    engine::SampleDescription description;
    description.length = 0;
    description.bitDepth = engine::SampleDescription::BIT_DEPTH_24;
    description.channels = channels;
    description.sampleRate = sampleRate;
    queueOpen(fileId, baseName, recordingNumber, description, latencyFrames);
    queueAddWarpMarker(0.0, 0.0);
}

void TrackRecorderSampleBackgroundWriter::queueClose(double closeBeat) {
    mCloseBeat = closeBeat;
    queueCloseAt(closeBeat);
    // Reset once the close is queued, so the beat does not carry over to the next file.
    mCloseBeat = -1.0;
}

unsigned int TrackRecorderSampleBackgroundWriter::queueLatencyTail(engine::AudioBuffer const& buffer,
                                                                   unsigned int firstFrame,
                                                                   unsigned int frameCount) {
    if (mLatencyTail <= 0)
        return 0;
    // With 300 frames owed and blocks of 128, the calls write 128, 128 and 44 frames; the third
    // returns 44 and queues the close.
    unsigned int const n = std::min(unsigned(mLatencyTail), frameCount);
    queueWriteData(buffer, firstFrame, n);
    mLatencyTail -= int32_t(n);
    if (mLatencyTail == 0)
        queueClose(mCloseBeat);
    return n;
}

void TrackRecorderSampleBackgroundWriter::finishLatencyTailWithSilence() {
    if (mLatencyTail <= 0)
        return;
    queueSilence(unsigned(mLatencyTail));
    // With nothing owed any more, a later queueLatencyTail call writes nothing and queues no
    // second close.
    mLatencyTail = 0;
    queueClose(mCloseBeat);
}

void TrackRecorderSampleBackgroundWriter::doOpen(engine::WaveSampleFile& file, engine::Filename& path) {
    if (getSimulatedError() == ERROR_ON_OPEN)
        throw base::core::IOException(base::core::String("Simulated error opening file for recording"));
    SampleBackgroundWriter::doOpen(file, path);
}

void TrackRecorderSampleBackgroundWriter::doWriteData(AudioPoolBlock* block0, AudioPoolBlock* block1, int frames) {
    if (getSimulatedError() == ERROR_ON_WRITE)
        throw base::core::IOException(base::core::String("Simulated error writing audio data"));
    SampleBackgroundWriter::doWriteData(block0, block1, frames);
}

void TrackRecorderSampleBackgroundWriter::doClose(engine::WaveSampleFile& file) {
    if (getSimulatedError() == ERROR_ON_CLOSE)
        throw base::core::IOException(base::core::String("Simulated error closing written audio file"));
    engine::SampleDescription const& d = file.getDescription();
    // The marker has to be added before close(), which writes the markers out. 96000 frames at
    // 48000 Hz put it at 2.0 seconds; a rate of zero gives no time, so no marker is added.
    if (d.sampleRate > 0)
        file.addWarpMarker(getClosingBeat(), double(d.length) / double(d.sampleRate));
    file.close();
}

} // namespace mvr::core
