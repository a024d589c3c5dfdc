// The product's launcher: two passes of one process image.
//
// The first pass (HAS_SET_QUENDA_STUDIO_ENVIRONMENT absent) sets the library paths and the Vamp path
// that every later process relies on and re-executes the launcher, so that the dynamic loader of the new
// image already sees them. The second pass keeps one instance per user (an advisory lock on "lock.pid"
// in the user directory): a later start forwards its arguments to the running application over the
// "simple-command" service and ends; the first instance starts the splash program and the Java runtime
// launcher and ends with the Java runtime's status. Single-threaded; nothing is kept between runs but
// the files of the user directory.
#pragma once

#include "base/core/Exception.h"

#include <optional>
#include <string>
#include <vector>

namespace launcher {

// The launcher's own file: "/proc/self/exe" and every link its target is, followed (relative targets
// against the link's directory, at most 40 hops). Throws IOException.
std::string findOwnExecutable();
std::string parentDirectory(std::string const& path);

// The first pass's variables, set in the order the application's processes expect them.
void setUpEnvironment(std::string const& installDirectory);

// The options the launcher itself reacts to, taken from the argument list.
struct LaunchOptions {
    bool testMode = false;   // "--run-tests" or "--test-runner"
    bool commandApi = false; // "--command-api"
    std::optional<std::string> testBotId;

    static LaunchOptions parse(std::vector<std::string> const& arguments);
};

// "/tmp/quenda-<user>" under `parent` when it can be used as a private temporary directory of the real
// user: created 0700, or already there as a directory (not a link) of the real user without access for
// anybody else. Empty otherwise.
std::string privateTemporaryDirectory(std::string const& parent, std::string const& userName);
// The name of the password entry of the real user id, empty when there is none.
std::string getRealUserName();

// The Java debug agent option for the value of the debug-port variable; empty when the value asks for
// none or is not a port number (the agent then stays off: it would let anybody who reaches the port
// run code in the application). Listens on the loopback interface only.
std::string debugAgentOption(std::string const& value);

// Everything the Java command line is made of.
struct JavaStart {
    std::string installDirectory;
    std::vector<std::string> arguments; // the application's arguments, "--asserts" already taken out
    bool assertions = false;
    std::string debugAgent;             // empty: none
    std::string temporaryDirectory;     // empty: no "-Djava.io.tmpdir="
    std::optional<int> splashPid;
};
std::vector<std::string> buildJavaCommand(JavaStart const& start);

// Takes the first "--asserts" out of the arguments; true when there was one.
bool takeAssertsOption(std::vector<std::string>& arguments);

// The splash image of the user directory's ".splash" choice (the default when it names none or cannot
// be read).
std::string chooseSplashImage(std::string const& installDirectory, std::string const& userDirectory);

// The port in "server-port": its first four bytes, most significant first. The file must be a regular
// file of this user that nobody else may write, so that no other user can point the launcher at a port
// of theirs. Throws IOException.
int32_t readServerPort(std::string const& path);

// "open" paths: relative arguments are joined to the working directory (cut to 4096 bytes).
std::string absoluteArgumentPath(std::string const& argument);

// Sends the arguments to the running instance; prints what went wrong and returns in every case.
void forwardToRunningInstance(std::string const& userDirectory, std::vector<std::string> const& arguments);

// The raw wait status as a process exit status: the exit code, or 128 + the signal.
int exitStatusOfWait(int waitStatus);

class Launcher {
public:
    Launcher(std::string executable, std::vector<std::string> arguments);

    // Both passes; returns the process's exit status (the first pass returns only when the
    // re-execution failed).
    int run();

private:
    int runFirstPass();
    int runSecondPass();
    int startApplication(std::string const& userDirectory, LaunchOptions const& options,
                         std::vector<std::string> arguments);

    std::string mExecutable;
    std::string mInstallDirectory;
    std::vector<std::string> mArguments;
};

} // namespace launcher
