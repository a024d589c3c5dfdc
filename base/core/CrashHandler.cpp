// The crash handler: SIGSEGV, SIGBUS and uncaught exceptions leave APPLICATION_NAME + "_CRASH.txt".
//
// The signal handler may run on an overflowed stack, in a thread that was interrupted inside malloc, or
// while another thread crashes too. So it runs on an alternate signal stack and uses only
// async-signal-safe calls: open, write, close, backtrace (libgcc is loaded at installation, so the first
// backtrace in a crash does not have to dlopen it) and backtrace_symbols_fd. The frames therefore carry
// the raw symbol lines, not demangled names. The file is opened without following a symbolic link
// and is readable by its owner only.

#include "base/core/Assert.h"

#include "base/core/Exception.h"
#include "base/core/SignalSafeWrite.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace base::core {

namespace {

constexpr int MAX_FRAMES = 100;
constexpr size_t ALTERNATE_STACK_SIZE = 256 * 1024;

// Filled at installation: the signal handler must not allocate to build the name.
char gCrashFileName[4096];
std::atomic<bool> gSignalHandled{false};
std::atomic<bool> gTerminateHandled{false};

int openCrashFile() {
    int fd;
    do {
        fd = ::open(gCrashFileName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// "<index>.    " without printf.
void writeFrameIndex(int fd, int index) {
    char text[16];
    char* end = text + sizeof text;
    char* p = end;
    std::memcpy(p -= 5, ".    ", 5);
    do {
        *--p = static_cast<char>('0' + index % 10);
        index /= 10;
    } while (index > 0);
    writeWhole(fd, p, static_cast<size_t>(end - p));
}

// Async-signal-safe.
void writeStackFrames(int fd) {
    void* frames[MAX_FRAMES];
    int count = backtrace(frames, MAX_FRAMES);
    for (int i = 0; i < count; ++i) {
        writeFrameIndex(fd, i);
        backtrace_symbols_fd(&frames[i], 1, fd);
    }
}

void crashSignalHandler(int) {
    // SA_NODEFER lets a second crash (in another thread, or in this handler) reach this line at once.
    if (!gSignalHandled.exchange(true)) {
        int savedErrno = errno;
        int fd = openCrashFile();
        if (fd >= 0) {
            writeStackFrames(fd);
            ::close(fd);
        }
        errno = savedErrno;
    }
    std::quick_exit(1);
}

String describeCurrentException() {
    std::exception_ptr current = std::current_exception();
    if (current) {
        try {
            std::rethrow_exception(current);
        } catch (Exception const& e) {
            return e.getMessage();
        } catch (std::exception const& e) {
            return String(e.what());
        } catch (...) {
        }
    }
    return String("unknown...");
}

void terminateHandler() {
    if (!gTerminateHandled.exchange(true)) {
        // Not a signal handler: the demangled trace and the exception text may be built normally.
        std::string text;
        try {
            text = String(StringBuilder("Terminated due to exception: ") + describeCurrentException() + "\n" +
                          getStackTrace())
                       .getStdString();
        } catch (...) {
            text = "Terminated due to exception: unknown...\n";
        }
        int fd = openCrashFile();
        if (fd >= 0) {
            writeWhole(fd, text.data(), text.size());
            ::close(fd);
        }
    }
    std::quick_exit(1);
}

// The handler must still run when the crash is a stack overflow. An alternate stack installed before
// (by a sanitizer runtime, or an earlier call) is kept when it is large enough. Returns the memory of
// the stack set up, null when none was; previous receives the stack that was there.
void* installAlternateSignalStack(stack_t* previous) {
    stack_t current;
    if (sigaltstack(nullptr, &current) != 0)
        return nullptr;
    if (previous)
        *previous = current;
    if (!(current.ss_flags & SS_DISABLE) && current.ss_size >= ALTERNATE_STACK_SIZE)
        return nullptr;
    void* memory = mmap(nullptr, ALTERNATE_STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    stack_t stack;
    stack.ss_sp = memory;
    stack.ss_size = ALTERNATE_STACK_SIZE;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, ALTERNATE_STACK_SIZE);
        return nullptr;
    }
    return memory;
}

} // namespace

ThreadCrashSignalStack::ThreadCrashSignalStack() {
    stack_t previous;
    std::memset(&previous, 0, sizeof previous);
    previous.ss_flags = SS_DISABLE;
    mMemory = installAlternateSignalStack(&previous);
    mPreviousStack = previous.ss_sp;
    mPreviousSize = previous.ss_size;
    mPreviousDisabled = (previous.ss_flags & SS_DISABLE) != 0;
}

ThreadCrashSignalStack::~ThreadCrashSignalStack() {
    if (!mMemory)
        return;
    // The stack that was there before goes back (a sanitizer runtime frees its own at the thread's end,
    // and must not find ours).
    stack_t previous;
    std::memset(&previous, 0, sizeof previous);
    if (mPreviousDisabled) {
        previous.ss_flags = SS_DISABLE;
    } else {
        previous.ss_sp = mPreviousStack;
        previous.ss_size = mPreviousSize;
    }
    if (sigaltstack(&previous, nullptr) == 0)
        munmap(mMemory, ALTERNATE_STACK_SIZE);
}

void installCrashHandler() {
    std::string name = APPLICATION_NAME.getStdString() + "_CRASH.txt";
    size_t length = name.size() < sizeof gCrashFileName - 1 ? name.size() : sizeof gCrashFileName - 1;
    std::memcpy(gCrashFileName, name.data(), length);
    gCrashFileName[length] = 0;

    // The first backtrace loads libgcc; a crash must not be the first.
    void* frames[1];
    backtrace(frames, 1);

    // The calling thread keeps its stack for the life of the process; the threads the base library
    // starts set up their own (ThreadCrashSignalStack).
    installAlternateSignalStack(nullptr);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = crashSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
    std::set_terminate(terminateHandler);
}

void applicationStarting(String const& name) {
    APPLICATION_NAME = name;
    installCrashHandler();
}

// Sanitizers would report the null store themselves instead of letting it raise SIGSEGV.
__attribute__((no_sanitize("address", "undefined"))) void simulateCrash() {
    // Read through a volatile so that the compiler cannot see the null pointer and replace the store.
    static volatile uintptr_t const zero = 0;
    *reinterpret_cast<int volatile*>(zero) = 0;
    __builtin_trap();
}

} // namespace base::core
