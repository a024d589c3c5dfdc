// A host proxy that runs no plug-in: it records every request as one line and keeps the last load
// request and its listener, so that a test answers as the host would, when it wants.
#pragma once

#include "base/core/OutputStream.h"
#include "src/main/model-cpp/device/PluginDeviceContents.h"
#include "src/main/model-cpp/device/PluginHostProxy.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plugintest {

// Lets model strings be joined with the std::string pieces of the recorded lines.
inline std::string str(base::core::String const& text) {
    return text.getStdString();
}

// Every line begins with a word for the kind of request, followed by its values in a fixed order,
// so comparing the list checks both what was asked and in which order. The proxy never calls the
// listener itself; a test does that through the kept pointer.
class FakeHostProxy : public mvr::core::PluginHostProxy {
public:
    void createPluginInstance(mvr::core::PluginLoadRequest const& request,
                              mvr::core::PluginHostProxyListener* listener) override {
        // Copied, so it stays readable after the caller's request is gone. A later load overwrites
        // it, while the list of calls keeps a line for each.
        lastLoad = request;
        // The parameter hides the member of the same name; without "this->" the pointer would be
        // assigned to itself.
        this->listener = listener;
        // Request 3 for /plugins/Synth.vst3 with id AB gives "create 3 /plugins/Synth.vst3 AB"; an
        // empty id leaves a space at the end.
        calls.push_back("create " + std::to_string(request.requestId) + " " + str(request.location) + " " +
                        str(request.deviceId));
    }
    void destroyPluginInstance(int32_t instanceId, int32_t requestId) override {
        calls.push_back("destroy " + std::to_string(instanceId) + " " + std::to_string(requestId));
    }
    void readyToRestartProcessing(int32_t instanceId) override {
        calls.push_back("ready to restart " + std::to_string(instanceId));
    }
    void showPluginWindow(int32_t instanceId, mvr::core::PluginWindowRequest const& r) override {
        // Position is written as x,y and sizes as width x height without spaces; the scaling
        // factor stands between the window size and the display size.
        calls.push_back("show " + std::to_string(instanceId) + " " + std::to_string(r.parentWindowHandle) + " " +
                        str(r.windowTitle) + " " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
                        std::to_string(r.width) + "x" + std::to_string(r.height) + " " +
                        std::to_string(r.displayScalingFactor) + " " + std::to_string(r.displayWidth) + "x" +
                        std::to_string(r.displayHeight));
    }
    void hidePluginWindow(int32_t instanceId) override { calls.push_back("hide " + std::to_string(instanceId)); }
    void loadPreset(int32_t instanceId, int32_t requestId, base::core::String const& path) override {
        calls.push_back("preset " + std::to_string(instanceId) + " " + std::to_string(requestId) + " " + str(path));
    }
    void saveState(int32_t instanceId, int32_t requestId, base::core::String const& path) override {
        calls.push_back("save " + std::to_string(instanceId) + " " + std::to_string(requestId) + " " + str(path));
    }
    void updateTrackInfo(int32_t instanceId, base::core::String const& title, int32_t color, int32_t index,
                         base::core::String const& uuid) override {
        // Texts are not quoted, so a title with spaces cannot be split off again; compare the
        // whole line.
        calls.push_back("track " + std::to_string(instanceId) + " " + str(title) + " " + std::to_string(color) + " " +
                        std::to_string(index) + " " + str(uuid));
    }
    void updateHardwareChannelMapping(int32_t instanceId, int32_t left, int32_t right) override {
        calls.push_back("inputs " + std::to_string(instanceId) + " " + std::to_string(left) + " " +
                        std::to_string(right));
    }
    void invokeDebugAction(int32_t instanceId, base::core::String const& name) override {
        calls.push_back("debug " + std::to_string(instanceId) + " " + str(name));
    }
    void setCurrentProgram(int32_t instanceId, int32_t index) override {
        calls.push_back("program " + std::to_string(instanceId) + " " + std::to_string(index));
    }
    void setAudioInputActiveState(int32_t instanceId, int32_t busIndex, bool active) override {
        calls.push_back("input bus " + std::to_string(instanceId) + " " + std::to_string(busIndex) +
                        (active ? " on" : " off"));
    }
    void setWindowTitle(int32_t instanceId, base::core::String const& title) override {
        calls.push_back("title " + std::to_string(instanceId) + " " + str(title));
    }
    void computeTextFromNormalizedValue(int32_t instanceId, int32_t parameterIndex, int32_t requestId,
                                        double value) override {
        // std::to_string prints a double with six decimals, so 0.5 is expected as "0.500000" and
        // smaller differences do not show.
        calls.push_back("text " + std::to_string(instanceId) + " " + std::to_string(parameterIndex) + " " +
                        std::to_string(requestId) + " " + std::to_string(value));
    }
    void computeNormalizedValueFromText(int32_t instanceId, int32_t parameterIndex, int32_t requestId,
                                        base::core::String const& text) override {
        calls.push_back("value " + std::to_string(instanceId) + " " + std::to_string(parameterIndex) + " " +
                        std::to_string(requestId) + " " + str(text));
    }
    // The menu as the application writes it (big-endian), in hexadecimal.
    void createdContextMenu(int32_t instanceId, ContextMenuInfo* menu) override {
        std::vector<uint8_t> bytes;
        // The stream appends to the vector above, which is read once the menu has been written.
        base::core::VectorOutputStream out(&bytes, base::core::BIG);
        menu->write(&out);
        std::string line = "menu " + std::to_string(instanceId) + " ";
        static char const digits[] = "0123456789ABCDEF";
        for (uint8_t byte : bytes) {
            // High half first, then low half: 0x4F gives "4F" and 0x05 gives "05", so each byte
            // takes exactly two digits.
            line += digits[byte >> 4];
            line += digits[byte & 15];
        }
        calls.push_back(line);
    }
    // Recorded only for the listener of the last load. The pointer is kept, so this alone does not
    // stop a test from using it.
    void stopAnswering(mvr::core::PluginHostProxyListener* removed) override {
        if (listener == removed)
            calls.push_back("stop answering");
    }
    // Clears the pointer so that a test does not answer an object that is gone. A listener from an
    // earlier load must not clear that of a newer one, hence the comparison. No line is recorded.
    void forgetListener(mvr::core::PluginHostProxyListener* gone) override {
        if (listener == gone)
            listener = nullptr;
    }

