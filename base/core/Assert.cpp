/*
 * Turns a failed check into a text report and a decision about the process. assertionFailed writes
 * the report first, then follows the policy on top of the handler stack, which may throw, end the
 * process, ask in a dialog or tell the caller to break. Whether a debugger is attached sits in one
 * cached flag, filled once from the process status and updated later by the attach dialog. That
 * flag and the handler stack are function-local statics, built on first use, so initialisers in
 * other files can reach them before the statics here have run.
 */
#include "base/core/Assert.h"

#include "base/core/DebugMessageDialog.h"
#include "base/core/Process.h"
#include "base/core/ProcessStart.h"
#include "base/core/StandardStreams.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>

namespace base::core {

String APPLICATION_NAME QUENDA_AT_PROCESS_START_AFTER(2, 10);
std::atomic<bool> ARE_ASSERTIONS_ENABLED{true};
bool WAS_APPLICATION_STARTED_IN_DEBUG_MODE = false;

namespace {

// Not locked: a policy is pushed and popped by one thread while no other thread changes the stack.
std::deque<AssertionFailedHandler>& handlerStack() {
    static std::deque<AssertionFailedHandler> stack;
    return stack;
}

bool& debuggerAttachedFlag() {
    // The status file is read for this flag only once. A debugger that attaches later goes
    // unnoticed until launchDebuggerIfNeeded writes through the returned reference.
    static bool attached = checkHasAttachedDebugger();
    return attached;
}

// Computed during static initialisation, before main.
struct AssertionStateAtStart {
    AssertionStateAtStart() {
        handlerStack();
        debuggerAttachedFlag();
    }
};
AssertionStateAtStart const assertionStateAtStart QUENDA_AT_PROCESS_START_AFTER(2, 9);

void writeErrorLine(String const& text) {
    getError()->writeLine(text);
}

void appendProcess(StringBuilder& report) {
    // The builder's operator+ appends to the builder itself, so its result can be dropped. With
    // the name "demo" and process 42 the text is "[demo] 42", without a name just "42".
    if (!APPLICATION_NAME.isEmpty())
        report + "[" + APPLICATION_NAME + "] ";
    report + getProcessId();
}

void appendLocation(StringBuilder& report, char const* file, int line) {
    report + "\n\nFile: " + file + "\nLine: " + line + "\n\n" + getStackTrace();
}

} // namespace

String getAssertionErrorMessage(String const& condition, String const& message, char const* file, int line) {
    StringBuilder report("Assertion failed in process ");
    appendProcess(report);
    report + "\n\nCondition: " + condition;
    if (!message.isEmpty())
        report + "\n" + message;
    appendLocation(report, file, line);
    return String(report);
}

bool assertionFailed(String const& condition, String const& message, char const* file, int line, bool* skipAlways) {
    String report = getAssertionErrorMessage(condition, message, file, line);
    writeErrorLine(report);
    // Tested after the report is written, so a call for a site already marked still leaves its
    // text. A null pointer means the site cannot remember the choice.
    if (skipAlways && *skipAlways)
        return false;

    bool interactive = hasAttachedDebugger();
    // An empty stack counts as DIALOG_IF_INTERACTIVE, so by default a run without a debugger,
    // debug start or INTERACTIVE_ASSERTS ends here instead of waiting for an answer to a dialog.
    switch (getAssertionFailedHandler()) {
    case ALWAYS_DIALOG:
        break;
    case DIALOG_IF_INTERACTIVE:
        if (interactive || getBoolEnvVar(String("INTERACTIVE_ASSERTS"), false))
            break;
        std::abort();
    case THROW_EXCEPTION:
        throw AssertionFailedException(report);
    case BREAK_OR_ABORT:
    default:
        if (interactive)
            return true;
        std::abort();
    }

    DebugMessageDialog dialog;
    dialog.setTitle(String("Assertion Failed"));
    dialog.setMessage(report);
    dialog.setSize(800, 400);
    dialog.addOption(String("Skip"), 0);
    dialog.addOption(String("Skip Always"), 1);
    dialog.addOption(String("Throw"), 2);
    dialog.addOption(String("Abort"), 3);
    dialog.addOption(String("Break"), 4);
    dialog.setDefaultOptionId(4);
    switch (dialog.show()) {
    case 0:
        return false;
    case 1:
        // QUENDA_ASSERT_IMPL keeps one static flag per assertion site, so this choice silences
        // that site alone for the rest of the run. The macro reads the flag again right after the
        // call and then logs the assertion as ignored.
        if (skipAlways)
            *skipAlways = true;
        return false;
    case 2:
        throw AssertionFailedException(report);
    case 3:
        std::abort();
    case 4:
        break;
    // An unknown id is handled like Break.
    default:
        writeErrorLine(String("Unknown option chosen"));
        break;
    }
    launchDebuggerIfNeeded();
    return true;
}

void assertionIgnored(String const& condition, String const& message, char const* file, int line) {
    writeErrorLine(
        String(StringBuilder("Assertion ignored: ") + getAssertionErrorMessage(condition, message, file, line)));
}

void releaseCheckFailed(String const& condition, String const& message, char const* file, int line) {
    writeErrorLine(getAssertionErrorMessage(condition, message, file, line));
    // std::abort runs no destructors or exit handlers, so text still buffered in the stream could
    // be lost without this flush.
    getError()->flush();
    std::abort();
}

void abort(String const& message, char const* file, int line) {
    StringBuilder report("Abort in process ");
    appendProcess(report);
    if (!message.isEmpty())
        report + "\n" + message;
    appendLocation(report, file, line);
    writeErrorLine(String(report));
    getError()->flush();
    // The qualification matters: a plain abort in this namespace finds the three-argument function
    // above.
    std::abort();
}

void pushAssertionFailedHandler(AssertionFailedHandler handler) {
    handlerStack().push_back(handler);
}

void popAssertionInteractionMode() {
    // pop_back on an empty deque is undefined, so an unmatched pop does nothing and the default
    // policy stays in force.
    if (!handlerStack().empty())
        handlerStack().pop_back();
}

AssertionFailedHandler getAssertionFailedHandler() {
    return handlerStack().empty() ? DIALOG_IF_INTERACTIVE : handlerStack().back();
}

bool checkHasAttachedDebugger() {
    return checkHasAttachedDebugger("/proc/self/status");
}

bool checkHasAttachedDebugger(char const* statusFilePath) {
    static constexpr char PREFIX[] = "TracerPid:\t";
    static constexpr size_t PREFIX_LENGTH = sizeof PREFIX - 1;
    std::ifstream status(statusFilePath);
    std::string line;
    while (std::getline(status, line)) {
        // The prefix is 11 characters long, tab included, and the number starts right behind it:
        // "TracerPid:\t1234" gives 1234 and so true, "TracerPid:\t0" gives false. If the file
        // cannot be opened or has no such line, the loop ends and the answer is false.
        if (line.size() >= PREFIX_LENGTH && strncasecmp(line.c_str(), PREFIX, PREFIX_LENGTH) == 0)
            return std::strtol(line.c_str() + PREFIX_LENGTH, nullptr, 10) != 0;
    }
    return false;
}

bool hasAttachedDebugger() {
    return debuggerAttachedFlag() || WAS_APPLICATION_STARTED_IN_DEBUG_MODE;
}

bool launchDebugger() {
    exec({String("launch-debugger"), String(StringBuilder() + getProcessId())});
    DebugMessageDialog dialog;
    dialog.setTitle(String("Waiting for debugger to connect"));
    dialog.setMessage(String("Click ok once the debugger has attached itself"));
    dialog.addOption(String("Ok"), 0);
    dialog.addOption(String("Cancel"), 1);
    // Only Ok counts as attached; the status file is not read again to confirm it.
    return dialog.show() == 0;
}

void launchDebuggerIfNeeded() {
    // Ends once the flag is set or the user picks Continue. Cancel in launchDebugger leaves the
    // flag false, so the question comes back, as it does after an invalid choice.
    while (!debuggerAttachedFlag()) {
        DebugMessageDialog dialog;
        dialog.setTitle(String("Attach debugger"));
        dialog.setMessage(String(
            StringBuilder("You can now attach a debugger to process ") + getProcessId() +
            ":\n\nClick Break if you have manually attached a debugger to this process\n\nClick Launch Debugger to "
            "launch a debugger and connect to this process.\n\nNote: Launch Debugger requires that a script "
            "'launch-debugger' be present on your path and accepts the pid as first argument."));
        dialog.addOption(String("Abort"), 0);
        dialog.addOption(String("Break"), 1);
        dialog.addOption(String("Launch Debugger"), 2);
        dialog.addOption(String("Continue"), 3);
        dialog.setDefaultOptionId(2);
        int choice = dialog.show();
        switch (choice) {
        case 0:
            std::abort();
        case 1:
            debuggerAttachedFlag() = true;
            break;
        case 2:
            debuggerAttachedFlag() = launchDebugger();
            break;
        case 3:
            return;
        default:
            writeErrorLine(String(StringBuilder("Invalid choice chosen: ") + choice));
            break;
        }
    }
}

String getStackTrace() {
    void* frames[100];
    int count = backtrace(frames, 100);
    // Returns one malloc block holding both the pointers and the texts, so the single free at the
    // end releases everything. On null each frame is shown as "?".
    char** symbols = backtrace_symbols(frames, count);
    StringBuilder trace;
    for (int i = 0; i < count; ++i) {
        trace + i + ".    ";
        char const* symbol = symbols ? symbols[i] : "?";
        char const* open = std::strchr(symbol, '(');
        char const* plus = open ? std::strchr(open, '+') : nullptr;
        bool done = false;
        // A symbol line looks like "app(_ZN3fooEv+0x1a) [address]", and the part between '(' and
        // '+' is the mangled name, here giving "foo()". In "app(+0x1a)" that part is empty, so the
        // whole line is printed, as it is when demangling fails, for instance for the C name
        // "main".
        if (open && plus && plus > open + 1) {
            std::string mangled(open + 1, plus);
            int status = 0;
            char* demangled = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
            if (status == 0 && demangled) {
                trace + demangled;
                done = true;
            }
            // The demangler allocated this text; free accepts the null it returns on failure.
            std::free(demangled);
        }
        if (!done)
            trace + symbol;
        trace + "\n";
    }
    std::free(symbols);
    return String(trace);
}

} // namespace base::core
