// A VST 3 module for the plug-in host program's tests, built into the bundle GainTest.vst3 on the host's
// own interface declarations: its factory lists two audio module classes, "Test Half" and "Test Double",
// each a component that is its own edit controller (no editor, no programs) with one stereo input and one
// stereo output bus whose samples it multiplies by its gain (0.5 and 2). Its state is the gain.
#include "src/main/cpp/vst3/Vst3ComponentInterfaces.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"

#include <atomic>
#include <cstring>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// One row per class the factory offers; createInstance hands the row's gain to the new Gain
// object.
struct GainClass {
    FUID id;
    char const* name;
    float gain;
};

GainClass const CLASSES[] = {
    {FUID(0x7E570001, 0x0A0B0C0D, 0x01020304, 0x05060708), "Test Half", 0.5f},
    {FUID(0x7E570002, 0x0A0B0C0D, 0x01020304, 0x05060708), "Test Double", 2.0f},
};
// Must equal the number of rows in CLASSES: it bounds the index in getClassInfo and getClassInfo2,
// while createInstance walks the table itself.
constexpr int32 CLASS_COUNT = 2;

void copy(char* field, size_t size, char const* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// Widens each char to one char16, which is right for plain ASCII text only. The test i + 1 < count
// keeps the last unit zero: a field of 128 takes at most 127 characters. A count of 0 copies
// nothing.
void copy16(char16* field, size_t count, char const* text) {
    std::memset(field, 0, count * sizeof(char16));
    for (size_t i = 0; i + 1 < count && text[i] != 0; ++i)
        field[i] = static_cast<char16>(text[i]);
}

// Component, processor and controller are one object with one reference count, so a reference
// taken through one interface keeps the other two alive. The gain is set by the constructor,
// replaced by setState and read by process.
class Gain : public IComponent, public IAudioProcessor, public IEditController {
public:
    explicit Gain(float gain) : mGain(gain) {}
    virtual ~Gain() = default;

    // Each interface is a separate base with its own address inside the object, so the cast must
    // be to the very type asked for; storing plain this in the void pointer would give the wrong
    // function table for the second and third base. FUnknown is answered through IComponent every
    // time, so the object has a single identity pointer.
    tresult queryInterface(TUID const iid, void** object) override {
        if (FUnknown_iid.equals(iid) || IPluginBase_iid.equals(iid) || IComponent_iid.equals(iid))
            *object = static_cast<IComponent*>(this);
        else if (IAudioProcessor_iid.equals(iid))
            *object = static_cast<IAudioProcessor*>(this);
        else if (IEditController_iid.equals(iid))
            *object = static_cast<IEditController*>(this);
        else {
            *object = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32 addRef() override { return ++mReferences; }
    uint32 release() override {
        // The new count is kept in a local because no member may be read once the object has
        // deleted itself.
        uint32 const left = --mReferences;
        if (left == 0)
            delete this;
        return left;
    }

    // IPluginBase (component and controller alike)
    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }

    // IComponent
    tresult getControllerClassId(TUID) override { return kResultFalse; }
    tresult setIoMode(IoMode) override { return kResultOk; }
    // One audio bus in each direction and no buses of other media types, which agrees with the
    // index check in getBusInfo.
    int32 getBusCount(MediaType type, BusDirection) override { return type == kAudio ? 1 : 0; }
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override {
        if (type != kAudio || index != 0)
            return kInvalidArgument;
        bus.mediaType = kAudio;
        bus.direction = dir;
        bus.channelCount = 2;
        copy16(bus.name, 128, dir == kInput ? "In" : "Out");
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult setActive(TBool) override { return kResultOk; }
    // Component and controller state: the gain.
    tresult setState(IBStream* state) override {
        float gain = 0;
        int32 read = 0;
        // Reads into a local first, so a null stream, a failed read or a short one (say 2 of the 4
        // bytes) leaves the current gain as it was.
        if (state == nullptr || state->read(&gain, sizeof gain, &read) != kResultOk || read != sizeof gain)
            return kResultFalse;
        mGain = gain;
        return kResultOk;
    }
    // Writes the raw bytes of the float, in the machine's byte order, which is the form setState
    // reads back.
    tresult getState(IBStream* state) override {
        float gain = mGain;
        int32 written = 0;
        return state != nullptr && state->write(&gain, sizeof gain, &written) == kResultOk ? kResultOk : kResultFalse;
    }

    // IAudioProcessor
    tresult setBusArrangements(SpeakerArrangement*, int32 numIns, SpeakerArrangement*, int32 numOuts) override {
        // Only the number of buses decides; process takes the channel count from the buffers it is
        // given.
        return numIns == 1 && numOuts == 1 ? kResultOk : kResultFalse;
    }
    tresult getBusArrangement(BusDirection, int32 index, SpeakerArrangement& arr) override {
        if (index != 0)
            return kInvalidArgument;
        arr = SpeakerArr::kStereo;
        return kResultOk;
    }
    // Only 32-bit samples are accepted, because process reads and writes channelBuffers32 without
    // looking at the sample size.
    tresult canProcessSampleSize(int32 size) override { return size == kSample32 ? kResultOk : kResultFalse; }
    uint32 getLatencySamples() override { return 0; }
    tresult setupProcessing(ProcessSetup&) override { return kResultOk; }
    tresult setProcessing(TBool) override { return kResultOk; }
    // Scales the first input bus into the first output bus. Without an output there is nothing to
    // write and the call still succeeds. Each sample is read before the same index is written, so
    // input and output may share a buffer. With a gain of 0.5, a sample of 0.8 becomes 0.4.
    tresult process(ProcessData& data) override {
        if (data.numOutputs < 1 || data.outputs == nullptr)
            return kResultOk;
        AudioBusBuffers& out = data.outputs[0];
        AudioBusBuffers const* in = data.numInputs > 0 && data.inputs != nullptr ? &data.inputs[0] : nullptr;
        for (int32 c = 0; c < out.numChannels; ++c) {
            float* target = out.channelBuffers32[c];
            // An output channel with no matching input is filled with zeros: with a mono input and
            // a stereo output, channel 0 is scaled and channel 1 is silent.
            float const* source = in != nullptr && c < in->numChannels ? in->channelBuffers32[c] : nullptr;
            for (int32 i = 0; i < data.numSamples; ++i)
                target[i] = source != nullptr ? source[i] * mGain : 0.0f;
        }
        // No channel is flagged as silent. That holds even when zeros were written, since the
        // flags are a hint and the buffers are filled in any case.
        out.silenceFlags = 0;
        return kResultOk;
    }
    uint32 getTailSamples() override { return 0; }

    // IEditController
    tresult setComponentState(IBStream* state) override { return setState(state); }
    // With no parameters there is no valid id, so the parameter calls below either refuse, return
    // 0 or pass the value through unchanged.
    int32 getParameterCount() override { return 0; }
    tresult getParameterInfo(int32, ParameterInfo&) override { return kInvalidArgument; }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override { return kInvalidArgument; }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override { return kInvalidArgument; }
    ParamValue normalizedParamToPlain(ParamID, ParamValue value) override { return value; }
    ParamValue plainParamToNormalized(ParamID, ParamValue value) override { return value; }
    ParamValue getParamNormalized(ParamID) override { return 0; }
    tresult setParamNormalized(ParamID, ParamValue) override { return kInvalidArgument; }
    tresult setComponentHandler(IComponentHandler*) override { return kResultOk; }
    IPlugView* createView(FIDString) override { return nullptr; }

private:
    // Starts at 1, the reference held by whoever called new; createInstance gives it up once
    // queryInterface has taken the host's.
    std::atomic<uint32> mReferences{1};
    float mGain;
};

// One static object serves every caller, so release only lowers the count and never deletes. The
// Gain objects it creates keep their own counts and do not refer back to it.
class Factory : public IPluginFactory2 {
public:
    tresult queryInterface(TUID const iid, void** object) override {
        if (FUnknown_iid.equals(iid) || IPluginFactory_iid.equals(iid) || IPluginFactory2_iid.equals(iid)) {
            addRef();
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }
    tresult getFactoryInfo(PFactoryInfo* info) override {
        copy(info->vendor, sizeof info->vendor, "Test Vendor");
        copy(info->url, sizeof info->url, "https://example.invalid");
        copy(info->email, sizeof info->email, "test@example.invalid");
        info->flags = 0;
        return kResultOk;
    }
    int32 countClasses() override { return CLASS_COUNT; }
    tresult getClassInfo(int32 index, PClassInfo* info) override {
        if (index < 0 || index >= CLASS_COUNT)
            return kInvalidArgument;
        std::memcpy(info->cid, CLASSES[index].id.data(), 16);
        info->cardinality = 0x7FFFFFFF;
        copy(info->category, sizeof info->category, "Audio Module Class");
        copy(info->name, sizeof info->name, CLASSES[index].name);
        return kResultOk;
    }
    // Finds the row by class id, builds the object and lets queryInterface pick the interface
    // pointer. The count goes 1 on creation, 2 after a successful query and 1 after release, which
    // leaves the host as sole owner. If the interface is unknown, the count stays at 1, release
    // deletes the object, and the caller gets a null pointer with the error.
    tresult createInstance(FIDString cid, FIDString iid, void** object) override {
        *object = nullptr;
        for (GainClass const& c : CLASSES) {
            // Although its type is a string, cid is compared as the raw bytes of an id, not as
            // text; iid is likewise passed straight to queryInterface.
            if (!c.id.equals(cid))
                continue;
            auto* gain = new Gain(c.gain);
            tresult const result = gain->queryInterface(iid, object);
            gain->release();
            return result;
        }
        return kInvalidArgument;
    }
    tresult getClassInfo2(int32 index, PClassInfo2* info) override {
        if (index < 0 || index >= CLASS_COUNT)
            return kInvalidArgument;
        // Whatever is not set below is handed over as zero.
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, CLASSES[index].id.data(), 16);
        info->cardinality = 0x7FFFFFFF;
        copy(info->category, sizeof info->category, "Audio Module Class");
        copy(info->name, sizeof info->name, CLASSES[index].name);
        copy(info->subCategories, sizeof info->subCategories, "Fx");
        copy(info->vendor, sizeof info->vendor, "Test Vendor");
        copy(info->version, sizeof info->version, "1.0");
        copy(info->sdkVersion, sizeof info->sdkVersion, "VST 3.7");
        return kResultOk;
    }

    std::atomic<uint32> references{0};
};

Factory factory;

} // namespace

TEST_EXPORT bool ModuleEntry(void*) {
    return true;
}

// Nothing to undo, as ModuleEntry acquires nothing and the factory is static.
TEST_EXPORT bool ModuleExit() {
    return true;
}

TEST_EXPORT IPluginFactory* GetPluginFactory() {
    // Starting from 0, each call adds the reference that its caller must release.
    factory.addRef();
    return &factory;
}
