#include "analysis/WaveAnalysisInput.h"

#include "base/core/Exception.h"

namespace analysis {

std::unique_ptr<AnalysisInput> openWaveAnalysisInput(base::core::String const& path) {
    (void)path;
    throw base::core::IOException(base::core::String("Could not read wav File header."));
}

} // namespace analysis
