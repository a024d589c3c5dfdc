/*
 * Runs one Vamp plug-in over an audio file and writes one of its outputs as text lines.
 * parseConfigFile() fills the shared settings map, which processFile() then reads through
 * getSetting(), so parsing comes first. processFile() loads the plug-in at a rate reduced by a
 * whole factor, agrees on a channel count, sets parameters and initialises, then feeds blocks and
 * hands the returned features to writeFeatures(). Failures it checks for print a message and
 * return 1; a missing mandatory setting throws.
 */
#include "analysis/VampHost.h"

#include "analysis/WaveAnalysisInput.h"
#include "base/core/Exception.h"
#include "base/core/FileStreams.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <vamp-hostsdk/PluginInputDomainAdapter.h>
#include <vamp-hostsdk/PluginLoader.h>
#include <vamp-hostsdk/PluginWrapper.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace analysis {

using base::core::String;
using base::core::StringBuilder;
using Vamp::Plugin;
using Vamp::RealTime;
using Vamp::HostExt::PluginInputDomainAdapter;
using Vamp::HostExt::PluginLoader;
using Vamp::HostExt::PluginWrapper;

std::map<String, String> settings;

namespace {

void printLine(String const& text) {
    base::core::getOut()->writeLine(text);
}

void printLine(StringBuilder const& text) {
    base::core::getOut()->writeLine(text);
}

// The input-domain adapter's shift of the timestamps it hands the plug-in, zero without one.
RealTime timestampAdjustment(Plugin* plugin) {
    // A plug-in that is not a wrapper gives a null cast, and a wrapper chain without the adapter a
    // null result; both mean no shift.
    if (auto* wrapper = dynamic_cast<PluginWrapper*>(plugin)) {
        if (auto* adapter = wrapper->getWrapper<PluginInputDomainAdapter>())
            return adapter->getTimestampAdjustment();
    }
    return RealTime::zeroTime;
}

long adjustedFrame(RealTime const& time, RealTime const& adjustment, unsigned rate) {
    // The RealTime constructor carries surplus nanoseconds into seconds: 0.7 s plus 0.6 s becomes
    // 1.3 s, frame 57330 at 44100 Hz.
    return RealTime::realTime2Frame(RealTime(time.sec + adjustment.sec, time.nsec + adjustment.nsec), rate);
}

// Channel c of the read buffer (file channel c is channel c mod 2 of stream c div 2).
float const* fileChannel(engine::SampleData const& data, int c) {
    return data.data(unsigned(c % 2), unsigned(c / 2));
}

} // namespace

void printUsage() {
    for (char const* line : {"Quenda VAMP plug-in host", "------------------------", "", "  ****  ", " ****** ",
                             " **  ** ", "", "usage:", "quenda-vamphost <config-file> <audio-file> <output-file>"})
        printLine(String(line));
}

// Splits each line at its first '=', so a=b=c sets a to b=c. Only a trailing carriage return is
// trimmed: spaces around '=' become part of the key or value. Lines without '=' are skipped, and a
// repeated key keeps its last value. An IOException on opening gives false; one thrown while
// reading passes to the caller.
bool parseConfigFile(String const& path) {
    printLine(String("Reading configuration file..."));
    base::core::SmartPtr<base::core::FileInputStream> stream;
    try {
        stream = base::core::FileInputStream::create(path, nullptr);
    } catch (base::core::IOException const&) {
        return false;
    }
    std::string text;
    uint8_t chunk[4096];
    for (size_t n; (n = stream->readBytes(chunk, sizeof chunk)) > 0;)
        text.append(reinterpret_cast<char const*>(chunk), n);
    stream->close();

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t const equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string const key = line.substr(0, equals);
        std::string const value = line.substr(equals + 1);
        settings[String(key.c_str(), int(key.size()))] = String(value.c_str(), int(value.size()));
    }
    printLine(String("Done."));
    return true;
}

String getSetting(String const& key, bool mandatory) {
    auto const found = settings.find(key);
    if (found != settings.end())
        return found->second;
    if (mandatory)
        throw base::core::IOException(String(StringBuilder("Mandatory setting '") + key + "' missing."));
    return String("");
}

// Divides the rate by 40000 and drops the fraction, with 1 as the least: 44100 and 48000 give 1,
// 96000 gives 2 and 192000 gives 4, both of which end at 48000 Hz.
int decimationFactor(uint32_t sampleRate) {
    return std::max(1, int(float(sampleRate) * 2.5e-5f));
}

// The sign is written separately because half a second below zero has sec 0 and a negative nsec,
// so sec alone would lose it: the text is -0.500000000. Times from zero up start with a space
// instead.
std::string formatTime(RealTime const& time) {
    char text[64];
    bool const negative = time < RealTime::zeroTime;
    long long const sec = time.sec < 0 ? -(long long)time.sec : (long long)time.sec;
    long long const nsec = time.nsec < 0 ? -(long long)time.nsec : (long long)time.nsec;
    std::snprintf(text, sizeof text, "%c%lld.%09lld", negative ? '-' : ' ', sec, nsec);
    return text;
}

