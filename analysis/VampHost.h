// The analysis host: runs one Vamp plug-in over one audio file as a key=value configuration file says,
// and writes the features of one plug-in output as lines of text.
//
// One run per process, on the main thread: parseConfigFile fills the settings table, processFile opens
// the audio, loads the plug-in through the Vamp host SDK (with its input-domain and channel-count
// adapters), sets its parameters, initialises it once and feeds it back-to-back blocks of decimated
// input (every d-th frame, d = max(1, trunc(rate x 2.5e-5))), writing the chosen output's features
// block by block and then the remaining ones. Progress and the failures it reports go to standard
// output; the output file exists only once the plug-in has accepted its initialisation.
#pragma once

#include "analysis/AnalysisInput.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"

#include <vamp-hostsdk/Plugin.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace analysis {

// Key to value, compared case-sensitively; a later line with the same key replaces the earlier value.
extern std::map<base::core::String, base::core::String> settings;

// Opens the audio file of the given path (tests hand in their own sources).
using AudioOpener = std::function<std::unique_ptr<AnalysisInput>(base::core::String const& path)>;

// The nine-line usage banner on standard output.
void printUsage();
// Reads "key=value" lines into `settings`; false when the file cannot be opened.
bool parseConfigFile(base::core::String const& path);
// The value of a key; a missing mandatory key throws IOException "Mandatory setting '<key>' missing.",
// a missing optional one gives the empty string.
base::core::String getSetting(base::core::String const& key, bool mandatory);
// The whole run; returns the exit status.
int processFile(base::core::String const& configPath, base::core::String const& audioPath,
                base::core::String const& outputPath);
int processFile(base::core::String const& configPath, base::core::String const& audioPath,
                base::core::String const& outputPath, AudioOpener const& openAudio);
// One line per feature of output `outputIndex`; a feature without a time of its own is at `frame`.
void writeFeatures(base::core::OutputStream& out, long frame, unsigned rate, int outputIndex,
                   Vamp::Plugin::FeatureSet const& features);

// The decimation factor for a file's sample rate.
int decimationFactor(uint32_t sampleRate);
// " 1.500000000" / "-0.005000000": a blank or "-", the whole seconds, ".", nine digits of nanoseconds.
std::string formatTime(Vamp::RealTime const& time);
// "%g", with ".0" appended when that holds no ".": 2 -> "2.0", 0.25 -> "0.25".
std::string formatValue(double value);

} // namespace analysis
