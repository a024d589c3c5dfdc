// A preset-metadata (APPD) library: loading it calls its appd_init with our host table, which records
// the plug-in id sets, preset file types and preset locations it declares; a file type's parse function
// then reports one preset file's metadata to a MetadataReceiver through the receiver table.
//
// The library's code is plain C called through function pointers, so no exception may unwind through
// it: the table functions catch what the host objects throw, keep the first exception, make every later
// call of the same appd_init or parse do nothing, and rethrow it once the library has returned.
//
// Threads: one appd_init and one parse at a time in the whole process (the current library and receiver
// are process-wide); callers serialise them. Life: create -> load(path) (or loadFromPointer for a
// module's own handle) -> sendLibraryInfo / getFileType / parse, any number of times -> release. The
// declared objects live as long as the library object; their addresses are the library's handles.
#pragma once

#include "app/plugin-host/appd/appd.h"
#include "base/core/DynamicLibrary.h"
#include "base/core/Object.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace plugin_host {

class APPDDynamicLibrary : public base::core::DynamicLibrary {
public:
    class APPDObject;
    using WrittenObjects = std::vector<APPDObject const*>;

    class APPDObject : public base::core::Object {
    public:
        virtual int32_t getKind() const = 0;
        // The body after the kind.
        virtual void write(base::core::OutputStream* out, WrittenObjects& written) const = 0;
        // -1 and the position when already written in this message, else the kind and the body.
        void writeReference(base::core::OutputStream* out, WrittenObjects& written) const;
    };

    class PluginIdSet : public APPDObject {
    public:
        static constexpr int32_t KIND = 0;
        PluginIdSet(base::core::String vendor, base::core::String name)
            : mVendor(std::move(vendor)), mName(std::move(name)) {}
        int32_t getKind() const override { return KIND; }
        void write(base::core::OutputStream* out, WrittenObjects& written) const override;

        base::core::String const& getVendor() const noexcept { return mVendor; }
        base::core::String const& getName() const noexcept { return mName; }
        // (id, plug-in format) in the order added.
        std::vector<std::pair<base::core::String, int32_t>> const& getPluginIds() const noexcept { return mPluginIds; }
        void addPluginId(base::core::String id, int32_t format) { mPluginIds.emplace_back(std::move(id), format); }
        bool hasDefaultDeviceType() const noexcept { return mHasDefaultDeviceType; }
        int32_t getDefaultDeviceType() const noexcept { return mDefaultDeviceType; }
        void setDefaultDeviceType(int32_t type) noexcept {
            mDefaultDeviceType = type;
            mHasDefaultDeviceType = true;
        }

    private:
        base::core::String mVendor;
        base::core::String mName;
        std::vector<std::pair<base::core::String, int32_t>> mPluginIds;
        bool mHasDefaultDeviceType = false;
        int32_t mDefaultDeviceType = 0;
    };

    class PresetLocation;
    class MetadataReceiver;

    class FileType : public APPDObject {
    public:
        static constexpr int32_t KIND = 1;
        FileType(base::core::String id, base::core::String name, base::core::String extension,
                 appd_parse_preset_file_metadata parse, void* userData)
            : mId(std::move(id)), mName(std::move(name)), mExtensions{std::move(extension)}, mParse(parse),
              mUserData(userData) {}
        int32_t getKind() const override { return KIND; }
        void write(base::core::OutputStream* out, WrittenObjects& written) const override;

        base::core::String const& getId() const noexcept { return mId; }
        base::core::String const& getName() const noexcept { return mName; }
        std::vector<base::core::String> const& getExtensions() const noexcept { return mExtensions; }
        bool hasParseFunction() const noexcept { return mParse != nullptr; }
        std::vector<PresetLocation*> const& getPresetLocations() const noexcept { return mLocations; }
        void addPresetLocation(PresetLocation* location) { mLocations.push_back(location); }

        // Parses the file into records on `out` and ends them with tag 3 (flushed). A type without a
        // parse function gives the end record alone. Rethrows what a receiver call threw.
        void sendPresetMetadata(base::core::String const& presetFilePath, base::core::OutputStream* out) const;
        // Parses the file into `receiver`, then calls its end(); the same rules.
        void parseMetadata(base::core::String const& presetFilePath, MetadataReceiver* receiver) const;

    private:
        void parse(base::core::String const& presetFilePath, MetadataReceiver* receiver) const;

        base::core::String mId;
        base::core::String mName;
        std::vector<base::core::String> mExtensions;
        appd_parse_preset_file_metadata mParse;
        void* mUserData;
        std::vector<PresetLocation*> mLocations;
    };

    class PresetLocation : public APPDObject {
    public:
        static constexpr int32_t KIND = 2;
        explicit PresetLocation(base::core::String path) : mPath(std::move(path)) {}
        int32_t getKind() const override { return KIND; }
        void write(base::core::OutputStream* out, WrittenObjects& written) const override;

