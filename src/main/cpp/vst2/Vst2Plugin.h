// The VST 2 standard and its modules: one file with an entry point ("VSTPluginMain", else "main") that
// returns an effect, or a shell whose effect lists the ids of the plug-ins it holds. Main thread of the
// plug-in host.
#pragma once

#include "src/main/cpp/plugin/Plugin.h"
#include "src/main/cpp/vst2/Vst2Interface.h"

class Vst2Plugin;

class Vst2PluginApi : public PluginApi {
public:
    static Vst2PluginApi* getInstance();

    PluginApiType getApiType() const override { return PluginApiType::Vst2; }
    base::core::String getName() const override { return base::core::String("VST 2.4"); }
    Plugin* loadPlugin(PluginHost* host, base::core::String const& path) override;
    char const* getPresetFileExtension() const override { return "fxb"; }
};

class Vst2Plugin : public Plugin {
public:
    // Makes the instance adapter of a module's plug-in around an effect already created (the VST 2
    // adapter unless a test installs another; null puts the adapter back).
    using InstanceFactory = PluginInstance* (*)(PluginHost* host, Vst2Plugin& module, int instanceId,
                                                int32_t shellPluginId, AEffect* effect);
    static void setInstanceFactory(InstanceFactory factory) noexcept;
    // The callback handed to entry points: the adapter's host callback unless a test installs another
    // (null puts it back).
    static void setHostCallback(audioMasterCallback callback) noexcept;
    static audioMasterCallback getHostCallback() noexcept;
    // The id a shell's entry point asks for while it runs (main thread).
    static int32_t getCurrentShellPluginId() noexcept;
    static void setCurrentShellPluginId(int32_t id) noexcept;

    // Opens the file and finds its entry point; throws WrongPluginArchitectureException,
    // NotAPluginException or PluginException. Nothing of the module runs yet.
    Vst2Plugin(PluginHost* host, base::core::String path);

    PluginInstance* createInstance(int instanceId, base::core::String const& deviceId) override;
    bool listDeviceIds(std::vector<base::core::String>& ids) override;
    base::core::String const& getPath() const override { return mPath; }
    PluginApi* getApi() const override { return Vst2PluginApi::getInstance(); }
    PluginMetadata* getMetadata(base::core::String const& deviceId) override;
    void* getDynamicLibraryPointer() const override { return mLibrary; }

    static VstIntPtr vstDispatch(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);
    // The entry point's effect when it has the right magic, else null.
    AEffect* createAEffectInstance();
    PluginHost* getPluginHost() const noexcept { return mHost; }

private:
    base::core::String mPath;
    void* mLibrary = nullptr;
    Vst2EntryProc mEntry = nullptr;
    PluginHost* mHost;
    // Created for listing a module that is not a shell, handed to the next instance.
    AEffect* mCachedEffect = nullptr;
    // The effect the last instance was made around (its channel counts describe the plug-in).
    AEffect* mLastEffect = nullptr;
};