std::string formatValue(double value) {
    char text[256];
    std::snprintf(text, sizeof text, "%g", value);
    std::string result = text;
    if (std::strchr(text, '.') == nullptr)
        result += ".0";
    return result;
}

// Writes one line per feature of the chosen output: time, optional comma and duration, optional
// colon and space-separated values, then a space and the label. A value of 0.5 at 1.25 s reads
// 1.250000000:0.5 after the leading space. The frame dates only features that bring no timestamp.
void writeFeatures(base::core::OutputStream& out, long frame, unsigned rate, int outputIndex,
                   Plugin::FeatureSet const& features) {
    auto const found = features.find(outputIndex);
    if (found == features.end())
        return;
    for (Plugin::Feature const& feature : found->second) {
        // Bytes as they come: a label is the plug-in's text, written unchanged.
        std::string line = formatTime(feature.hasTimestamp ? feature.timestamp : RealTime::frame2RealTime(frame, rate));
        if (feature.hasDuration)
            line += "," + formatTime(feature.duration);
        if (!feature.values.empty()) {
            line += ":";
            for (size_t i = 0; i < feature.values.size(); ++i) {
                if (i > 0)
                    line += " ";
                line += formatValue(feature.values[i]);
            }
        }
        line += " ";
        line += feature.label;
        line += '\n';
        out.writeBytes(reinterpret_cast<uint8_t const*>(line.data()), line.size());
    }
}

int processFile(String const& configPath, String const& audioPath, String const& outputPath) {
    return processFile(configPath, audioPath, outputPath,
                       [](String const& path) { return openWaveAnalysisInput(path); });
}

