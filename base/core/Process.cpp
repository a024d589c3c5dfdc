/*
 * Starts programs and manages environment variables. Both ways of starting build the argument
 * array first, then split off a child that execs or exits with 255. ChildProcess uses vfork, can
 * pass its own environment and tracks the child through mProcessId: launch sets it, waitForExit
 * and hasExited reset it to 0 once the child is collected, and kill only sends a signal. The exec
 * functions use fork and keep no object. An Environment is a plain list that affects nothing until
 * launch turns it into an array, while the free functions at the end work on this process's own
 * variables.
 */
#include "base/core/Process.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace base::core {

namespace {

// A null-terminated array of malloc'd UTF-8 strings, as execvp and execvpe take them. It is complete
// before the child exists: a vfork or fork child must not allocate.
class CStringArray {
public:
    CStringArray() = default;
    CStringArray(CStringArray const&) = delete;
    CStringArray& operator=(CStringArray const&) = delete;
    ~CStringArray() {
        for (char* s : mStrings)
            std::free(s);
    }

    void add(std::string const& text) {
        // Making room first means push_back cannot throw after strdup, which would leak the copy.
        mStrings.reserve(mStrings.size() + 1);
        char* copy = strdup(text.c_str());
        if (!copy)
            throw IOException(String("Could not allocate memory for argument to process"));
        mStrings.push_back(copy);
    }
    // Valid until the next add; ends with the null entry.
    char* const* get() {
        // Only the pointers are copied; the strings stay owned by mStrings, which never holds the
        // null entry, so more can be added afterwards.
        mTerminated = mStrings;
        mTerminated.push_back(nullptr);
        return mTerminated.data();
    }

private:
    std::vector<char*> mStrings;
    std::vector<char*> mTerminated;
};

void addArguments(CStringArray& array, std::vector<String> const& arguments) {
    for (String const& argument : arguments)
        array.add(argument.getStdString());
}

int waitForChild(pid_t pid, int* status) {
    // A signal handler running on this thread must not cost us the child's status.
    int result;
    do {
        result = waitpid(pid, status, 0);
    } while (result == -1 && errno == EINTR);
    return result;
}

} // namespace

// --- Environment -----------------------------------------------------------------------------------------

