// A plug-in adapter for tests: every pure operation of PluginInstance answered from plain fields that a
// test sets, and a proxy handler that keeps what the instance sends. Main thread of the test's host.
#pragma once

#include "src/main/cpp/plugin/PluginAudioContext.h"
#include "src/main/cpp/plugin/PluginHost.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"
#include "src/main/cpp/plugin/PluginInstance.h"
#include "src/main/cpp/plugin/PluginNotifications.h"

#include <functional>
#include <string>
#include <vector>

namespace plugin_host_test {

// The index and id go into createParameter when the instance lists its parameters; the name is
// looked up later, by index, when the metadata is filled in.
struct TestParameter {
    int index;
    unsigned id;
    std::string name;
};

// A test sets the fields before the host asks for them, since the overrides read them afresh at
// each call. Calls worth checking are appended to log in the order they arrive, and start, stop
// and process also note whether they ran on the audio thread.
class TestPluginInstance : public PluginInstance {
public:
    TestPluginInstance(PluginHost* host, int id, PluginType type = VST3_PLUGIN) : PluginInstance(host, id, type) {}

    int32_t getApi() const override { return getPluginType(); }
    bool wasSucessfullyInstanciated() override { return true; }
    void prepareBeforeGettingInstanceReply() override {}
    std::vector<int32_t> getSupportPluginClasses() override { return {}; }
    bool hasNoteInput() override { return noteInput; }
    bool hasNoteOutput() override { return noteOutput; }
    bool wantSysexEvents() override { return false; }
    bool supportsMPE() override { return false; }
    bool supportsDPIScaling() override { return false; }
    void setAudioInputBusActiveState(int, bool) override {}
    base::core::String getProductName() override { return base::core::String(product); }
    base::core::String getProductVendorName() override { return base::core::String(vendor); }
    base::core::String getProductIdentifier() override { return base::core::String("test"); }
    base::core::String getCategory() override { return base::core::String("Fx"); }
    base::core::String getProductVersion() override { return base::core::String("1.0"); }
    int32_t getPluginLatency() override { return latency; }
    void createNativeAudioContext(PluginIOState&) override {}
    // Sets the state within the call itself, so the instance is open as soon as this returns, with
    // nothing to wait for.
    void open() override { setState(OPEN); }
    void doDestroy() override { log.push_back("doDestroy"); }
    void startProcess() override { log.push_back(isAudioThread() ? "start on audio thread" : "start elsewhere"); }
    void stopProcess() override { log.push_back(isAudioThread() ? "stop on audio thread" : "stop elsewhere"); }
    int getProgramCount() override { return 0; }
    base::core::String getProgramName(int) override { return base::core::String(); }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgramOnAudioThread(int, int) override {}
    void setCurrentProgramOnMainThread(int) override {}
    base::core::String getParameterDisplay(PluginParameterInfo*) override { return base::core::String("0"); }
    base::core::String getParameterTextFromNormalizedValue(PluginParameterInfo*, double) override {
        return base::core::String();
    }
    // The same value for every parameter; a test cannot tell parameters apart by it.
    double getParameterNormalizedValue(int, unsigned) override { return 0.5; }
    double getParameterNormalizedValueFromText(PluginParameterInfo*, base::core::String const&) override { return 0; }
    // Touches no audio buffers; it only logs the thread and the frame count, for instance "process
    // on audio thread 256", and returns 0.
    int doProcess(unsigned frames, bool, bool) override {
        log.push_back(std::string(isAudioThread() ? "process on audio thread " : "process elsewhere ") +
                      std::to_string(frames));
        return 0;
    }
    base::core::String getKeyName(int, int) override { return base::core::String(); }
    bool hasGUI() override { return true; }
    bool canResizeGUI() override { return resizable; }
    bool checkGUISizeConstraints(int&, int&) override { return true; }
    // The entry is written before the window is deleted, so it precedes anything that deletion may
    // log.
    void closeGUI() override {
        log.push_back("closeGUI");
        deleteWindow();
    }
    void onScrollWheel(float) override {}
    void onKeyDown(base::core::Char, short, short) override {}
    void onKeyUp(base::core::Char, short, short) override {}
    void onFocus(bool) override {}
    bool validateViewSize(PluginSize*) override { return true; }
    void loadPreset(base::core::String) override {}
    void savePreset(base::core::String) override {}
    // True only for an instance made with VST2_PLUGIN; the constructor's default type gives false.
    bool identifiesParametersByIndex() const override { return getPluginType() == VST2_PLUGIN; }
    // Channels are numbered through across the buses: with channel counts 2 and 1, the first bus
    // starts at channel 0 and the second at channel 2.
    void listAudioInputBuses(std::vector<base::core::SmartPtr<PluginAudioBus>>& buses) override {
        int first = 0;
        for (size_t i = 0; i < inputBusChannels.size(); ++i) {
            buses.emplace_back(new PluginAudioBus(base::core::String(busName("in", i)), first, inputBusChannels[i]));
            first += inputBusChannels[i];
        }
    }
    void listAudioOutputBuses(std::vector<base::core::SmartPtr<PluginAudioBus>>& buses) override {
        // Outputs count from 0 again, independent of the inputs.
        int first = 0;
        for (size_t i = 0; i < outputBusChannels.size(); ++i) {
            buses.emplace_back(new PluginAudioBus(base::core::String(busName("out", i)), first, outputBusChannels[i]));
            first += outputBusChannels[i];
        }
    }
    void listParameters() override {
        for (TestParameter const& p : parameters)
            addParameter(createParameter(p.index, p.id));
    }
    // Finds the name by index, not by id. The search runs to the end, so of several entries with
    // the same index the last one counts, and an index without an entry gets an empty name.
    void updateParameterMetadata(PluginParameterInfo* parameter) override {
        std::string name;
        for (TestParameter const& p : parameters) {
            if (p.index == parameter->getIndex())
                name = p.name;
        }
        setParameterMetadata(parameter, base::core::String(name), base::core::String(), base::core::String(),
                             base::core::String(), false, true, false, false, 0, 0, 0.0);
    }
    void aboutToRestartProcessing() override { log.push_back("aboutToRestartProcessing"); }
    void setScalingFactor(double) override {}
    // Only the width decides whether there is a size. With the default of 0 it answers false and
    // leaves the argument as it was, so a test that wants a size must set pluginWidth and normally
    // pluginHeight too.
    bool getPluginSize(PluginSize& size) override {
        if (pluginWidth <= 0)
            return false;
        size.width = pluginWidth;
        size.height = pluginHeight;
        return true;
    }
    void attachPluginWindow() override {
        // Calling an empty std::function throws, so a test that sets no hook simply gets an attach
        // that does nothing.
        if (onAttach)
            onAttach(*this);
    }
    bool resizePlugin(int, int) override { return false; }
    // Logs the size as width x height, for instance "userResizedWindow 640x480", and changes
    // neither pluginWidth nor pluginHeight.
    void userResizedWindow(int width, int height) override {
        log.push_back("userResizedWindow " + std::to_string(width) + "x" + std::to_string(height));
    }

