/*
 * Reads commands from one stream in a loop and writes binary answers to another. Library and
 * preset requests are handled on the reading thread, while a plug-in request is only read there
 * and then queued to the host, so a later library request may be answered first. A library or
 * plug-in that does not load gives an error answer and the loop goes on; a failed read or write
 * ends the process. When the loop ends without an exception, one shutdown task is left in the
 * host's queue.
 */
#include "app/plugin-host/metadata/PluginMetadataCommandThread.h"

#include "base/core/Exception.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/plugin/Plugin.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginHost.h"

#include <cstdlib>

using base::core::LockGuard;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace plugin_host {

namespace {

// Ends the whole process from whichever thread met the error: after a half-read command or a
// half-written answer the two sides no longer agree on where the next one starts.
[[noreturn]] void readerFailed(base::core::Exception const& e) {
    base::core::getError()->writeLine(
        String(StringBuilder("Plugin host metadata command reader error: ") + e.getMessage()));
    base::core::getOut()->flush();
    std::exit(1);
}

} // namespace

PluginMetadataCommandThread::PluginMetadataCommandThread(SmartPtr<PluginHost> host,
                                                         SmartPtr<base::core::InputStream> in,
                                                         SmartPtr<base::core::OutputStream> out)
    : mHost(std::move(host)), mIn(std::move(in)), mOut(std::move(out)) {}

void PluginMetadataCommandThread::run() {
    try {
        while (processCommand()) {
        }
    } catch (base::core::Exception const& e) {
        readerFailed(e);
    }
    base::core::getOut()->writeLine("PluginHost: Finished processing metadata commands");
    // After the stop command the host's loop may already have ended and closed its queue: one stop task
    // is enough, and it runs after every answer queued before it.
    if (!mStopPosted)
        stopHost();
}

// Shutdown is queued instead of called, so it runs on the host's own thread and behind the answers
// already waiting there. The raw pointer stays valid because runMetadataAction holds its own
// reference to the host until after the loop has returned.
void PluginMetadataCommandThread::stopHost() {
    PluginHost* host = mHost.get();
    host->asyncExec([host]() { host->shutdown(); });
}

bool PluginMetadataCommandThread::processCommand() {
    uint8_t const command = mIn->readByte();
    switch (command) {
    case COMMAND_PLUGIN_METADATA: {
        auto const apiType = static_cast<PluginApiType>(mIn->readByte());
        // Throws for a type other than 0 and 1, which ends the service.
        PluginApi::getForApiType(apiType);
        String const path = mIn->readBinaryString();
        // The task keeps a reference to this object and its own copy of the path, since both must
        // last until the host's thread gets to it.
        SmartPtr<PluginMetadataCommandThread> self(this);
        mHost->asyncExec([self, apiType, path]() { self->answerPluginMetadata(apiType, path); });
        return true;
    }
    case COMMAND_APPD_LIBRARY: {
        // The command is read whole before the lock is taken, so a slow sender does not hold back
        // an answer from the main thread.
        String const path = mIn->readBinaryString();
        LockGuard guard(mAnswerLock);
        if (APPDDynamicLibrary* library = getLibrary(path)) {
            mOut->writeByte(ANSWER_OK);
            library->sendLibraryInfo(mOut.get());
            mOut->flush();
        }
        // A failed load has already been answered by getLibrary, so the loop goes on either way.
        return true;
    }
    case COMMAND_PRESET_METADATA: {
        String const presetPath = mIn->readBinaryString();
        String const libraryPath = mIn->readBinaryString();
        String const fileTypeId = mIn->readBinaryString();
        LockGuard guard(mAnswerLock);
        APPDDynamicLibrary* library = getLibrary(libraryPath);
        if (!library)
            return true;
        APPDDynamicLibrary::FileType const* type = library->getFileType(fileTypeId);
        if (!type) {
            reportError(
                0, String(StringBuilder("No preset file type found with id ") + fileTypeId + " in " + libraryPath));
            return true;
        }
        // Once this byte is out the answer can no longer become an error answer. An exception from
        // the parse below therefore leaves processCommand and ends the process with status 1.
        mOut->writeByte(ANSWER_OK);
        type->sendPresetMetadata(presetPath, mOut.get());
        mOut->flush();
        return true;
    }
    case COMMAND_STOP:
        stopHost();
        mStopPosted = true;
        return false;
    default:
        // The length of an unknown command is not known, so it cannot be skipped and the loop has
        // to end. No stop task was queued here, which leaves that to run.
        base::core::getError()->writeLine(
            String(StringBuilder("PluginHost: Unrecognized command ") + static_cast<int>(command)));
        return false;
    }
}

APPDDynamicLibrary* PluginMetadataCommandThread::getLibrary(String const& path) {
    // Exact text: a path that differs in letter case is another library entry.
    for (LoadedAPPDLibrary const& entry : mLibraries)
        if (entry.path == path)
            return entry.library.get();
    SmartPtr<APPDDynamicLibrary> library(new APPDDynamicLibrary);
    try {
        library->load(path);
    } catch (base::core::Exception const& e) {
        reportError(0, String(StringBuilder("Could not open APPD library ") + path + ": " + e.getMessage()));
        return nullptr;
    }
    // Reached only after a successful load, so a path that failed is tried afresh at the next
    // request. Entries are never removed and the vector holds references, so the returned pointer
    // stays valid when the vector grows.
    mLibraries.push_back({path, library});
    return library.get();
}

// The same text goes to the error stream and to the application. The bytes are the tag 1, the code
// and then the message.
void PluginMetadataCommandThread::reportError(int32_t code, String const& message) {
    base::core::getError()->writeLine(message);
    mOut->writeByte(ANSWER_ERROR);
    mOut->writeInt32(code);
    mOut->writeBinaryString(message);
    mOut->flush();
}

// A full answer is the OK byte, the listed flag, one record for each device, the end byte, the
// APPD flag and, if that is set, the library's declarations. A device that fails costs only its
// own record; a module that fails gives an error answer instead.
void PluginMetadataCommandThread::answerPluginMetadata(PluginApiType apiType, String const& path) {
    try {
        PluginApi* api = PluginApi::getForApiType(apiType);
        base::core::getOut()->writeLine(
            String(StringBuilder("PluginHost: Reading ") + api->getName() + " plugin metadata for " + path));
        // Held until the answer is complete, loading of the plug-in included, so a library request
        // on the other thread waits that long.
        LockGuard guard(mAnswerLock);
        Plugin* plugin = nullptr;
        std::vector<String> deviceIds;
        bool listed = false;
        try {
            plugin = mHost->getPlugin(apiType, path);
            if (!plugin)
                throw PluginException(String(StringBuilder("Could not load plug-in ") + path));
            // The ids are gathered before the OK byte is written, while a failure can still be
            // sent as an error answer for the whole module.
            listed = plugin->listDeviceIds(deviceIds);
        } catch (PluginException const& e) {
            // Plug-in errors carry kind code 0: the hosting code defines no other kinds.
            reportError(0, e.getMessage());
            return;
        } catch (base::core::Exception const& e) {
            reportError(0,
                        String(StringBuilder("PluginHost: Could not list devices in ") + path + ": " + e.getMessage()));
            return;
        }
        mOut->writeByte(ANSWER_OK);
        mOut->writeBool(listed);
        for (String const& id : deviceIds) {
            SmartPtr<PluginMetadata> metadata;
            String failure;
            bool failed = false;
            // Metadata is fetched in full before its tag is written, so a failing device never
            // leaves half a record behind. The writes stand outside this try: a broken socket must
            // not be taken for a device error.
            try {
                metadata = plugin->getMetadata(id);
                if (!metadata) {
                    failed = true;
                    failure = String("No metadata");
                }
            } catch (base::core::Exception const& e) {
                failed = true;
                failure = e.getMessage();
            }
            if (failed) {
                base::core::getError()->writeLine(
                    String(StringBuilder("PluginHost: Error getting plugin metadata for ") + id + ": " + failure));
                mOut->writeByte(ANSWER_DEVICE_ERROR);
                mOut->writeBinaryString(id);
                mOut->writeBinaryString(failure);
            } else {
                mOut->writeByte(ANSWER_DEVICE);
                metadata->write(mOut.get());
            }
            mOut->flush();
        }
        // The number of devices is not sent beforehand, so this byte is what tells the reader that
        // the list is over.
        mOut->writeByte(ANSWER_END_OF_DEVICES);
        mOut->flush();

        // The module's own library, borrowed: the temporary object never closes it.
        SmartPtr<APPDDynamicLibrary> own(new APPDDynamicLibrary);
        bool supported = false;
        if (void* handle = plugin->getDynamicLibraryPointer()) {
            try {
                // Loaded before the flag is written, so that a true flag is followed by
                // declarations that were accepted.
                own->loadFromPointer(handle);
                supported = true;
            } catch (base::core::Exception const&) {
                // No appd_init, or a declaration it made was rejected: the module has no APPD support.
            }
        }
        mOut->writeBool(supported);
        if (supported) {
            base::core::getOut()->writeLine(String(StringBuilder("Detected APPD support in ") + path));
            own->sendLibraryInfo(mOut.get());
        }
        mOut->flush();
    } catch (base::core::Exception const& e) {
        // Writing the answer failed: the application has gone away.
        readerFailed(e);
    }
}

} // namespace plugin_host