        base::core::String const& getPath() const noexcept { return mPath; }
        PluginIdSet* getPluginIdSet() const noexcept { return mPluginIdSet; }
        void setPluginIdSet(PluginIdSet* set) noexcept { mPluginIdSet = set; }
        // The byte the library passed, unchanged: the declarations carry it as it came.
        uint8_t getUserPresetsFlag() const noexcept { return mUserPresets; }
        void setUserPresetsFlag(uint8_t flag) noexcept { mUserPresets = flag; }
        std::vector<FileType*> const& getFileTypes() const noexcept { return mFileTypes; }
        void addFileType(FileType* type) { mFileTypes.push_back(type); }

    private:
        base::core::String mPath;
        PluginIdSet* mPluginIdSet = nullptr;
        uint8_t mUserPresets = 0;
        std::vector<FileType*> mFileTypes;
    };

    // Receives the results of one parse (on the parsing thread).
    class MetadataReceiver {
    public:
        virtual ~MetadataReceiver() = default;
        // An argument of a receiver call was not valid UTF-8.
        virtual void invalidArgument(base::core::String const& argumentName, base::core::String const& message) = 0;
        virtual void error(base::core::String const& message) = 0;
        virtual void markAsBank() = 0;
        virtual void markAsContainer() = 0;
        virtual void beginContainedPreset(base::core::String const& path, base::core::String const& loadId) = 0;
        virtual void setDeviceType(int32_t type) = 0;
        virtual void addTag(base::core::String const& tag) = 0;
        virtual void addCreator(base::core::String const& creator) = 0;
        virtual void setDescription(base::core::String const& description) = 0;
        virtual void setPluginIdSet(PluginIdSet* set) = 0;
        virtual void end() = 0;
    };

    // Writes each result as a record: a tag byte and its fields (integers and texts in the stream's form).
    class MetadataSender : public MetadataReceiver {
    public:
        static constexpr uint8_t TAG_ERROR = 1;
        static constexpr uint8_t TAG_END = 3;
        static constexpr uint8_t TAG_TAG = 7;
        static constexpr uint8_t TAG_DEVICE_TYPE = 8;
        static constexpr uint8_t TAG_CREATOR = 9;
        static constexpr uint8_t TAG_PLUGIN_ID_SET = 10;
        static constexpr uint8_t TAG_DESCRIPTION = 11;
        static constexpr uint8_t TAG_BEGIN_CONTAINED_PRESET = 12;
        static constexpr uint8_t TAG_BANK = 13;
        static constexpr uint8_t TAG_CONTAINER = 14;

        MetadataSender(base::core::String presetFilePath, base::core::OutputStream* out)
            : mPresetFilePath(std::move(presetFilePath)), mOut(out) {}
        void invalidArgument(base::core::String const& argumentName, base::core::String const& message) override;
        void error(base::core::String const& message) override;
        void markAsBank() override;
        void markAsContainer() override;
        void beginContainedPreset(base::core::String const& path, base::core::String const& loadId) override;
        void setDeviceType(int32_t type) override;
        void addTag(base::core::String const& tag) override;
        void addCreator(base::core::String const& creator) override;
        void setDescription(base::core::String const& description) override;
        void setPluginIdSet(PluginIdSet* set) override;
        void end() override;

    private:
        base::core::String mPresetFilePath;
        base::core::OutputStream* mOut;
    };

    APPDDynamicLibrary() = default;

    // Looks up appd_init and calls it with the host table and version 1. Throws IOException for a
    // missing symbol and rethrows what a host call threw (the first one).
    void onLoad() override;

    // Each throws IOException (the texts below) for a declaration that is not allowed.
    PluginIdSet* createPluginIdentity(base::core::String const& vendor, base::core::String const& name);
    FileType* createPresetFileType(base::core::String const& id, base::core::String const& name,
                                   base::core::String const& extension, appd_parse_preset_file_metadata parse,
                                   void* userData);
    PresetLocation* createPresetLocation(base::core::String const& path);
    // Both ways, once.
    static void link(PresetLocation* location, FileType* type);

    FileType* getFileType(base::core::String const& id) const;
    // The number of file types and each as an object reference (what they reach comes with them).
    void sendLibraryInfo(base::core::OutputStream* out) const;

    std::vector<base::core::SmartPtr<PluginIdSet>> const& getPluginIdSets() const noexcept { return mIdSets; }
    std::vector<base::core::SmartPtr<FileType>> const& getFileTypes() const noexcept { return mFileTypes; }
    std::vector<base::core::SmartPtr<PresetLocation>> const& getPresetLocations() const noexcept { return mLocations; }

private:
    std::vector<base::core::SmartPtr<PluginIdSet>> mIdSets;
    std::vector<base::core::SmartPtr<FileType>> mFileTypes;
    std::vector<base::core::SmartPtr<PresetLocation>> mLocations;
};

} // namespace plugin_host
