// A Vamp plug-in library for the host's tests: its plug-ins report what the host hands them.
//   "mono" (1 channel), "any" (1 to 8 channels), "stereo-only" (exactly 2), "refuses" (initialise
//   returns false). Output "samples": per process() call one feature without a timestamp whose values
//   are the block's samples, channel after channel, labelled with the channel count; output "times":
//   one feature with the process() timestamp per call. getRemainingFeatures() adds one "samples"
//   feature labelled "end" without values.
#include <vamp-sdk/Plugin.h>
#include <vamp-sdk/PluginAdapter.h>

#include <string>

namespace {

// Echoes the host's input back as features, so that a test can read from the output file which
// samples, channel count and times arrived. One class does the work; ProbeKind fixes its
// identifier, channel limits and acceptance at compile time, and an adapter per kind offers it to
// hosts through vampGetPluginDescriptor(). initialise() must come before process(), which relies
// on the channel count and block size stored there.
class Probe : public Vamp::Plugin {
public:
    Probe(float rate, std::string id, size_t minChannels, size_t maxChannels, bool accepts)
        : Vamp::Plugin(rate), mId(std::move(id)), mMin(minChannels), mMax(maxChannels), mAccepts(accepts) {}

    std::string getIdentifier() const override { return mId; }
    std::string getName() const override { return mId; }
    std::string getDescription() const override { return "test probe"; }
    std::string getMaker() const override { return "tests"; }
    std::string getCopyright() const override { return "none"; }
    int getPluginVersion() const override { return 1; }
    // Asks for plain samples; a frequency-domain plug-in would be given spectra instead.
    InputDomain getInputDomain() const override { return TimeDomain; }
    size_t getMinChannelCount() const override { return mMin; }
    size_t getMaxChannelCount() const override { return mMax; }

    ParameterList getParameterDescriptors() const override {
        ParameterDescriptor gain;
        gain.identifier = "gain";
        gain.name = "Gain";
        gain.minValue = 0;
        gain.maxValue = 10;
        gain.defaultValue = 1;
        return {gain};
    }
    float getParameter(std::string) const override { return mGain; }
    // The name is ignored because "gain" is the only parameter declared.
    void setParameter(std::string, float value) override { mGain = value; }

    // The sizes are stored even when the answer is false. The step size is not needed, since
    // process() handles one block at a time.
    bool initialise(size_t channels, size_t, size_t blockSize) override {
        mChannels = channels;
        mBlockSize = blockSize;
        return mAccepts;
    }
    // Nothing is carried from one block to the next, so there is nothing to reset; the gain is
    // kept.
    void reset() override {}

    OutputList getOutputDescriptors() const override {
        OutputDescriptor samples;
        samples.identifier = "samples";
        samples.name = "Samples";
        samples.hasFixedBinCount = false;
        samples.sampleType = OutputDescriptor::VariableSampleRate;
        samples.sampleRate = getRate();
        OutputDescriptor times = samples;
        times.identifier = "times";
        times.name = "Times";
        // The position in this list is the key in a FeatureSet: "samples" is 0 and "times" is 1,
        // as process() and getRemainingFeatures() use them.
        return {samples, times};
    }

    FeatureSet process(float const* const* input, Vamp::RealTime timestamp) override {
        FeatureSet features;
        Feature samples;
        samples.hasTimestamp = false;
        for (size_t c = 0; c < mChannels; ++c) {
            // Reads the full block for each channel, padding included: 2 channels of 6 samples
            // give 12 values.
            for (size_t i = 0; i < mBlockSize; ++i)
                samples.values.push_back(input[c][i] * mGain);
        }
        samples.label = std::to_string(mChannels);
        features[0].push_back(samples);
        Feature time;
        time.hasTimestamp = true;
        time.timestamp = timestamp;
        features[1].push_back(time);
        return features;
    }
    FeatureSet getRemainingFeatures() override {
        FeatureSet features;
        Feature end;
        end.hasTimestamp = false;
        end.label = "end";
        features[0].push_back(end);
        return features;
    }

private:
    float getRate() const { return m_inputSampleRate; }

    std::string mId;
    size_t mMin;
    size_t mMax;
    bool mAccepts;
    size_t mChannels = 0;
    size_t mBlockSize = 0;
    float mGain = 1.0f;
};

// PluginAdapter creates its plug-in from the sample rate alone, so whatever else tells the probes
// apart has to be part of the type.
template <int Kind>
class ProbeKind : public Probe {
public:
    explicit ProbeKind(float rate)
        : Probe(rate,
                Kind == 0   ? "mono"
                : Kind == 1 ? "any"
                : Kind == 2 ? "stereo-only"
                            : "refuses",
                Kind == 1   ? 1
                : Kind == 2 ? 2
                            : 1,
                Kind == 1   ? 8
                : Kind == 2 ? 2
                            : 1,
                Kind != 3) {}
};

// The adapters own the descriptors they return, so they are globals that last as long as the
// library is loaded.
Vamp::PluginAdapter<ProbeKind<0>> monoAdapter;
Vamp::PluginAdapter<ProbeKind<1>> anyAdapter;
Vamp::PluginAdapter<ProbeKind<2>> stereoAdapter;
Vamp::PluginAdapter<ProbeKind<3>> refusingAdapter;

} // namespace

// Hosts look this function up by its C name and count the index up from 0 until they get a null
// pointer. A new probe needs the next free index, since a gap would hide those after it.
extern "C" VampPluginDescriptor const* vampGetPluginDescriptor(unsigned int version, unsigned int index) {
    if (version < 1)
        return nullptr;
    switch (index) {
    case 0:
        return monoAdapter.getDescriptor();
    case 1:
        return anyAdapter.getDescriptor();
    case 2:
        return stereoAdapter.getDescriptor();
    case 3:
        return refusingAdapter.getDescriptor();
    default:
        return nullptr;
    }
}
