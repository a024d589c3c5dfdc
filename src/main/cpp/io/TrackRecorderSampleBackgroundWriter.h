#pragma once

#include "src/main/cpp/io/SampleBackgroundWriter.h"

#include <atomic>
#include <cstdint>

namespace mvr::core {

// The writer a track recorder records audio through (it owns two): 24-bit files named after a base name
// and number, the input latency skipped at the start and written as a tail after the stop, an end warp
// marker at the close beat, and errors simulated on request.
class TrackRecorderSampleBackgroundWriter : public SampleBackgroundWriter {
public:
    enum SimulatedError : int32_t { NO_ERROR = 0, ERROR_ON_OPEN = 1, ERROR_ON_WRITE = 2, ERROR_ON_CLOSE = 3 };

    // ---- audio thread ----

    void startRecordingAudioFile(int fileId, base::core::String const& baseName, int recordingNumber,
                                 unsigned int sampleRate, unsigned int channels, unsigned int latencyFrames);
    using SampleBackgroundWriter::queueClose;
    // Closes with the end warp marker at closeBeat.
    void queueClose(double closeBeat);
    // Writes up to frameCount frames of the owed latency tail from buffer; when the tail is complete the
    // file closes at the close beat kept at its stop. Returns the frames written.
    unsigned int queueLatencyTail(engine::AudioBuffer const& buffer, unsigned int firstFrame, unsigned int frameCount);

    // The rest of the owed tail as silence, then the close at the kept close beat (for a writer that must
    // take a new file before its tail arrived).
    void finishLatencyTailWithSilence();

    int32_t getLatencyTail() const { return mLatencyTail; }
    // The beat kept for the close while the tail is still owed (-1.0 when unset).
    double getCloseBeat() const { return mCloseBeat; }
    void setCloseBeat(double beat) { mCloseBeat = beat; }

    // Any thread; read by the writer thread at its next step.
    void setSimulatedError(int32_t code) { mSimulatedError.store(code, std::memory_order_relaxed); }
    int32_t getSimulatedError() const { return mSimulatedError.load(std::memory_order_relaxed); }

protected:
    void doOpen(engine::WaveSampleFile& file, engine::Filename& path) override;
    void doWriteData(AudioPoolBlock* block0, AudioPoolBlock* block1, int frames) override;
    void doClose(engine::WaveSampleFile& file) override;

private:
    double mCloseBeat = -1.0;
    std::atomic<int32_t> mSimulatedError{NO_ERROR};
    int32_t mLatencyTail = 0;
};

} // namespace mvr::core
