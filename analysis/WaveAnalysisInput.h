// The analysis host's audio file: a WAVE or RF64 file read through the sample-file layer.
#pragma once

#include "analysis/AnalysisInput.h"
#include "base/core/String.h"

#include <memory>

namespace analysis {

// Opens the file and reads its header; throws IOException when it cannot.
std::unique_ptr<AnalysisInput> openWaveAnalysisInput(base::core::String const& path);

} // namespace analysis
