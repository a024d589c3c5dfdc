// The VST 3 standard and its modules: a bundle directory (or a plain module file) whose factory lists
// classes; the classes of category "Audio Module Class" are the plug-ins, named by their class id as 32
// upper-case hexadecimal digits. Main thread of the plug-in host.
#pragma once

#include "src/main/cpp/plugin/Plugin.h"
#include "src/main/cpp/vst3/Vst3Interfaces.h"

#include <map>
#include <string>

class Vst3Plugin;

class Vst3PluginApi : public PluginApi {
public:
    static Vst3PluginApi* getInstance();

    PluginApiType getApiType() const override { return PluginApiType::Vst3; }
    base::core::String getName() const override { return base::core::String("VST 3"); }
    Plugin* loadPlugin(PluginHost* host, base::core::String const& path) override;
    char const* getPresetFileExtension() const override { return "vstpreset"; }
};

class Vst3Plugin : public Plugin {
public:
    static constexpr char const* AUDIO_MODULE_CLASS = "Audio Module Class";
#if defined(__i386__)
    static constexpr char const* ARCHITECTURE_FOLDER = "i386-linux";
#else
    static constexpr char const* ARCHITECTURE_FOLDER = "x86_64-linux";
#endif

    // Makes the instance adapter of one class: Vst3PluginInstance::create unless a test sets another (null
    // restores it).
    using InstanceFactory = PluginInstance* (*)(PluginHost* host, Vst3Plugin& module, int instanceId,
                                                base::core::String const& classId);
    static void setInstanceFactory(InstanceFactory factory) noexcept;

    // The module file of a bundle: a regular file as it is, else
    // path/Contents/<architecture>/<last component without ".vst3">.so.
    static base::core::String getLinuxDllPath(base::core::String const& path);

    // Loads the module completely; throws WrongPluginArchitectureException, NotAPluginException or
    // PluginException.
    Vst3Plugin(PluginHost* host, base::core::String path);
    ~Vst3Plugin() override;

    PluginInstance* createInstance(int instanceId, base::core::String const& classId) override;
    bool listDeviceIds(std::vector<base::core::String>& ids) override;
    base::core::String const& getPath() const override {
        return mPath;
    }
    PluginApi* getApi() const override {
        return Vst3PluginApi::getInstance();
    }
    PluginMetadata* getMetadata(base::core::String const& classId) override;
    void* getDynamicLibraryPointer() const override {
        return mLibrary;
    }

    // By class id text; an unknown id gives an all-zero record or empty texts.
    Steinberg::PClassInfo getClassInfo(base::core::String const& classId) const;
    Steinberg::PClassInfo2 getClassInfo2(base::core::String const& classId) const;
    int32_t getClassCardinality(base::core::String const& classId) const;
    base::core::String getClassName(base::core::String const& classId) const;
    base::core::String getClassVersion(base::core::String const& classId) const;
    base::core::String getSdkVersion(base::core::String const& classId) const;
    base::core::String getClassSubCategories(base::core::String const& classId) const;
    // The sub-categories' first part ("Fx" of "Fx|Delay|Stereo").
    base::core::String getClassDeviceType(base::core::String const& classId) const;
    // The parts after the first joined with " / " ("Delay / Stereo"); a single part as it is.
    base::core::String getClassCategory(base::core::String const& classId) const;
    base::core::String getVendor() const;
    base::core::String getVendorUrl() const;
    base::core::String getVendorEmail() const;
    std::vector<base::core::String> const& getClassIds() const noexcept {
        return mClassIds;
    }

    Steinberg::IPluginFactory* getFactory() const noexcept {
        return mFactory;
    }
    Steinberg::IPluginFactory2* getFactory2() const noexcept {
        return mFactory2;
    }
    Steinberg::IPluginFactory3* getFactory3() const noexcept {
        return mFactory3;
    }
    PluginHost* getPluginHost() const noexcept {
        return mHost;
    }

private:
    void initMetadata();
    Steinberg::PFactoryInfo getFactoryInfo() const;
    // An empty id names the only class of a module that has one.
    base::core::String resolve(base::core::String const& classId) const;
    void releaseFactories() noexcept;

    base::core::String mPath;
    void* mLibrary = nullptr;
    Steinberg::IPluginFactory* mFactory = nullptr;
    Steinberg::IPluginFactory2* mFactory2 = nullptr;
    Steinberg::IPluginFactory3* mFactory3 = nullptr;
    PluginHost* mHost;
    std::vector<base::core::String> mClassIds;
    std::map<std::string, Steinberg::PClassInfo> mClassInfos;
    std::map<std::string, Steinberg::PClassInfo2> mClassInfos2;
};
