/*
 * Prints the metadata of one preset file as text and adds the outcome to shared scan results. The
 * receiver calls collect values for the open preset, and end() fills in defaults, reports gaps,
 * counts the preset and prints it. In a file with several presets, beginContainedPreset calls
 * end() for the previous preset, and the caller's final end() closes the last one. The bank and
 * container marks must come before the first preset, because the checks read them.
 */
#include "app/plugin-host/appd/APPDMetadataPrinter.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

using base::core::String;
using base::core::StringBuilder;

namespace plugin_host {

namespace {

// Writes one line, such as Tags: "Bass", "Warm". Quotes inside a text are not escaped.
void printQuotedList(char const* label, std::vector<String> const& texts) {
    StringBuilder line;
    line + "      " + label + ": ";
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            line + ", ";
        line + '"' + texts[i] + '"';
    }
    base::core::getOut()->writeLine(line);
}

} // namespace

// The location's set is the starting value and also the fallback for later presets; it may be
// null. results is written through in end(), so it must outlive the printer.
APPDMetadataPrinter::APPDMetadataPrinter(String path, APPDScanResults* results,
                                         APPDDynamicLibrary::PluginIdSet* locationIdSet)
    : mPath(std::move(path)), mResults(results), mLocationIdSet(locationIdSet), mPluginIdSet(locationIdSet) {}

char const* APPDMetadataPrinter::getDeviceTypeName(int32_t type) noexcept {
    switch (type) {
    case APPD_DEVICE_TYPE_INSTRUMENT:
        return "Instrument";
    case APPD_DEVICE_TYPE_AUDIO_EFFECT:
        return "Audio Effect";
    case APPD_DEVICE_TYPE_NOTE_EFFECT:
        return "Note Effect";
    case APPD_DEVICE_TYPE_NOTE_DETECTOR:
        return "Note Detector";
    default:
        return "unknown";
    }
}

char const* APPDMetadataPrinter::getPluginFormatName(int32_t format) noexcept {
    switch (format) {
    case APPD_PLUGIN_FORMAT_VST2:
        return "VST 2";
    case APPD_PLUGIN_FORMAT_VST3:
        return "VST 3";
    case APPD_PLUGIN_FORMAT_AU:
        return "AU";
    case APPD_PLUGIN_FORMAT_RTAS:
        return "RTAS";
    default:
        return "unknown";
    }
}

// Each error is printed at once and also kept, as end() decides between success and failure by
// this list.
void APPDMetadataPrinter::reportError(String const& message) {
    base::core::getError()->writeLine(String(StringBuilder(mPath) + ": " + message));
    mErrors.push_back(message);
}

// Only reports: the setters still store their value, and the first beginContainedPreset does not
// clear it.
void APPDMetadataPrinter::checkPresetOpen() {
    if (mContainer && !mInPreset)
        reportError(String("Must call begin_contained_preset before setting any preset metadata for a preset"));
}

void APPDMetadataPrinter::invalidArgument(String const& argumentName, String const& message) {
    reportError(String(StringBuilder("Invalid argument ") + argumentName + ": " + message));
}

void APPDMetadataPrinter::error(String const& message) {
    reportError(message);
}

void APPDMetadataPrinter::markAsBank() {
    mBank = true;
}

void APPDMetadataPrinter::markAsContainer() {
    mContainer = true;
}

void APPDMetadataPrinter::beginContainedPreset(String const& path, String const& loadId) {
    // Remembers whether this is the first preset, so a missing container mark is reported once per
    // file and not for each preset.
    bool const presetOpenBefore = mInPreset;
    if (mInPreset) {
        // Must run before the fields are cleared, because it prints and counts them.
        end();
        mCreators.clear();
        mTags.clear();
        mDescription = String();
        mHasDeviceType = false;
        mDeviceType = 0;
        // In a bank the set holds for all presets. Otherwise a set given for the first preset is
        // dropped here, and the second starts again with the location's set.
        if (!mBank)
            mPluginIdSet = mLocationIdSet;
    }
    base::core::getOut()->writeLine(
        String(StringBuilder("    Begin Preset: path=\"") + path + "\" loadId=\"" + loadId + "\""));
    if (!presetOpenBefore && !mContainer)
        reportError(String("begin_contained_preset should only be called if the file has been marked as a "
                           "container file using set_file_flags"));
    if (mBank && !mPluginIdSet)
        reportError(String("set_plugin_id_set should be called before defining the presets within a bank"));
    mInPreset = true;
}

void APPDMetadataPrinter::setDeviceType(int32_t type) {
    checkPresetOpen();
    mDeviceType = type;
    mHasDeviceType = true;
}

void APPDMetadataPrinter::addTag(String const& tag) {
    checkPresetOpen();
    // An empty tag is skipped, but the check above has already run for it.
    if (!tag.isEmpty())
        mTags.push_back(tag);
}

void APPDMetadataPrinter::addCreator(String const& creator) {
    checkPresetOpen();
    if (!creator.isEmpty())
        mCreators.push_back(creator);
}

void APPDMetadataPrinter::setDescription(String const& description) {
    checkPresetOpen();
    mDescription = description;
}

// Has no open-preset check, since a bank names its set before the first preset. Null also replaces
// the location's set, and end() then reports that none is defined.
void APPDMetadataPrinter::setPluginIdSet(APPDDynamicLibrary::PluginIdSet* set) {
    if (mBank && mInPreset)
        reportError(String("Cannot set the plug-in id set on a preset within a bank"));
    else if (mBank && set)
        base::core::getOut()->writeLine(
            String(StringBuilder("      Bank for Plug-in: ") + set->getVendor() + " / " + set->getName()));
    mPluginIdSet = set;
}

void APPDMetadataPrinter::end() {
    base::core::OutputStream* out = base::core::getOut();
    if (mPluginIdSet)
        out->writeLine(
            String(StringBuilder("      Plug-in: ") + mPluginIdSet->getVendor() + " / " + mPluginIdSet->getName()));
    else
        reportError(String("No plug-in id set defined"));
    if (!mHasDeviceType) {
        // A type given by the preset wins; the set's default only fills the gap.
        if (mPluginIdSet && mPluginIdSet->hasDefaultDeviceType()) {
            mDeviceType = mPluginIdSet->getDefaultDeviceType();
            mHasDeviceType = true;
        } else {
            reportError(String("device type was not specified"));
        }
    }
    // The error list is never emptied: a later preset of the same file carries the earlier errors too.
    if (mErrors.empty())
        ++mResults->successCount;
    else
        mResults->errors.push_back({mErrors, mPath});
    // Comes after the count, so a preset with errors is still printed with what is known. With
    // three presets and an error in the second, successCount grows by 1 and errors by 2 entries.
    if (mHasDeviceType)
        out->writeLine(String(StringBuilder("      Device Type: ") + getDeviceTypeName(mDeviceType)));
    if (!mCreators.empty())
        printQuotedList("Creators", mCreators);
    if (!mTags.empty())
        printQuotedList("Tags", mTags);
    if (!mDescription.isEmpty())
        out->writeLine(String(StringBuilder("      Description: \"") + mDescription + "\""));
}

} // namespace plugin_host
