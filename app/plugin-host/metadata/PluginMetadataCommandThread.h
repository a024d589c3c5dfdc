// The metadata service of the plug-in host program: reads the desktop application's questions from the
// service socket and answers them. Plug-in modules (command 1) are loaded and described on the plug-in
// host's main thread; APPD libraries (commands 2 and 3) are loaded and parsed on this thread.
//
// Threads: this thread reads every command; answers come from this thread and from the host's main
// thread, each written whole under the answer lock, so two answers never interleave on the socket. The
// same lock keeps the process-wide APPD calls (appd_init, parses) one at a time. Life: created and
// started by the "metadata" action after the service handshake -> runs until command 4 or an
// unrecognised command (a read failure ends the process with status 1) -> joined once the host loop
// has returned.
#pragma once

#include "app/plugin-host/appd/APPDDynamicLibrary.h"
#include "base/core/InputStream.h"
#include "base/core/Mutex.h"
#include "base/core/OutputStream.h"
#include "base/core/String.h"
#include "base/core/Thread.h"

#include <cstdint>
#include <vector>

class PluginHost;
enum class PluginApiType : int32_t;

namespace plugin_host {

class PluginMetadataCommandThread : public base::core::Thread {
public:
    static constexpr uint8_t COMMAND_PLUGIN_METADATA = 1;
    static constexpr uint8_t COMMAND_APPD_LIBRARY = 2;
    static constexpr uint8_t COMMAND_PRESET_METADATA = 3;
    static constexpr uint8_t COMMAND_STOP = 4;

    static constexpr uint8_t ANSWER_OK = 0;
    static constexpr uint8_t ANSWER_ERROR = 1;
    static constexpr uint8_t ANSWER_DEVICE = 2;
    static constexpr uint8_t ANSWER_END_OF_DEVICES = 3;
    static constexpr uint8_t ANSWER_DEVICE_ERROR = 4;

    PluginMetadataCommandThread(base::core::SmartPtr<PluginHost> host, base::core::SmartPtr<base::core::InputStream> in,
                                base::core::SmartPtr<base::core::OutputStream> out);

    void run() override;

private:
    struct LoadedAPPDLibrary {
        base::core::String path;
        base::core::SmartPtr<APPDDynamicLibrary> library;
    };

    // One command; false once the loop must end. Throws what reading or writing throws.
    bool processCommand();
    // Main thread: the answer to command 1.
    void answerPluginMetadata(PluginApiType apiType, base::core::String const& path);
    // Under the answer lock: the cached library, loaded on first use; null after an error answer.
    APPDDynamicLibrary* getLibrary(base::core::String const& path);
    // Under the answer lock.
    void reportError(int32_t code, base::core::String const& message);
    void stopHost();

    base::core::SmartPtr<PluginHost> mHost;
    base::core::SmartPtr<base::core::InputStream> mIn;
    base::core::SmartPtr<base::core::OutputStream> mOut;
    std::vector<LoadedAPPDLibrary> mLibraries;
    base::core::Mutex mAnswerLock;
    bool mStopPosted = false;
};

} // namespace plugin_host