int processFile(String const& configPath, String const& audioPath, String const& outputPath,
                AudioOpener const& openAudio) {
    PluginLoader* const loader = PluginLoader::getInstance();
    if (!parseConfigFile(configPath)) {
        printLine(String("Error parsing configuration file."));
        return 1;
    }
    printLine(String(""));
    String const library = getSetting(String("library"), true);
    printLine(StringBuilder("Library: ") + library);
    String const pluginId = getSetting(String("plugin"), true);
    printLine(StringBuilder("Plug-in: ") + pluginId);
    int32_t const blockSize = getSetting(String("block_size"), true).asInt32(10);
    printLine(StringBuilder("Block size: ") + blockSize);
    int32_t const stepSize = getSetting(String("step_size"), true).asInt32(10);
    printLine(StringBuilder("Step size: ") + stepSize);
    // A block of no frames would never advance through the file.
    if (blockSize <= 0) {
        printLine(StringBuilder("Invalid block size ") + blockSize + ": it must be at least 1.");
        return 1;
    }

    std::unique_ptr<AnalysisInput> input = openAudio(audioPath);
    Vamp::HostExt::PluginLoader::PluginKey const key =
        loader->composePluginKey(library.getStdString(), pluginId.getStdString());

    // From here on each early return closes the input first; a new one must do the same.
    uint32_t const sampleRate = input->getSampleRate();
    int32_t const fileChannels = input->getChannelCount();
    printLine(StringBuilder("Sample-rate: ") + double(sampleRate));
    printLine(StringBuilder("Channels (file): ") + fileChannels);
    int const d = decimationFactor(sampleRate);
    unsigned const rate = sampleRate / unsigned(d);
    // Counts whole reduced frames only, so the last read stays inside the file: 1000003 frames at
    // 192000 Hz give d = 4 and length 250000, and the highest frame read is 999999.
    uint64_t const length = input->getLength() / uint64_t(d);

    // The plug-in is told the reduced rate, since it sees one frame in d. ADAPT_ALL_SAFE lets a
    // frequency-domain plug-in take the time-domain blocks passed below.
    std::unique_ptr<Plugin> plugin(loader->loadPlugin(key, float(rate), PluginLoader::ADAPT_ALL_SAFE));
    if (!plugin) {
        printLine(StringBuilder("Failed to load plug-in ") + library + ":" + pluginId);
        input->close();
        return 1;
    }

    int64_t const minChannels = int64_t(plugin->getMinChannelCount());
    int64_t const maxChannels = int64_t(plugin->getMaxChannelCount());
    int32_t channels = fileChannels;
    // The file's own count is preferred, then a single channel. Six file channels and a mono
    // plug-in settle on 1; a mono file and a plug-in needing 2 fail below.
    if (channels < minChannels || channels > maxChannels)
        channels = 1;
    if (channels < minChannels || channels > maxChannels) {
        printLine(StringBuilder("Failed to negotiate a channel-count between input data (") + fileChannels +
                  " channels) and plug-in (min:" + (long long)minChannels + ", max:" + (long long)maxChannels + ")");
        input->close();
        return 1;
    }
    printLine(StringBuilder("Channels (plugin): ") + channels);
    printLine(String(""));
    printLine(String("Parameters:"));
    // Parameters are set before initialise(), which may build the plug-in's state from them.
    for (Plugin::ParameterDescriptor const& parameter : plugin->getParameterDescriptors()) {
        String const id(parameter.identifier.c_str());
        String const value = getSetting(id, false);
        if (!value.isEmpty()) {
            float const v = float(std::strtod(value.getStdString().c_str(), nullptr));
            plugin->setParameter(parameter.identifier, v);
            printLine(String(StringBuilder(id) + " : " + formatValue(v)));
        } else {
            printLine(StringBuilder(id) + " not set, using default.");
        }
    }

    Plugin::OutputList const outputs = plugin->getOutputDescriptors();
    String const outputSetting = getSetting(String("output"), true);
    int outputIndex = -1;
    // The position in this list is the key under which process() returns the output's features;
    // the first match wins, whatever its case.
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (String(outputs[i].identifier.c_str()).compareToIgnoreCase(outputSetting) == 0) {
            outputIndex = int(i);
            break;
        }
    }
    if (outputIndex < 0) {
        printLine(StringBuilder("Output '") + outputSetting + "' not found.");
        input->close();
        return 1;
    }
    printLine(StringBuilder("Output: ") + String(outputs[size_t(outputIndex)].name.c_str()) + " (" + outputSetting +
              ")");

    if (!plugin->initialise(size_t(channels), size_t(stepSize), size_t(blockSize))) {
        printLine(String("Failed to initialize plug-in."));
        input->close();
        return 1;
    }

    // Created only now, so none of the failures above touches the output file.
    base::core::SmartPtr<base::core::OutputStream> out =
        base::core::FileOutputStream::create(outputPath, false, nullptr, 1024);
    printLine(String(""));
    printLine(String("Processing..."));
    // Read after initialise(), from which the adapter learns the block size its shift depends on.
    RealTime const adjustment = timestampAdjustment(plugin.get());

    // Channel arrays of two per stream, as the sample-file layer fills them.
    unsigned const readChannels = unsigned(std::max(fileChannels, 1));
    // Holds one block at the file's rate, hence d times its length. Five channels need three
    // streams of two; mono needs one stream of one.
    base::core::SmartPtr<engine::SampleData> readBuffer(new engine::SampleData(
        uint64_t(blockSize) * uint64_t(d), std::min(readChannels, 2u), (readChannels + 1) / 2, false));
    std::vector<std::vector<float>> buffers(size_t(channels), std::vector<float>(size_t(blockSize) + 2, 0.0f));
    std::vector<float*> pointers;
    for (auto& buffer : buffers)
        pointers.push_back(buffer.data());

    for (uint64_t position = 0; position < length;) {
        uint64_t const n = std::min<uint64_t>(uint64_t(blockSize), length - position);
        // The last frame is inclusive, hence the - 1. With length 100000, blocks of 65536 and d =
        // 2, the second pass has n = 34464 and reads file frames 131072 to 199999.
        input->readRange(position * uint64_t(d), (position + n) * uint64_t(d) - 1, *readBuffer);
        if (channels == fileChannels) {
            for (int c = 0; c < channels; ++c) {
                float const* src = fileChannel(*readBuffer, c);
                for (uint64_t j = 0; j < n; ++j)
                    buffers[size_t(c)][j] = src[j * uint64_t(d)];
            }
        } else {
            // One plug-in channel from several file channels: their mean.
            float const scale = fileChannels > 0 ? 1.0f / float(fileChannels) : 0.0f;
            // Here channels is 1, the only count besides the file's own that the negotiation can
            // leave, so buffers[0] is the sole target.
            for (uint64_t j = 0; j < n; ++j) {
                float sum = 0.0f;
                for (int c = 0; c < fileChannels; ++c)
                    sum += fileChannel(*readBuffer, c)[j * uint64_t(d)];
                buffers[0][j] = sum * scale;
            }
        }
        // Without this a short last block would keep the tail of the block before it.
        if (n < uint64_t(blockSize)) {
            for (auto& buffer : buffers)
                std::fill(buffer.begin() + long(n), buffer.begin() + blockSize, 0.0f);
        }
        // position counts reduced frames, so it is converted with rate, not sampleRate. The
        // plug-in gets the unshifted time; the adjustment only serves features without a
        // timestamp.
        RealTime const time = RealTime::frame2RealTime(long(position), rate);
        Plugin::FeatureSet const features = plugin->process(pointers.data(), time);
        writeFeatures(*out, adjustedFrame(time, adjustment, rate), rate, outputIndex, features);
        position += n;
    }

    printLine(String("Done."));
    // Features still held back are collected even when the input had no frames; those without a
    // timestamp are dated at its end.
    long const endFrame = adjustedFrame(RealTime::frame2RealTime(long(length), rate), adjustment, rate);
    writeFeatures(*out, endFrame, rate, outputIndex, plugin->getRemainingFeatures());

    input->close();
    out->close();
    return 0;
}

} // namespace analysis
