// The analysis host's audio file: a WAVE or RF64 file read through the sample-file layer, which reads
// mono and stereo files in any of its sample formats as floats.
#pragma once

#include "analysis/AnalysisInput.h"
#include "base/core/String.h"
#include "src/main/cpp/io/Filename.h"
#include "src/main/cpp/io/WaveSampleFile.h"

#include <memory>

namespace analysis {

class WaveAnalysisInput : public AnalysisInput {
public:
    // Opens the file and reads its header; throws IOException when it cannot ("Could not read wav File
    // header." for a header the reader refuses).
    explicit WaveAnalysisInput(base::core::String const& path);

    uint32_t getSampleRate() const override;
    int32_t getChannelCount() const override;
    uint64_t getLength() const override;
    // Throws IOException when the frames cannot be read or converted.
    void readRange(uint64_t first, uint64_t last, engine::SampleData& into) override;
    void close() override;

private:
    base::core::String mPath;
    engine::Filename mName;
    engine::WaveSampleFile mFile;
};

std::unique_ptr<AnalysisInput> openWaveAnalysisInput(base::core::String const& path);

} // namespace analysis
