#include "app/plugin-host/appd/APPDConsole.h"

#include "app/plugin-host/appd/APPDDynamicLibrary.h"
#include "app/plugin-host/appd/APPDMetadataPrinter.h"
#include "base/core/Exception.h"
#include "base/core/FileSystem.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <vector>

using base::core::FilePath;
using base::core::LocalFileSystem;
using base::core::String;
using base::core::StringBuilder;

namespace plugin_host {

namespace {

String quoted(String const& text) {
    return String(StringBuilder("\"") + text + "\"");
}

// The first type linked to the location that lists exactly this extension and can parse; null when
// none does (the file is then not one of the location's presets).
APPDDynamicLibrary::FileType const* findFileType(APPDDynamicLibrary::PresetLocation const& location,
                                                 String const& extension) {
    for (APPDDynamicLibrary::FileType const* type : location.getFileTypes()) {
        if (!type->hasParseFunction())
            continue;
        for (String const& candidate : type->getExtensions())
            if (candidate == extension)
                return type;
    }
    return nullptr;
}

void walk(FilePath const& path, APPDDynamicLibrary::PresetLocation const& location, APPDScanResults& results) {
    base::core::LocalFileSystem& files = base::core::fs;
    String const native = LocalFileSystem::filePathToNative(path);
    if (files.isFile(path)) {
        String const name = path.getName();
        uint64_t const dot = name.lastIndexOf(base::core::Char('.'));
        String const extension = dot == String::NoIndex ? String() : name.substring(dot + 1);
        APPDDynamicLibrary::FileType const* type = findFileType(location, extension);
        if (!type)
            return;
        base::core::getOut()->writeLine(String(StringBuilder("\n   Found preset file ") + quoted(native)));
        APPDMetadataPrinter printer(native, &results, location.getPluginIdSet());
        type->parseMetadata(native, &printer);
    } else if (files.isDirectory(path)) {
        for (FilePath const& child : files.listChildPaths(path))
            walk(child, location, results);
    } else {
        base::core::getError()->writeLine(String(StringBuilder(native) + " is not a file or directory"));
    }
}

void printDeclarations(APPDDynamicLibrary const& library) {
    base::core::OutputStream* out = base::core::getOut();
    if (!library.getPluginIdSets().empty()) {
        out->writeString("\n\nPlug-in id sets:\n");
        for (auto const& set : library.getPluginIdSets()) {
            StringBuilder line;
            line + "   vendor: " + quoted(set->getVendor()) + " name: " + quoted(set->getName());
            if (set->hasDefaultDeviceType())
                line + " default device type: " + APPDMetadataPrinter::getDeviceTypeName(set->getDefaultDeviceType());
            out->writeLine(line);
            for (auto const& [id, format] : set->getPluginIds())
                out->writeLine(String(StringBuilder("      ") + APPDMetadataPrinter::getPluginFormatName(format) +
                                      ": " + quoted(id)));
        }
    }
    if (!library.getFileTypes().empty()) {
        out->writeString("\n\nFile types:\n");
        // No line ends: several file types run on into one line.
        for (auto const& type : library.getFileTypes()) {
            StringBuilder text;
            text + "   id: " + quoted(type->getId()) + " name: " + quoted(type->getName()) + " extensions: [";
            for (String const& extension : type->getExtensions())
                text + quoted(extension);
            if (!type->hasParseFunction())
                text + " (no parse function)";
            text + "]";
            out->writeString(text);
        }
    }
    if (!library.getPresetLocations().empty()) {
        out->writeString("\n\nPreset locations:\n");
        for (auto const& location : library.getPresetLocations()) {
            StringBuilder line;
            line + "   path: " + quoted(location->getPath());
            if (location->getUserPresetsFlag())
                line + " (user-presets)";
            out->writeLine(line);
            for (APPDDynamicLibrary::FileType const* type : location->getFileTypes())
                out->writeLine(String(StringBuilder("      File type: ") + type->getId()));
        }
    }
}

} // namespace

int testAPPD(String const& path, bool scan) {
    base::core::SmartPtr<APPDDynamicLibrary> library(new APPDDynamicLibrary);
    try {
        library->load(path);
    } catch (base::core::IOException const& e) {
        base::core::getError()->writeLine(
            String(StringBuilder("Error loading APPD library ") + path + ": " + e.getMessage()));
        return 1;
    }
    base::core::OutputStream* out = base::core::getOut();
    out->writeLine(String(StringBuilder("Successfully loaded APPD library ") + path));
    printDeclarations(*library);

    int errorCount = 0;
    if (scan && !library->getPresetLocations().empty()) {
        APPDScanResults results;
        for (auto const& location : library->getPresetLocations()) {
            out->writeLine(
                String(StringBuilder("\n\nScanning preset location ") + quoted(location->getPath()) + "..."));
            walk(LocalFileSystem::filePathFromNative(location->getPath()), *location, results);
        }
        if (!results.errors.empty()) {
            out->writeLine(
                String(StringBuilder("\n") + static_cast<int>(results.errors.size()) + " preset files had errors:"));
            for (auto const& record : results.errors) {
                out->writeLine();
                out->writeLine(record.path);
                for (String const& message : record.messages)
                    out->writeLine(String(StringBuilder("   ") + message));
            }
        }
        // "succussfully" as the tools' users have always seen it.
        out->writeLine(String(StringBuilder("\n") + results.successCount + " preset files succussfully parsed"));
        out->writeLine(String(StringBuilder() + static_cast<int>(results.errors.size()) + " preset files had errors"));
        errorCount = static_cast<int>(results.errors.size());
    }
    out->flush();
    return errorCount;
}

} // namespace plugin_host
