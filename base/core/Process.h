// Child processes, the editable environment handed to them, and the process's own environment.
//
// The engine starts its plug-in host processes through ChildProcess; the debugging aids start their
// dialog and debugger scripts through exec/execAndWait. A launched child gets SIGHUP when the launching
// process dies, so no host outlives the engine. Nothing here locks: the process environment follows
// the C library's rules (set variables during start-up, before other threads read them).
#pragma once

#include "base/core/Exception.h"
#include "base/core/Object.h"
#include "base/core/String.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace base::core {

class ProcessException : public Exception {
public:
    explicit ProcessException(String const& message, Exception const* cause = nullptr) : Exception(message, cause) {}
    QUENDA_EXCEPTION_CLONE(ProcessException)
};

// An ordered list of unique names with their values; the order is that of first insertion.
class Environment {
public:
    int getEnvVarCount() const { return static_cast<int>(mEntries.size()); }
    String getEnvVarName(int index) const { return mEntries[static_cast<size_t>(index)].name; }
    String getEnvVarValue(int index) const { return mEntries[static_cast<size_t>(index)].value; }
    int getEnvVarIndex(String const& name) const;
    String getEnvVar(String const& name, bool* found) const;
    void setEnvVar(String const& name, String const& value);
    void deleteEnvVar(String const& name);
    void addEnvironmentFromCurrentProcess();

private:
    struct Entry {
        String name;
        String value;
    };
    std::vector<Entry> mEntries;
};

// One child process. Not started: id 0; running: id > 0; collected by waitForExit: id 0 again.
// A child still running when its ChildProcess is destroyed is killed and collected.
class ChildProcess : public Object {
public:
    ChildProcess() = default;
    ~ChildProcess() override;

    // Starts arguments[0] (searched on the PATH); a null environment passes this process's own.
    void launch(std::vector<String> const& arguments, Environment* environment);
    // The whole waitpid status word, the stored one when nothing is left to wait for, or -1.
    int waitForExit();
    // Without blocking: true once the child has ended (it is then collected, as by waitForExit) or when
    // none was started.
    bool hasExited();
    void kill();
    // The running child's process id; 0 when none runs.
    int32_t getProcessId() const noexcept { return mProcessId.load(std::memory_order_acquire); }

private:
    // Read by kill() from other threads while the owner waits.
    std::atomic<int32_t> mProcessId{0};
    int32_t mStatus = 0;
};

// Starts the program and returns at once; the child is never collected.
void exec(std::vector<String> const& arguments);
// Starts the program, waits for it and returns its exit code (0 to 255; 255 when it could not start).
int execAndWait(std::vector<String> const& arguments);

String getEnvVar(String const& name, bool* found);
String getStringEnvVar(String const& name, String const& defaultValue);
int getInt32EnvVar(String const& name, int defaultValue);
// True exactly when the variable holds "true" (case included).
bool getBoolEnvVar(String const& name, bool defaultValue);
void setEnvVar(String const& name, String const& value);
void deleteEnvVar(String const& name);

String getUserName();
int32_t getProcessId();
// The kernel keeps 15 bytes and names the calling thread (the process, when called on the main thread).
void setProcessName(String const& name);

// A fresh name for a temporary file under "/tmp/" beginning with "test". The file is created empty
// (mode 0600), which is what reserves the name.
String getTemporaryFilename();
// The text of the current errno.
String getSystemError();

} // namespace base::core
