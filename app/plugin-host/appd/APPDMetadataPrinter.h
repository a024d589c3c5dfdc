// The console side of a scan of an APPD library's preset files: APPDMetadataPrinter prints what one
// file's parse reports, checks that it comes in a valid order and counts the outcome into the scan's
// results. One printer per preset file, on the scanning thread.
#pragma once

#include "app/plugin-host/appd/APPDDynamicLibrary.h"
#include "base/core/String.h"

#include <cstdint>
#include <vector>

namespace plugin_host {

struct APPDScanResults {
    struct ErrorRecord {
        std::vector<base::core::String> messages;
        base::core::String path;
    };

    int32_t successCount = 0;
    std::vector<ErrorRecord> errors;
};

class APPDMetadataPrinter : public APPDDynamicLibrary::MetadataReceiver {
public:
    // The location's id set (or null) is the file's id set until the parse names another.
    APPDMetadataPrinter(base::core::String path, APPDScanResults* results,
                        APPDDynamicLibrary::PluginIdSet* locationIdSet);

    void invalidArgument(base::core::String const& argumentName, base::core::String const& message) override;
    void error(base::core::String const& message) override;
    void markAsBank() override;
    void markAsContainer() override;
    void beginContainedPreset(base::core::String const& path, base::core::String const& loadId) override;
    void setDeviceType(int32_t type) override;
    void addTag(base::core::String const& tag) override;
    void addCreator(base::core::String const& creator) override;
    void setDescription(base::core::String const& description) override;
    void setPluginIdSet(APPDDynamicLibrary::PluginIdSet* set) override;
    // Prints the summary of the file or of its open preset and counts it.
    void end() override;

    static char const* getDeviceTypeName(int32_t type) noexcept;
    static char const* getPluginFormatName(int32_t format) noexcept;

private:
    void reportError(base::core::String const& message);
    void checkPresetOpen();

    base::core::String mPath;
    APPDScanResults* mResults;
    std::vector<base::core::String> mCreators;
    std::vector<base::core::String> mTags;
    base::core::String mDescription;
    std::vector<base::core::String> mErrors;
    int32_t mDeviceType = 0;
    bool mHasDeviceType = false;
    APPDDynamicLibrary::PluginIdSet* mLocationIdSet;
    APPDDynamicLibrary::PluginIdSet* mPluginIdSet;
    bool mContainer = false;
    bool mBank = false;
    bool mInPreset = false;
};

} // namespace plugin_host
