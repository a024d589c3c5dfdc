// Plug-in modules and standards: a standard (PluginApi) loads module files; a loaded module (Plugin)
// lists the plug-ins it offers, describes them (PluginMetadata) and creates instances of them.
//
// Modules are loaded and instances created on the host's main thread. A loaded module stays in the
// process: the loader's close and a module's exit function are never called, also when the last
// reference goes, since plug-in code may still be referenced (threads, callbacks) after that.
#pragma once

#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"
#include "src/main/cpp/plugin/PluginHostRequests.h"

#include <cstdint>
#include <vector>

class Plugin;
class PluginHost;
class PluginInstance;

class PluginApi {
public:
    PluginApi() = default;
    virtual ~PluginApi() = default;
    PluginApi(PluginApi const&) = delete;
    PluginApi& operator=(PluginApi const&) = delete;

    virtual PluginApiType getApiType() const = 0;
    virtual base::core::String getName() const = 0;
    // A new module (the caller holds the reference); throws PluginException.
    virtual Plugin* loadPlugin(PluginHost* host, base::core::String const& path) = 0;
    virtual char const* getPresetFileExtension() const = 0;

    // Throws PluginException "Unknown plugin API type: " and the value for anything but 0 and 1.
    static PluginApi* getForApiType(PluginApiType type);
    // By the name's suffix, case-sensitive: ".vst3" VST 3, ".vst" and ".so" VST 2; a leading dot or
    // anything else: null.
    static PluginApi* getForFileName(base::core::String const& fileName);
};

class PluginMetadata : public base::core::Object {
public:
    PluginMetadata(base::core::String vendor, base::core::String name, PluginApi* api, base::core::String identifier,
                   base::core::String version, base::core::String category, std::vector<int32_t> classes);
    virtual void write(base::core::OutputStream* out) const;

    base::core::String const& getVendor() const noexcept { return mVendor; }
    base::core::String const& getName() const noexcept { return mName; }
    PluginApi* getApi() const noexcept { return mApi; }
    base::core::String const& getIdentifier() const noexcept { return mIdentifier; }
    base::core::String const& getVersion() const noexcept { return mVersion; }
    base::core::String const& getCategory() const noexcept { return mCategory; }
    // Never empty: a plug-in that states no class gets class 0.
    std::vector<int32_t> const& getPluginClasses() const noexcept { return mClasses; }

private:
    base::core::String mVendor;
    base::core::String mName;
    PluginApi* mApi;
    base::core::String mIdentifier;
    base::core::String mVersion;
    base::core::String mCategory;
    std::vector<int32_t> mClasses;
};

class Vst2PluginMetadata : public PluginMetadata {
public:
    Vst2PluginMetadata(base::core::String vendor, base::core::String name, PluginApi* api,
                       base::core::String identifier, base::core::String version, base::core::String category,
                       std::vector<int32_t> classes, int32_t inputCount, int32_t outputCount, bool flag);
    void write(base::core::OutputStream* out) const override;

    int32_t getInputCount() const noexcept { return mInputCount; }
    int32_t getOutputCount() const noexcept { return mOutputCount; }
    bool getFlag() const noexcept { return mFlag; }

private:
    int32_t mInputCount;
    int32_t mOutputCount;
    bool mFlag;
};

class Plugin : public base::core::Object {
public:
    virtual PluginInstance* createInstance(int instanceId, base::core::String const& deviceId) = 0;
    // Appends the ids of the plug-ins the module offers; true when it offers several.
    virtual bool listDeviceIds(std::vector<base::core::String>& ids) = 0;
    virtual base::core::String const& getPath() const = 0;
    virtual PluginApi* getApi() const = 0;
    virtual PluginMetadata* getMetadata(base::core::String const& deviceId) = 0;
    virtual void* getDynamicLibraryPointer() const = 0;

    // After the last "/" of the path.
    base::core::String getFileName() const;
    // The loader's handle of the module file `file`, immediate binding. A 32-bit module throws
    // WrongPluginArchitectureException; any other failure PluginException "Failed to load <standard>
    // plug-in <shownPath>: <the loader's text>".
    static void* openModule(base::core::String const& file, base::core::String const& shownPath, char const* standard);
};
