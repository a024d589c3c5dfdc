/*
 * Checks processes, environment variables, clocks and dynamic libraries against the running Linux
 * system, using real programs, /proc and the C library instead of mocks. Text that the code and
 * its children write is redirected into a temporary file by CapturedDescriptor and read back from
 * there. One test starts this same binary again as a helper, which answers through its exit code
 * before the test framework gets going. Descriptors, environment variables and the thread name
 * outlast a single test, so tests that change them undo it before they end.
 */
#include "base/core/DynamicLibrary.h"
#include "base/core/Process.h"
#include "base/core/StandardStreams.h"
#include "base/core/Time.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace base::core;

namespace {

// Helper mode of this test binary: started with this variable set, the process reports its parent-death
// signal as its exit code before any test runs. It has to be read inside the child itself: the signal is
// not visible from outside.
char const* const HELPER_VARIABLE = "QUENDA_PROCESS_TEST_HELPER";

// A namespace-scope initializer runs before main(), so a helper process ends here without starting
// any test. In a normal run the variable is unset and this just yields true.
[[maybe_unused]] bool const isHelperModeChecked = [] {
    char const* mode = std::getenv(HELPER_VARIABLE);
    if (mode && std::strcmp(mode, "report-parent-death-signal") == 0) {
        int signal = -1;
        // 254 stands apart from the signal numbers, so a failed query cannot pass for an answer.
        if (prctl(PR_GET_PDEATHSIG, &signal) != 0)
            _exit(254);
        // _exit() skips exit handlers and static destructors, which the half-started process
        // should not run. The code is 0 when no signal is set.
        _exit(signal);
    }
    return true;
}();

std::string ownExecutable() {
    char path[4096];
    // readlink() writes no terminating zero. One byte is held back for it, and `length` is then a
    // valid index even when the path fills the buffer.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length < 0)
        return std::string();
    path[length] = 0;
    return path;
}

// A file that is missing or still empty gives an empty string and no error, which lets callers
// poll with it.
std::string readWholeFile(std::string const& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Sends one of our own descriptors (1 or 2) into a file while alive, so that what the standard streams
// and inherited children write there can be read back.
class CapturedDescriptor {
public:
    explicit CapturedDescriptor(int fd) : mFd(fd) {
        // Text buffered earlier has to reach the old target now, or it would turn up in the
        // capture.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        // An array and not a pointer to a literal, since mkstemp() writes the final name into it.
        char name[] = "/tmp/quenda-capture-XXXXXX";
        mFileFd = mkstemp(name);
        mPath = name;
        mSaved = dup(fd);
        // Both descriptors now share one file offset, and children inherit it, so output of parent
        // and child is appended in turn and not overwritten.
        dup2(mFileFd, fd);
    }
    ~CapturedDescriptor() {
        // Does nothing if finish() ran already; otherwise the descriptor would stay redirected
        // after this object is gone.
        restore();
        close(mFileFd);
        unlink(mPath.c_str());
    }
    // Restoring first flushes what is still buffered into the file, so the text read is complete.
    // Output written afterwards goes to the old target again.
    std::string finish() {
        restore();
        return readWholeFile(mPath);
    }

private:
    void restore() {
        if (mSaved >= 0) {
            // Flushed while the descriptor still points to the file; after dup2() the text would
            // go to the old target.
            std::cout.flush();
            std::cerr.flush();
            std::fflush(nullptr);
            dup2(mSaved, mFd);
            close(mSaved);
            // Marks the descriptor as restored, so that the destructor after finish() does not
            // close a number that may be in use again.
            mSaved = -1;
        }
    }

    int mFd;
    int mFileFd;
    // Duplicate of the original target, or -1 once it has been put back.
    int mSaved;
    std::string mPath;
};

std::string text(String const& s) {
    return s.getStdString();
}

} // namespace

// --- child processes -------------------------------------------------------------------------------------

TEST(ChildProcess, childOfAnEnvironmentHoldingOnlyPathSeesExactlyThatEnvironment) {
    Environment environment;
    environment.setEnvVar(String("PATH"), String("/usr/bin:/bin"));
    CapturedDescriptor out(1);
    {
        ChildProcess child;
        child.launch({String("/usr/bin/env")}, &environment);
        EXPECT_EQ(child.waitForExit(), 0);
    }
    // Equality with the whole text shows that no variable but PATH reached the child. The
    // announcement of the start is captured too, ahead of what env prints.
    EXPECT_EQ(out.finish(), "About to start the following process:  /usr/bin/env\n"
                            "PATH=/usr/bin:/bin\n");
}

TEST(ChildProcess, nullEnvironmentPassesOurOwnAndArgumentsArriveAsUtf8) {
    setEnvVar(String("QUENDA_PROCESS_TEST_VALUE"), String("gr\xC3\xBC\xC3\x9F"));
    CapturedDescriptor out(1);
    {
        ChildProcess child;
        // With `sh -c`, the argument after the script becomes $0, so the script prints the
        // variable and that argument on one line.
        child.launch({String("sh"), String("-c"), String("printf '%s|%s\\n' \"$QUENDA_PROCESS_TEST_VALUE\" \"$0\""),
                      String("\xE2\x82\xAC")},
                     nullptr);
        EXPECT_EQ(child.waitForExit(), 0);
    }
    deleteEnvVar(String("QUENDA_PROCESS_TEST_VALUE"));
    std::string captured = out.finish();
    // Searched for and not compared whole, because the announcement of the start is in the capture
    // as well.
    EXPECT_NE(captured.find("gr\xC3\xBC\xC3\x9F|\xE2\x82\xAC\n"), std::string::npos) << captured;
}

TEST(ChildProcess, launchedChildHasTheParentDeathSignalSetAndForkedExecDoesNot) {
    std::string self = ownExecutable();
    ASSERT_FALSE(self.empty());
    Environment environment;
    environment.addEnvironmentFromCurrentProcess();
    environment.setEnvVar(String(HELPER_VARIABLE), String("report-parent-death-signal"));
    int status;
    {
        // The captures keep the announcement and any exit report out of the test output; nothing
        // reads them back.
        CapturedDescriptor out(1);
        CapturedDescriptor error(2);
        ChildProcess child;
        child.launch({String(self.c_str())}, &environment);
        status = child.waitForExit();
    }
    // A wait status holds the exit code in bits 8 to 15. SIGHUP is 1, so the helper's status is
    // 256, and 256 >> 8 gives 1.
    EXPECT_EQ((status >> 8) & 0xFF, SIGHUP);

    // The plain exec does not set it: this shows the helper reads the child's own setting.
    setEnvVar(String(HELPER_VARIABLE), String("report-parent-death-signal"));
    int code = execAndWait({String(self.c_str())});
    deleteEnvVar(String(HELPER_VARIABLE));
    EXPECT_EQ(code, 0);
}

TEST(ChildProcess, programThatCannotBeFoundExitsWith255AndTheSecondWaitReturnsTheSameStatus) {
    CapturedDescriptor out(1);
    CapturedDescriptor error(2);
    ChildProcess child;
    child.launch({String("quenda-no-such-program-anywhere")}, nullptr);
    // The raw wait status, not the exit code: 255 << 8 is 65280.
    EXPECT_EQ(child.waitForExit(), 65280);
    EXPECT_EQ(child.waitForExit(), 65280);
    std::string reported = error.finish();
    out.finish();
    // regex_match() covers the whole text, so the second wait must not have reported the exit
    // again.
    EXPECT_TRUE(std::regex_match(reported, std::regex("Child process with PID [1-9][0-9]* exited with error code: 255\n")))
        << reported;
}

TEST(ChildProcess, waitBeforeLaunchReturnsZeroWithoutWaiting) {
    ChildProcess child;
    EXPECT_EQ(child.waitForExit(), 0);
    child.kill(); // nothing to kill: must not signal anything
}

TEST(ChildProcess, destructorKillsAndCollectsARunningChild) {
    char name[] = "/tmp/quenda-pid-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    pid_t pid = 0;
    {
        CapturedDescriptor out(1);
        CapturedDescriptor error(2);
        // Declared after the captures and so destroyed before them; what its destructor prints
        // still lands in the files.
        ChildProcess child;
        // `exec` replaces the shell but keeps its process id, so the number written by `echo $$`
        // is that of the sleep.
        std::string script = std::string("echo $$ > ") + name + "; exec sleep 1000";
        child.launch({String("sh"), String("-c"), String(script.c_str())}, nullptr);
        // The shell writes its id before it execs the sleep; wait until it is there.
        while (pid == 0) {
            std::string written = readWholeFile(name);
            // The newline shows that the number is complete. Without this check a partly written
            // 1234 could be read as 12, and the wrong process would be looked up.
            if (!written.empty() && written.back() == '\n')
                pid = static_cast<pid_t>(std::atoi(written.c_str()));
            else
                usleep(1000);
        }
    }
    unlink(name);
    // Killed and collected: the id no longer names a process (not even a zombie).
    errno = 0;
    // Signal 0 delivers nothing and only asks whether the id exists.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// --- exec ------------------------------------------------------------------------------------------------

TEST(Exec, execAndWaitReturnsTheExitCode) {
    // execAndWait() gives the plain exit code, 7 and not 1792. A program that cannot be started
    // shows up as 255, whether it was looked up by name or given as a path.
    struct Case {
        std::vector<String> arguments;
        int expected;
    } const cases[] = {
        {{String("true")}, 0},
        {{String("sh"), String("-c"), String("exit 7")}, 7},
        {{String("quenda-no-such-program-anywhere")}, 255},
        {{String("/no/such/dir/program")}, 255},
    };
    for (Case const& c : cases)
        EXPECT_EQ(execAndWait(c.arguments), c.expected) << text(c.arguments[0]);
}

TEST(Exec, childKilledBySignalIsNotANormalExit) {
    try {
        // The shell kills itself, so there is a signal but no exit code to return, and the call
        // throws.
        execAndWait({String("sh"), String("-c"), String("kill -9 $$")});
        FAIL() << "no exception";
    } catch (ProcessException const& e) {
        EXPECT_EQ(text(e.getMessage()), "Process did not exit normally");
    }
}

TEST(Exec, execReturnsAtOnceAndTheChildRuns) {
    char name[] = "/tmp/quenda-exec-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // Frees the name, so that the file seen below can only be the one the child creates.
    unlink(name);
    exec({String("sh"), String("-c"), String((std::string("echo done > ") + name).c_str())});
    struct stat info;
    // The redirection creates the file before echo writes to it, so existing is not enough; the
    // loop also waits for content.
    while (stat(name, &info) != 0 || info.st_size == 0)
        usleep(1000);
    EXPECT_EQ(readWholeFile(name), "done\n");
    unlink(name);
}

TEST(ProcessException, cloneKeepsMessageAndCause) {
    IOException cause(String("inner"));
    ProcessException e(String("outer"), &cause);
    SmartPtr<Exception> copy(e.clone());
    // Shows that the copy is a ProcessException and not just a copy of its base part.
    EXPECT_NE(dynamic_cast<ProcessException*>(copy.get()), nullptr);
    EXPECT_EQ(text(copy->getMessage()), "outer");
    ASSERT_NE(copy->getCause(), nullptr);
    EXPECT_EQ(text(copy->getCause()->getMessage()), "inner");
}

// --- environment -----------------------------------------------------------------------------------------

TEST(Environment, keepsTheOrderOfFirstInsertionThroughReplaceAndDelete) {
    Environment environment;
    environment.setEnvVar(String("A"), String("1"));
    environment.setEnvVar(String("B"), String("2"));
    environment.setEnvVar(String("C"), String("3"));
    environment.setEnvVar(String("A"), String("changed"));
    environment.deleteEnvVar(String("B"));
    environment.deleteEnvVar(String("missing"));
    // Replacing A keeps it at index 0. Deleting B moves C from 2 to 1, and deleting an absent name
    // changes nothing.
    ASSERT_EQ(environment.getEnvVarCount(), 2);
    EXPECT_EQ(text(environment.getEnvVarName(0)), "A");
    EXPECT_EQ(text(environment.getEnvVarValue(0)), "changed");
    EXPECT_EQ(text(environment.getEnvVarName(1)), "C");
    EXPECT_EQ(environment.getEnvVarIndex(String("C")), 1);
    EXPECT_EQ(environment.getEnvVarIndex(String("B")), -1);

    // Starts as true so that the check below proves the call wrote false.
    bool found = true;
    EXPECT_EQ(text(environment.getEnvVar(String("B"), &found)), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(text(environment.getEnvVar(String("C"), &found)), "3");
    EXPECT_TRUE(found);
    EXPECT_EQ(text(environment.getEnvVar(String("C"), nullptr)), "3");
}

TEST(Environment, fromCurrentProcessSplitsAtTheFirstEqualsSign) {
    setEnvVar(String("QUENDA_PROCESS_TEST_SPLIT"), String("x=y=z"));
    setEnvVar(String("QUENDA_PROCESS_TEST_EMPTY"), String(""));
    Environment environment;
    // Puts this name at index 0 beforehand, so the import has to replace an existing entry.
    environment.setEnvVar(String("QUENDA_PROCESS_TEST_SPLIT"), String("first"));
    environment.addEnvironmentFromCurrentProcess();
    // Counted while both test variables are still set, to match what the import saw; `environ`
    // ends with a null pointer.
    int processCount = 0;
    for (char** entry = environ; *entry; entry++)
        processCount++;
    // The Environment holds its own copies, so the values checked below survive this.
    deleteEnvVar(String("QUENDA_PROCESS_TEST_SPLIT"));
    deleteEnvVar(String("QUENDA_PROCESS_TEST_EMPTY"));

    EXPECT_EQ(environment.getEnvVarIndex(String("QUENDA_PROCESS_TEST_SPLIT")), 0);
    // The process entry reads NAME=x=y=z. Cutting at the last equals sign would have made x=y part
    // of the name.
    EXPECT_EQ(text(environment.getEnvVar(String("QUENDA_PROCESS_TEST_SPLIT"), nullptr)), "x=y=z");
    bool found = false;
    EXPECT_EQ(text(environment.getEnvVar(String("QUENDA_PROCESS_TEST_EMPTY"), &found)), "");
    EXPECT_TRUE(found);
    // The entry that was already there is replaced in place; every other process variable adds one.
    EXPECT_EQ(environment.getEnvVarCount(), processCount);
}

TEST(ProcessEnvironment, typedReadersOfSetAndUnsetVariables) {
    String const name("QUENDA_PROCESS_TEST_VARIABLE");
    deleteEnvVar(name);
    bool found = true;
    EXPECT_EQ(text(getEnvVar(name, &found)), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(text(getStringEnvVar(name, String("fallback"))), "fallback");
    EXPECT_EQ(getInt32EnvVar(name, -3), -3);
    EXPECT_TRUE(getBoolEnvVar(name, true));
    EXPECT_FALSE(getBoolEnvVar(name, false));

    struct BoolCase {
        char const* value;
        // Only the exact text "true" counts. A variable that is set but empty gives false and not
        // the default.
        bool expected;
    } const boolCases[] = {{"true", true}, {"TRUE", false}, {"True", false}, {"1", false}, {"", false}, {"true ", false}};
    for (BoolCase const& c : boolCases) {
        setEnvVar(name, String(c.value));
        // The default is the opposite of the expected result, so a reader that fell back to it
        // would fail here.
        EXPECT_EQ(getBoolEnvVar(name, !c.expected), c.expected) << c.value;
    }

    setEnvVar(name, String("-42"));
    EXPECT_EQ(getInt32EnvVar(name, 0), -42);
    EXPECT_EQ(text(getEnvVar(name, &found)), "-42");
    EXPECT_TRUE(found);
    setEnvVar(name, String(""));
    // An empty value still counts as set, so the fallback is not used.
    EXPECT_EQ(text(getStringEnvVar(name, String("fallback"))), "");
    setEnvVar(name, String("twelve"));
    // The default stands in for an unset variable only; text that is no number throws.
    EXPECT_THROW(getInt32EnvVar(name, 0), NumberFormatException);
    deleteEnvVar(name);
    EXPECT_EQ(std::getenv("QUENDA_PROCESS_TEST_VARIABLE"), nullptr);
}

TEST(ProcessEnvironment, userNameIsTheUserVariable) {
    char const* saved = std::getenv("USER");
    // Copied at once, because the pointer from getenv() may no longer be valid after the variable
    // is changed.
    std::string savedValue = saved ? saved : "";
    setEnvVar(String("USER"), String("someone"));
    EXPECT_EQ(text(getUserName()), "someone");
    deleteEnvVar(String("USER"));
    EXPECT_EQ(text(getUserName()), "");
    // If USER was unset at the start, the delete above has already restored that state.
    if (saved)
        setEnvVar(String("USER"), String(savedValue.c_str()));
}

TEST(ProcessInfo, processIdAndNameOfTheCallingThread) {
    EXPECT_EQ(getProcessId(), static_cast<int32_t>(getpid()));
    char saved[32] = {};
    prctl(PR_GET_NAME, saved);
    setProcessName(String("quenda-\xC3\xA4-very-long-name"));
    // The name belongs to a thread, so it is read through the thread id and not the process id.
    std::string comm = readWholeFile("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/comm");
    // Restored before the check, so that a failure does not leave the thread renamed.
    prctl(PR_SET_NAME, saved);
    // The kernel keeps the first 15 bytes of the UTF-8 text.
    EXPECT_EQ(comm, std::string("quenda-\xC3\xA4-very-long-name").substr(0, 15) + "\n");
}

TEST(ProcessInfo, temporaryFilenamesAreFreshAndReservedForUs) {
    String first = getTemporaryFilename();
    // Requested while the first file still exists, so the name must differ from one already taken.
    String second = getTemporaryFilename();
    EXPECT_NE(text(first), text(second));
    for (String const& name : {first, second}) {
        EXPECT_EQ(text(name).rfind("/tmp/test", 0), 0u) << text(name);
        struct stat info;
        // lstat() does not follow links, so a symbolic link under this name would fail the
        // regular-file check.
        ASSERT_EQ(lstat(text(name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // Only the owner may read or write the file, which must exist already when the name is
        // returned.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_uid, getuid());
        unlink(text(name).c_str());
    }
}

TEST(ProcessInfo, systemErrorIsTheTextOfErrno) {
    struct Case {
        int error;
        char const* expected;
    } const cases[] = {{ENOENT, "No such file or directory"}, {EACCES, "Permission denied"}, {0, "Success"}};
    for (Case const& c : cases) {
        // Set right before the call, since the checks of the previous round may have changed
        // errno.
        errno = c.error;
        EXPECT_EQ(text(getSystemError()), c.expected);
    }
}

// --- time ------------------------------------------------------------------------------------------------

TEST(Time, clocksAgreeWithTheSystemWallClock) {
    int64_t systemMillis = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    int64_t millis = currentTimeMillis();
    int64_t nanos = getHighResolutionClockTimeNanos(true);
    // Same clock in different units: a minute apart would mean a wrong unit, not a slow machine.
    EXPECT_LT(std::llabs(millis - systemMillis), 60000);
    // Dividing nanoseconds by 1,000,000 gives milliseconds, so both values count from the same
    // epoch.
    EXPECT_LT(std::llabs(nanos / 1000000 - systemMillis), 60000);
}

TEST(Time, microsSinceApplicationStartCountFromBeforeMain) {
    uint64_t first = getTimeMicrosSinceApplicationStart();
    uint64_t second = getTimeMicrosSinceApplicationStart();
    // The start was recorded earlier than this call; a start taken lazily by the first call could
    // give 0.
    EXPECT_GT(first, 0u);
    EXPECT_GE(second, first);
    // The start is this process's: less than a day ago.
    EXPECT_LT(first, 86400ull * 1000000);
}

// --- dynamic libraries -----------------------------------------------------------------------------------

namespace {

// Resolves its symbol from the hook that runs once a library is open, and can be told to fail
// there.
class MathLibrary : public DynamicLibrary {
public:
    double (*cosine)(double) = nullptr;
    bool failOnLoad = false;
    int loadCount = 0;

    void onLoad() override {
        // Counted before the possible throw, so failed attempts are included.
        loadCount++;
        // Thrown before the lookup, so `cosine` is not set by a failed load.
        if (failOnLoad)
            throw IOException(String("symbols missing"));
        cosine = reinterpret_cast<double (*)(double)>(loadSymbolAddress("cos"));
    }
};

} // namespace

TEST(DynamicLibrary, loadsAndResolvesSymbolsInOnLoad) {
    MathLibrary library;
    // The object is reference counted but lives on the stack, so a passing reference must not
    // delete it.
    library.allocatedOnStack();
    EXPECT_FALSE(library.isLoaded());
    // Without a loaded library the lookup gives null and does not search the rest of the process.
    EXPECT_EQ(library.getSymbolAddress("cos"), nullptr);
    library.load(String("libm.so.6"));
    EXPECT_TRUE(library.isLoaded());
    ASSERT_NE(library.cosine, nullptr);
    EXPECT_EQ(library.cosine(0.0), 1.0);
    EXPECT_EQ(library.getSymbolAddress("quenda_no_such_symbol"), nullptr);
    library.load(String("quenda-not-there.so")); // already loaded: nothing happens
    // Still 1, so the second load() returned before opening anything or running the hook.
    EXPECT_EQ(library.loadCount, 1);
    try {
        // Unlike getSymbolAddress(), which returns null, this form throws for an unknown symbol.
        library.loadSymbolAddress("quenda_no_such_symbol");
        FAIL() << "no exception";
    } catch (IOException const& e) {
        EXPECT_EQ(text(e.getMessage()).rfind("Could not find symbol with name quenda_no_such_symbol: ", 0), 0u)
            << text(e.getMessage());
        // The fixed text before the name is 32 characters long, so the first mention starts at 32.
        // Searching from 40 can only find a second one, in the loader's own error text.
        EXPECT_NE(text(e.getMessage()).find("quenda_no_such_symbol", 40), std::string::npos);
    }
    library.unload();
    EXPECT_FALSE(library.isLoaded());
}

TEST(DynamicLibrary, missingLibraryNamesThePathAndTheLoaderError) {
    DynamicLibrary library;
    library.allocatedOnStack();
    try {
        library.load(String("quenda-not-there.so"));
        FAIL() << "no exception";
    } catch (DynamicLibraryNotFoundException const& e) {
        std::string message = text(e.getMessage());
        EXPECT_EQ(message.rfind("Could not load dynamic library \"quenda-not-there.so\": ", 0), 0u) << message;
        // The loader's reason has to be part of the message, since the path alone does not tell
        // why loading failed.
        EXPECT_NE(message.find("cannot open shared object file"), std::string::npos) << message;
    }
    EXPECT_FALSE(library.isLoaded());
}

TEST(DynamicLibrary, candidatePathsAreTriedInOrderAndFailuresSummarised) {
    MathLibrary library;
    library.allocatedOnStack();
    std::vector<String> paths{String("libquenda-missing.so"), String("libm.so.6"), String("libquenda-other.so")};
    // The first candidate does not exist, so reaching the loaded state shows that its failure was
    // passed over and libm was opened.
    library.load(String("Math"), paths);
    EXPECT_TRUE(library.isLoaded());
    EXPECT_EQ(library.loadCount, 1);
    library.unload();

    struct Case {
        std::vector<String> paths;
        char const* expected;
    } const cases[] = {
        {{}, "Could not load Math library from possible paths:\n"},
        {{String("libquenda-a.so"), String("libquenda-b.so")},
         "Could not load Math library from possible paths:\nlibquenda-a.so\nlibquenda-b.so\n"},
    };
    for (Case const& c : cases) {
        // The cases are const, so load() gets a modifiable copy of the list.
        std::vector<String> candidates = c.paths;
        try {
            library.load(String("Math"), candidates);
            FAIL() << "no exception";
        } catch (DynamicLibraryNotFoundException const& e) {
            EXPECT_EQ(text(e.getMessage()), c.expected);
            SmartPtr<Exception> copy(e.clone());
            EXPECT_NE(dynamic_cast<DynamicLibraryNotFoundException*>(copy.get()), nullptr);
            EXPECT_EQ(text(copy->getMessage()), c.expected);
        }
    }
}

TEST(DynamicLibrary, failingOnLoadKeepsALoadedLibraryButForgetsAnAdoptedHandle) {
    MathLibrary loaded;
    loaded.allocatedOnStack();
    loaded.failOnLoad = true;
    // The hook throws after the library was opened. The exception passes through, but the library
    // stays loaded and has to be unloaded by hand.
    EXPECT_THROW(loaded.load(String("libm.so.6")), IOException);
    EXPECT_TRUE(loaded.isLoaded());
    loaded.unload();

    // Opened by the test itself, to see what becomes of a handle the object did not open.
    void* handle = dlopen("libm.so.6", RTLD_NOW);
    ASSERT_NE(handle, nullptr);
    MathLibrary adopted;
    adopted.allocatedOnStack();
    adopted.failOnLoad = true;
    EXPECT_THROW(adopted.loadFromPointer(handle), IOException);
    EXPECT_FALSE(adopted.isLoaded());
    // Forgotten, not closed: the handle is still ours to use and to close.
    EXPECT_NE(dlsym(handle, "cos"), nullptr);
    adopted.failOnLoad = false;
    // The failed attempt left nothing behind, so the same object can adopt the same handle again,
    // and the hook now resolves the symbol.
    adopted.loadFromPointer(handle);
    EXPECT_TRUE(adopted.isLoaded());
    EXPECT_EQ(adopted.cosine(0.0), 1.0);
    adopted.unload();
    dlclose(handle);
}
