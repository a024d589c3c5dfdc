// Assertions, release checks and fatal states.
//
// An assertion site checks its condition only while ARE_ASSERTIONS_ENABLED is true; a failure is
// reported on the error stream and then handled by the policy on top of the handler stack (ignore,
// throw AssertionFailedException, ask in a dialog, break, or end the process). A release check and
// a fatal state (`abort`) always end the process after reporting. Also here: the crash handler
// (installed first thing in main by applicationStarting), the debugger detection and the stack-trace
// formatter. Any thread; the handler stack is changed by one thread at a time.
#pragma once

#include "base/core/String.h"
#include "base/core/StringBuilder.h"

#include <atomic>
#include <deque>

namespace base::core {

extern String APPLICATION_NAME;
// Read by every thread while the engine configuration may set it on its own: an atomic flag.
extern std::atomic<bool> ARE_ASSERTIONS_ENABLED;
extern bool WAS_APPLICATION_STARTED_IN_DEBUG_MODE;

enum AssertionFailedHandler : int32_t {
    BREAK_OR_ABORT = 0,
    THROW_EXCEPTION = 1,
    DIALOG_IF_INTERACTIVE = 2,
    ALWAYS_DIALOG = 3,
};

// Not part of the Exception tree on purpose: it carries only the full report.
class AssertionFailedException {
public:
    explicit AssertionFailedException(String report) : mReport(std::move(report)) {}
    String const& getMessage() const { return mReport; }

private:
    String mReport;
};

String getAssertionErrorMessage(String const& condition, String const& message, char const* file, int line);
// Returns true when the caller should break into the debugger.
bool assertionFailed(String const& condition, String const& message, char const* file, int line, bool* skipAlways);
void assertionIgnored(String const& condition, String const& message, char const* file, int line);
[[noreturn]] void releaseCheckFailed(String const& condition, String const& message, char const* file, int line);
[[noreturn]] void abort(String const& message, char const* file, int line);

void pushAssertionFailedHandler(AssertionFailedHandler handler);
void popAssertionInteractionMode();
AssertionFailedHandler getAssertionFailedHandler();

// Reads "/proc/self/status": whether its TracerPid is not 0.
bool checkHasAttachedDebugger();
// The same for another file in the status format.
bool checkHasAttachedDebugger(char const* statusFilePath);
// True when a debugger is attached (as far as known) or the application was started in debug mode.
bool hasAttachedDebugger();
// Starts "launch-debugger <pid>" from the PATH and waits for the developer's word that it attached.
bool launchDebugger();
// Asks, as long as no debugger is known to be attached, whether to abort, break, launch one or continue.
void launchDebuggerIfNeeded();
// Up to 100 frames of the calling thread, one line each: "<index>.    <demangled name or symbol line>".
String getStackTrace();

// The first call of each program's main: sets APPLICATION_NAME, then installs the crash handler.
void applicationStarting(String const& name);
// From now on a SIGSEGV, a SIGBUS or an uncaught exception leaves APPLICATION_NAME + "_CRASH.txt" with a
// stack trace in the current directory and ends the process with exit code 1. The file name is taken
// from APPLICATION_NAME here, when the handler is installed. The handler runs on an alternate signal
// stack, so that a stack overflow is reported too; that stack is set up for the calling thread, and
// every thread the base library starts has its own (ThreadCrashSignalStack).
void installCrashHandler();
// The calling thread's alternate signal stack for the crash handler while this lives, so that a stack
// overflow on that thread is reported too. A large enough one set up before (by a sanitizer runtime) is
// kept; the one that was there before is put back at the end. base::core::Thread holds one around run.
class ThreadCrashSignalStack {
public:
    ThreadCrashSignalStack();
    ~ThreadCrashSignalStack();
    ThreadCrashSignalStack(ThreadCrashSignalStack const&) = delete;
    ThreadCrashSignalStack& operator=(ThreadCrashSignalStack const&) = delete;

private:
    void* mMemory = nullptr;
    void* mPreviousStack = nullptr;
    size_t mPreviousSize = 0;
    bool mPreviousDisabled = true;
};
// Stores to address 0 (a SIGSEGV), then traps.
[[noreturn]] void simulateCrash();
inline void createMiniDumpAtCurrentPositionOnStack() {}
inline void doNothing() {}
inline void initWindowsCRTDebugSettings() {}

// A breakpoint trap: stops in an attached debugger, which can continue from it.
inline void breakIntoDebugger() {
#if defined(__i386__) || defined(__x86_64__)
    asm volatile("int3");
#else
    __builtin_trap();
#endif
}

} // namespace base::core

#define QUENDA_ASSERT_IMPL(condition, conditionText, message)                                                          \
    do {                                                                                                               \
        static bool quendaSkipAlways_ = false;                                                                         \
        if (::base::core::ARE_ASSERTIONS_ENABLED && !quendaSkipAlways_ && !(condition)) {                              \
            if (::base::core::assertionFailed(::base::core::String(conditionText), ::base::core::String(message),      \
                                              __FILE__, __LINE__, &quendaSkipAlways_))                                 \
                ::base::core::breakIntoDebugger();                                                                     \
            if (quendaSkipAlways_)                                                                                     \
                ::base::core::assertionIgnored(::base::core::String(conditionText), ::base::core::String(message),     \
                                               __FILE__, __LINE__);                                                    \
        }                                                                                                              \
    } while (false)

// QUENDA_ASSERT(condition, message): message is anything a String can be built from.
#define QUENDA_ASSERT(condition, message) QUENDA_ASSERT_IMPL(condition, #condition, message)
// An unconditional failure, reported with the condition text "false".
#define QUENDA_ASSERT_FAILED(message) QUENDA_ASSERT_IMPL(false, "false", message)

#define QUENDA_RELEASE_CHECK(condition, message)                                                                       \
    do {                                                                                                               \
        if (::base::core::ARE_ASSERTIONS_ENABLED && !(condition))                                                      \
            ::base::core::releaseCheckFailed(::base::core::String(#condition), ::base::core::String(message),          \
                                             __FILE__, __LINE__);                                                      \
    } while (false)

// Ends the process: "Fatal state: " for a system call that must not fail, "Illegal state: " for misuse.
#define QUENDA_FATAL_STATE(reason)                                                                                     \
    ::base::core::abort(::base::core::String(::base::core::StringBuilder("Fatal state: ") + (reason)), __FILE__,       \
                        __LINE__)
#define QUENDA_ILLEGAL_STATE(reason)                                                                                   \
    ::base::core::abort(::base::core::String(::base::core::StringBuilder("Illegal state: ") + (reason)), __FILE__,     \
                        __LINE__)
