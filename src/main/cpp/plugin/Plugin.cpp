/*
 * Picks the plug-in standard for a type value or file name, stores and serialises plug-in
 * descriptions, and opens module files with the system loader. The two lookups fail differently:
 * an unknown type throws, an unsuitable file name gives null. Descriptions are written as a bare
 * sequence of fields, so a reader must take them in exactly the order written here.
 */
#include "src/main/cpp/plugin/Plugin.h"

#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/vst2/Vst2Plugin.h"
#include "src/main/cpp/vst3/Vst3Plugin.h"

#include "base/core/StringBuilder.h"

#include <dlfcn.h>

using base::core::String;
using base::core::StringBuilder;

PluginApi* PluginApi::getForApiType(PluginApiType type) {
    switch (type) {
    case PluginApiType::Vst2:
        return Vst2PluginApi::getInstance();
    case PluginApiType::Vst3:
        return Vst3PluginApi::getInstance();
    }
    // Reached when the enum holds a number outside its named values, which a cast from an integer
    // can produce.
    throw PluginException(String(StringBuilder("Unknown plugin API type: ") + static_cast<int32_t>(type)));
}

// Expects a bare file name: the leading-dot test also turns away a relative path such as
// "./synth.so".
PluginApi* PluginApi::getForFileName(String const& fileName) {
    if (fileName.startsWith(String(".")))
        return nullptr;
    if (fileName.endsWith(String(".vst3")))
        return Vst3PluginApi::getInstance();
    if (fileName.endsWith(String(".vst")) || fileName.endsWith(String(".so")))
        return Vst2PluginApi::getInstance();
    return nullptr;
}

PluginMetadata::PluginMetadata(String vendor, String name, PluginApi* api, String identifier, String version,
                               String category, std::vector<int32_t> classes)
    : mVendor(std::move(vendor)), mName(std::move(name)), mApi(api), mIdentifier(std::move(identifier)),
      mVersion(std::move(version)), mCategory(std::move(category)), mClasses(std::move(classes)) {
    // Tests the member, since the parameter has been moved from. The written class count is
    // therefore at least 1.
    if (mClasses.empty())
        mClasses.push_back(0);
}

// The class count comes before the classes so a reader knows how many follow. The API is not
// written and must be known from elsewhere.
void PluginMetadata::write(base::core::OutputStream* out) const {
    out->writeBinaryString(mVendor);
    out->writeBinaryString(mName);
    out->writeBinaryString(mIdentifier);
    out->writeBinaryString(mVersion);
    out->writeBinaryString(mCategory);
    out->writeInt32(static_cast<int32_t>(mClasses.size()));
    for (int32_t pluginClass : mClasses)
        out->writeInt32(pluginClass);
}

Vst2PluginMetadata::Vst2PluginMetadata(String vendor, String name, PluginApi* api, String identifier, String version,
                                       String category, std::vector<int32_t> classes, int32_t inputCount,
                                       int32_t outputCount, bool flag)
    : PluginMetadata(std::move(vendor), std::move(name), api, std::move(identifier), std::move(version),
                     std::move(category), std::move(classes)),
      mInputCount(inputCount), mOutputCount(outputCount), mFlag(flag) {}

// The common fields come first, so their layout is the same for both kinds; the VST 2 fields
// follow the last class.
void Vst2PluginMetadata::write(base::core::OutputStream* out) const {
    PluginMetadata::write(out);
    out->writeInt32(mInputCount);
    out->writeInt32(mOutputCount);
    out->writeBool(mFlag);
}

// For "/plugins/synth.so" the last slash is at 8 and the result starts at 9, "synth.so". A path
// without a slash is returned whole.
String Plugin::getFileName() const {
    String const& path = getPath();
    uint64_t slash = path.lastIndexOf(base::core::Char('/'));
    return slash == String::NoIndex ? path : path.substring(slash + 1);
}

void* Plugin::openModule(String const& file, String const& shownPath, char const* standard) {
    std::string const path = file.getStdString();
    // Immediate binding makes a missing function symbol fail here, where it can be reported, and
    // not at its first call later.
    if (void* library = dlopen(path.c_str(), RTLD_NOW))
        return library;
    // Must directly follow the failed load, as another loader call could replace the text. It is
    // copied because the loader owns the buffer.
    char const* text = dlerror();
    String const error(text != nullptr ? text : "unknown error");
    if (error.contains(String("ELFCLASS32")))
        throw WrongPluginArchitectureException();
    throw PluginException(String(StringBuilder("Failed to load ") + standard + " plug-in " + shownPath + ": " + error));
}