    // The clock stands still until a test changes now, so anything that depends on elapsed time
    // can be stepped exactly.
    int64_t getTimeMillis() const override { return now; }

    // Inputs and outputs share busNames: a single entry "Main" names input 0 and output 0 alike,
    // while the second buses fall back to "in1" and "out1".
    std::string busName(char const* prefix, size_t i) const {
        return i < busNames.size() ? busNames[i] : std::string(prefix) + std::to_string(i);
    }

    std::string vendor = "Test Vendor";
    std::string product = "Test Product";
    std::vector<TestParameter> parameters;
    // One entry per bus, holding its channel count; an empty vector means no input bus at all.
    std::vector<int> inputBusChannels{2};
    std::vector<int> outputBusChannels{2};
    std::vector<std::string> busNames;
    bool noteInput = false;
    bool noteOutput = false;
    int32_t latency = 0;
    bool resizable = false;
    int pluginWidth = 0;
    int pluginHeight = 0;
    // Runs inside attachPluginWindow with this instance as its argument, so a test can act at that
    // very moment, for instance to change the size fields.
    std::function<void(TestPluginInstance&)> onAttach;
    int64_t now = 1000000;
    // Has no lock, although entries can come from the audio thread; read it only once that thread
    // can no longer be adding to it.
    std::vector<std::string> log;
};

// Keeps every batch; makes in-process audio contexts for the host's block size.
class RecordingProxyHandler : public PluginHostProxyHandler {
public:
    // Replies and errors are dropped, so only notifications and audio contexts can be observed
    // through this handler.
    void sendReply(PluginHostRequest*, PluginHostReply*) override {}
    void sendVoidReply(PluginHostRequest*) override {}
    void sendErrorMessage(PluginHostRequest*, base::core::String const&) override {}
    // Wrapping the pointer in a SmartPtr keeps the batch alive after the call, for as long as it
    // stays in batches.
    void sendNotifications(PluginNotifications* notifications) override { batches.emplace_back(notifications); }
    void shutdown() override {}
    // Takes the block size from the instance's host at the time of the call, so a size set earlier
    // on the host is the one used.
    PluginAudioContext* createAudioContext(PluginInstance* instance, PluginIOState* ioState) override {
        return new LocalPluginAudioContext(instance, instance->getPluginHost()->getBlockSize(), ioState);
    }

    // Every notification of every batch as its text, in order.
    std::vector<std::string> texts() const {
        // Flattens the batches, so their boundaries are lost; look at batches directly to check
        // what was sent together. Nothing is removed here: a second call returns the earlier texts
        // again, unless the test clears batches in between.
        std::vector<std::string> all;
        for (auto const& batch : batches) {
            for (auto const& notification : batch->getNotifications())
                all.push_back(notification->asString().getStdString());
        }
        return all;
    }

    std::vector<base::core::SmartPtr<PluginNotifications>> batches;
};

} // namespace plugin_host_test
