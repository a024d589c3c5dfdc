/*
 * Serves the host's AnalysisInput calls from one sample file that the constructor opens for
 * reading: rate, channel count and length come from its description, frames from its range reader,
 * whose refusal becomes an IOException.
 */
#include "analysis/WaveAnalysisInput.h"

#include "base/core/Exception.h"
#include "base/core/StringBuilder.h"

namespace analysis {

WaveAnalysisInput::WaveAnalysisInput(base::core::String const& path) : mPath(path), mName(path) {
    // open takes the address of mName, a member declared before mFile and therefore destroyed
    // after it.
    mFile.open(&mName, 0, engine::SampleFile::READ);
}

uint32_t WaveAnalysisInput::getSampleRate() const {
    return mFile.getDescription().sampleRate;
}

int32_t WaveAnalysisInput::getChannelCount() const {
    return int32_t(mFile.getDescription().channels);
}

uint64_t WaveAnalysisInput::getLength() const {
    return mFile.getDescription().length;
}

// Both ends are inclusive, hence the + 1 below: frames 0 to 4095 become SampleRange(0, 4096).
void WaveAnalysisInput::readRange(uint64_t first, uint64_t last, engine::SampleData& into) {
    // A range the reader refuses would leave stale samples in the buffer: never analyse those.
    if (!mFile.readRange(engine::SampleRange(int64_t(first), int64_t(last) + 1), &into)) {
        throw base::core::IOException(base::core::String(base::core::StringBuilder("Could not read frames ") +
                                                         (unsigned long long)first + " to " + (unsigned long long)last +
                                                         " of " + mPath));
    }
}

void WaveAnalysisInput::close() {
    mFile.close();
}

std::unique_ptr<AnalysisInput> openWaveAnalysisInput(base::core::String const& path) {
    return std::make_unique<WaveAnalysisInput>(path);
}

} // namespace analysis