    mvr::core::PluginLoadRequest lastLoad;
    // Not owned; null before the first load and after the listener is forgotten.
    mvr::core::PluginHostProxyListener* listener = nullptr;
    std::vector<std::string> calls;
};

// Hands out its proxy (or none), or a new proxy for every load, and remembers where the last load wanted
// to run.
class FakeProvider : public mvr::core::PluginDeviceHostProxyProvider {
public:
    using Factory = std::function<std::unique_ptr<FakeHostProxy>()>;

    // The proxy is not owned and must outlive its use here; null makes every load find no host.
    // Registering in the constructor means that the contents use this provider from now on.
    explicit FakeProvider(mvr::core::PluginHostProxy* proxy) : mProxy(proxy) {
        mvr::core::PluginDeviceContents::setHostProxyProvider(this);
    }
    // Each load gets a proxy of its own, kept here in the order of the loads.
    explicit FakeProvider(Factory factory) : mProxy(nullptr), mFactory(std::move(factory)) {
        mvr::core::PluginDeviceContents::setHostProxyProvider(this);
    }
    // Sets no provider instead of restoring an earlier one, so the lifetimes of two providers
    // should not overlap.
    ~FakeProvider() override { mvr::core::PluginDeviceContents::setHostProxyProvider(nullptr); }
    mvr::core::PluginHostProxy* getHostProxy(mvr::core::PluginLoadRequest const& request) override {
        // Stored before the choice below, so a test can see what was asked even when no proxy is
        // returned.
        asked = request;
        // An empty function tests as false, which selects the single proxy given to the other
        // constructor.
        if (!mFactory)
            return mProxy;
        // The provider owns the new proxy until it is destroyed. Growth of the vector moves the
        // owning pointers and not the proxies, so pointers returned earlier stay valid.
        handedOut.push_back(mFactory());
        return handedOut.back().get();
    }
    mvr::core::PluginLoadRequest asked;
    std::vector<std::unique_ptr<FakeHostProxy>> handedOut;

private:
    mvr::core::PluginHostProxy* mProxy;
    Factory mFactory;
};

} // namespace plugintest