int Environment::getEnvVarIndex(String const& name) const {
    for (size_t i = 0; i < mEntries.size(); i++)
        if (mEntries[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// A missing variable and one set to nothing both give an empty String; only found tells them
// apart. It may be null if the caller does not care.
String Environment::getEnvVar(String const& name, bool* found) const {
    int index = getEnvVarIndex(name);
    if (found)
        *found = index >= 0;
    return index >= 0 ? mEntries[static_cast<size_t>(index)].value : String();
}

// Replacing in place keeps the entry's position and the names unique.
void Environment::setEnvVar(String const& name, String const& value) {
    int index = getEnvVarIndex(name);
    if (index >= 0)
        mEntries[static_cast<size_t>(index)].value = value;
    else
        mEntries.push_back(Entry{name, value});
}

void Environment::deleteEnvVar(String const& name) {
    int index = getEnvVarIndex(name);
    // Later entries move down by one, so indexes obtained earlier no longer fit.
    if (index >= 0)
        mEntries.erase(mEntries.begin() + index);
}

void Environment::addEnvironmentFromCurrentProcess() {
    // environ itself can be null, for example after clearenv. Variables already in this list are
    // overwritten by the process's values.
    for (char** entry = environ; entry && *entry; entry++) {
        String text(*entry);
        // The split is at the first equals sign: "A=b=c" has it at index 1, giving the name "A"
        // and the value "b=c".
        uint64_t equals = text.indexOf(Char(static_cast<uint32_t>('=')));
        if (equals == String::NoIndex)
            setEnvVar(text, String());
        else
            setEnvVar(text.substring(0, equals), text.substring(equals + 1));
    }
}

// --- ChildProcess ----------------------------------------------------------------------------------------

ChildProcess::~ChildProcess() {
    // SIGKILL cannot be caught, so the wait that follows will end. Without the wait the dead child
    // would stay behind as a zombie.
    if (mProcessId > 0) {
        kill();
        waitForExit();
    }
}

namespace {

// Kept out of line so that nothing of the caller's frame lives across vfork; the child shares our
// memory until it execs, so it makes only async-signal-safe calls.
__attribute__((noinline)) pid_t vforkAndExec(char const* program, char* const* argumentArray,
                                             char* const* environmentArray) {
    // The parent stands still until the child execs or exits, so the arrays stay valid for as long
    // as the child needs them.
    pid_t pid = vfork();
    if (pid == 0) {
        // The setting survives the exec. Linux ties it to the thread that called vfork, so launch
        // from a thread that lives as long as the child should.
        prctl(PR_SET_PDEATHSIG, SIGHUP);
        if (environmentArray)
            execvpe(program, argumentArray, environmentArray);
        else
            execvp(program, argumentArray);
        // Reached only when the exec failed. exit would run the parent's exit handlers and flush
        // its stdio buffers in the shared memory; _exit does neither.
        _exit(255);
    }
    return pid;
}

} // namespace

// Collect an earlier child before launching again: its id is overwritten here, and it could then
// be neither killed nor waited for. An exception means that no child was created; a program that
// cannot be run shows up later as exit code 255.
void ChildProcess::launch(std::vector<String> const& arguments, Environment* environment) {
    StringBuilder line("About to start the following process: ");
    for (String const& argument : arguments)
        line + " " + argument;
    getOut()->writeLine(line);

    CStringArray argv;
    addArguments(argv, arguments);
    CStringArray envp;
    // An empty Environment still yields a non-null array, so the child then starts with no
    // variables, unlike with a null environment.
    if (environment)
        for (int i = 0; i < environment->getEnvVarCount(); i++)
            envp.add(String(StringBuilder(environment->getEnvVarName(i)) + "=" + environment->getEnvVarValue(i))
                         .getStdString());
    char* const* argumentArray = argv.get();
    pid_t pid =
        vforkAndExec(arguments.empty() ? "" : argumentArray[0], argumentArray, environment ? envp.get() : nullptr);
    mProcessId = pid;
    if (pid == -1) {
        mProcessId = 0;
        throw IOException(String("Could not launch process"));
    }
}

int ChildProcess::waitForExit() {
    int32_t const pid = mProcessId.load(std::memory_order_acquire);
    if (pid < 1)
        return mStatus;
    int status = 0;
    int result;
    if (waitForChild(pid, &status) == pid) {
        // The exit code sits in bits 8 to 15: exit(3) gives the status 0x0300, hence 3. A child
        // killed by signal 9 gives 0x0009, hence 0, and is not reported as an error.
        int exitCode = (status >> 8) & 0xFF;
        if (exitCode != 0)
            getError()->writeLine(
                String(StringBuilder("Child process with PID ") + pid + " exited with error code: " + exitCode));
        result = status;
    } else {
        getError()->writeLine(
            String(StringBuilder("Can't wait for child process with PID ") + pid + ": " + strerror(errno)));
        result = -1;
    }
    mStatus = result;
    // mStatus is written first, so a thread that reads the id as 0 with acquire order also sees
    // the status.
    mProcessId.store(0, std::memory_order_release);
    return result;
}

bool ChildProcess::hasExited() {
    int32_t const pid = mProcessId.load(std::memory_order_acquire);
    if (pid < 1)
        return true;
    int status = 0;
    pid_t result;
    do {
        // With WNOHANG a result of 0 means that the child is still running. Once it has ended,
        // this call collects it, and a later waitForExit returns the stored status at once.
        result = waitpid(pid, &status, WNOHANG);
    } while (result == -1 && errno == EINTR);
    if (result == 0)
        return false;
    mStatus = result == pid ? status : -1;
    mProcessId.store(0, std::memory_order_release);
    return true;
}

void ChildProcess::kill() {
    int32_t const pid = mProcessId.load(std::memory_order_acquire);
    // The test matters: kill with 0 signals our whole process group, and with -1 every process we
    // may signal. The child remains to be collected.
    if (pid > 0)
        ::kill(pid, SIGKILL);
}

// --- exec ------------------------------------------------------------------------------------------------

namespace {

// Unlike vforkAndExec, the child works on its own copy of the memory and asks for no signal when
// the parent dies.
pid_t forkAndExec(std::vector<String> const& arguments, char const* forkError) {
    CStringArray argv;
    addArguments(argv, arguments);
    char* const* argumentArray = argv.get();
    char const* program = arguments.empty() ? "" : argumentArray[0];
    pid_t pid = fork();
    if (pid == 0) {
        execvp(program, argumentArray);
        _exit(255);
    }
    if (pid == -1)
        throw ProcessException(String(forkError));
    return pid;
}

} // namespace

void exec(std::vector<String> const& arguments) {
    forkAndExec(arguments, "Error forking child process");
}

int execAndWait(std::vector<String> const& arguments) {
    pid_t pid = forkAndExec(arguments, "Could not fork child process");
    int status = 0;
    // A child ended by a signal has no exit code, so it raises an exception. The result is the
    // code itself, 3 for exit(3), where ChildProcess::waitForExit returns the whole status, 768.
    if (waitForChild(pid, &status) != pid || !WIFEXITED(status))
        throw ProcessException(String("Process did not exit normally"));
    return WEXITSTATUS(status);
}

// --- process environment ---------------------------------------------------------------------------------

String getEnvVar(String const& name, bool* found) {
    char const* value = getenv(name.getStdString().c_str());
    if (found)
        *found = value != nullptr;
    return value ? String(value) : String();
}

String getStringEnvVar(String const& name, String const& defaultValue) {
    bool found = false;
    String value = getEnvVar(name, &found);
    return found ? value : defaultValue;
}

int getInt32EnvVar(String const& name, int defaultValue) {
    bool found = false;
    String value = getEnvVar(name, &found);
    // The default applies only to a missing variable; one that is set but empty goes to asInt32.
    return found ? value.asInt32() : defaultValue;
}

bool getBoolEnvVar(String const& name, bool defaultValue) {
    bool found = false;
    String value = getEnvVar(name, &found);
    // A variable set to "1" or "TRUE" gives false, even when the default is true.
    return found ? value == "true" : defaultValue;
}

void setEnvVar(String const& name, String const& value) {
    setenv(name.getStdString().c_str(), value.getStdString().c_str(), 1);
}

void deleteEnvVar(String const& name) {
    unsetenv(name.getStdString().c_str());
}

String getUserName() {
    return getEnvVar(String("USER"), nullptr);
}

int32_t getProcessId() {
    return static_cast<int32_t>(getpid());
}

void setProcessName(String const& name) {
    prctl(PR_SET_NAME, name.getStdString().c_str());
}

String getTemporaryFilename() {
    // mkstemp claims the name by creating the file (empty, mode 0600), so nobody can plant a file or a
    // link under the name between our choosing it and our opening it.
    char name[] = "/tmp/testXXXXXX";
    // mkstemp replaces the six X characters in place, so the name must be a writable array.
    int fd = mkstemp(name);
    if (fd == -1)
        throw IOException(String(StringBuilder("Could not create temporary file: ") + getSystemError()));
    ::close(fd);
    return String(name);
}

String getSystemError() {
    char buffer[256];
    buffer[0] = 0;
    // The GNU strerror_r may return a static text instead of filling the buffer.
    char const* text = strerror_r(errno, buffer, sizeof buffer);
    return String(text ? text : buffer);
}

} // namespace base::core
