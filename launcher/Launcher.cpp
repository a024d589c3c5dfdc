/*
 * Starts the Java application, one instance per user directory. run() picks the pass by the marker
 * variable. The first pass replaces the process with itself; the second parses the options, takes
 * the lock and either starts the application or hands the arguments to the instance that holds the
 * lock. startApplication gathers what it finds in a JavaStart, buildJavaCommand turns that into
 * the command line, and the launcher then waits for the child. Helpers report trouble by an
 * IOException or an empty result, which the Launcher methods turn into a printed line, an exit
 * status or a left-out option.
 */
#include "launcher/Launcher.h"

#include "base/core/FilePath.h"
#include "base/core/FileSystem.h"
#include "base/core/OutputStream.h"
#include "base/core/Process.h"
#include "base/core/Socket.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace launcher {

using base::core::getError;
using base::core::getOut;
using base::core::IOException;
using base::core::String;
using base::core::StringBuilder;

namespace {

// Set by the first pass and removed again by the second, so that a launcher started from within
// the application begins with a first pass of its own.
constexpr char const* ENVIRONMENT_MARKER = "HAS_SET_QUENDA_STUDIO_ENVIRONMENT";
constexpr char const* SIMPLE_COMMAND_SERVICE = "simple-command";
constexpr size_t MAX_LINK_TARGET = 1024;
constexpr int MAX_LINK_HOPS = 40;
// Serves both as the buffer for the working directory and as the length to which forwarded paths
// are cut.
constexpr size_t MAX_PATH_BYTES = 4096;

// Flushed line by line, because text still buffered in the process is lost when execv replaces it.
void printLine(std::string const& text) {
    getOut()->writeLine(String(text));
    getOut()->flush();
}

void printErrorLine(std::string const& text) {
    getError()->writeLine(String(text));
    getError()->flush();
}

std::string envVar(char const* name, bool* present = nullptr) {
    return base::core::getEnvVar(String(name), present).getStdString();
}

std::string systemError() {
    return base::core::getSystemError().getStdString();
}

// The id is appended without a separator: for a home of "/home/ann/" the directory is
// "/home/ann/.QuendaStudio", and with the id "7" it is "/home/ann/.QuendaStudio7". Each id thus
// has its own lock and port file. A home of "/" is treated as empty, so that the result does not
// begin with two slashes.
std::string userDirectoryFor(std::optional<std::string> const& testBotId) {
    std::string home =
        base::core::LocalFileSystem::filePathToNative(base::core::LocalFileSystem::filePathFromNative(String(envVar("HOME"))))
            .getStdString();
    if (home.size() > 1 && home.back() == '/')
        home.pop_back();
    std::string directory = (home == "/" ? std::string() : home) + "/.QuendaStudio";
    if (testBotId)
        directory += *testBotId;
    return directory;
}

// The parents as the base library makes them, the directory itself private to the user.
void createUserDirectory(std::string const& directory) {
    base::core::fs.createDirectories(base::core::LocalFileSystem::filePathFromNative(String(parentDirectory(directory))));
    // A directory that is already there is fine and keeps its mode; 0700 applies to a new one
    // only.
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        throw IOException(String("Could not create directory " + directory + ": " + systemError()));
    // EEXIST is also reported for a plain file or a link, so the entry itself is looked at. lstat
    // does not follow links, hence even a link to a directory is refused.
    struct stat status{};
    if (lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw IOException(String("Could not create directory " + directory + ": not a directory"));
}

// True when this process now holds the single-instance lock. The descriptor is never closed: the lock
// lasts as long as the launcher. Close-on-exec, so that no child keeps the lock after the launcher ended.
bool takeSingleInstanceLock(std::string const& userDirectory) {
    // O_NOFOLLOW makes the open fail when "lock.pid" is a symbolic link. The file's content is
    // never used, only the lock on it.
    int fd = open((userDirectory + "/lock.pid").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // LOCK_NB returns at once when another launcher holds the lock, instead of waiting for that
    // one to end. The kernel drops the lock with the process, even after a crash, so a "lock.pid"
    // left behind blocks nobody.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    return true;
}

std::vector<String> toStrings(std::vector<std::string> const& texts) {
    std::vector<String> strings;
    strings.reserve(texts.size());
    for (std::string const& text : texts)
        strings.emplace_back(text);
    return strings;
}

// The limit of five digits keeps std::stoi from overflowing, and the digit check rules out signs
// and spaces that it would accept. "65535" passes, "0" and "65536" do not, and leading zeros are
// allowed, as in "00080".
bool isPortNumber(std::string const& text) {
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

} // namespace

// Works on the text alone and looks nothing up: "/opt/q/run" gives "/opt/q", "/run" gives "/", and
// "run" gives ".", so the result can be put before "/" and a name.
std::string parentDirectory(std::string const& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Follows links one at a time and returns the first path that is not a link. A link "/opt/q/run"
// with the target "bin/start" leads to "/opt/q/bin/start". Parts such as ".." stay in the path,
// and links among the directories are not resolved. The directory of the result becomes the
// install directory.
std::string findOwnExecutable() {
    std::string path = "/proc/self/exe";
    for (int hop = 0;; ++hop) {
        struct stat status{};
        if (lstat(path.c_str(), &status) != 0)
            throw IOException(String("Could not find the launcher's file " + path + ": " + systemError()));
        if (!S_ISLNK(status.st_mode))
            return path;
        // Tested only once the path is known to be a link: forty links are followed, a forty-first
        // throws. This also ends a circle of links.
        if (hop == MAX_LINK_HOPS)
            throw IOException(String("Too many symbolic links on the way to the launcher's file " + path));
        char target[MAX_LINK_TARGET];
        ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length < 0)
            throw IOException(String("Could not read the symbolic link " + path + ": " + systemError()));
        // readlink writes no terminating null, so the string has to be built from the returned
        // length.
        std::string next(target, static_cast<size_t>(length));
        path = next.starts_with("/") ? next : parentDirectory(path) + "/" + next;
    }
}

// For "/opt/q" and an LD_LIBRARY_PATH of "/x" the new LD_LIBRARY_PATH is
// "/opt/q/lib/quenda-studio:/x", while QUENDA_EXTERNAL_APP_LIBRARY_PATH keeps "/x" for programs
// that must not see the product's libraries.
void setUpEnvironment(std::string const& installDirectory) {
    // Read before the loop below replaces it. All values are built from this copy, so none of them
    // picks up the product's own directory by way of the new LD_LIBRARY_PATH.
    std::string ld = envVar("LD_LIBRARY_PATH");
    std::string const& i = installDirectory;
    std::pair<char const*, std::string> const variables[] = {
        {ENVIRONMENT_MARKER, "1"},
        {"QUENDA_PLUGIN_HOST_LIBRARY_PATH", ld},
        {"QUENDA_ENGINE_LIBRARY_PATH", i + "/lib/engine:" + ld},
        {"QUENDA_EXTERNAL_APP_LIBRARY_PATH", ld},
        {"LD_LIBRARY_PATH", i + "/lib/quenda-studio:" + ld},
        {"VAMP_PATH", i + "/lib/vamp-plugins"},
        {"QUENDA_VAMP_HOST_LIBRARY_PATH", i + "/lib/engine:" + ld},
    };
    for (auto const& [name, value] : variables)
        base::core::setEnvVar(String(name), String(value));
}

// Only looks at the arguments and removes none, so the application receives the same options
// again. The word after "--test-bot" is not skipped: "--test-bot --command-api" sets the id and
// the command API flag. A "--test-bot" in last place has no id and is ignored, as are words not
// known here.
LaunchOptions LaunchOptions::parse(std::vector<std::string> const& arguments) {
    LaunchOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string const& argument = arguments[i];
        if (argument == "--run-tests" || argument == "--test-runner")
            options.testMode = true;
        else if (argument == "--command-api")
            options.commandApi = true;
        else if (argument == "--test-bot" && !options.testBotId && i + 1 < arguments.size())
            options.testBotId = arguments[i + 1];
    }
    return options;
}

std::string getRealUserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    // A return value of 0 is not enough: when the user id has no entry, the call succeeds and
    // leaves `result` null. The name points into `buffer`, so it is copied into the returned
    // string before the buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_name)
        return std::string();
    return result->pw_name;
}

// An empty result makes buildJavaCommand leave out java.io.tmpdir, and the Java runtime then uses
// its default.
std::string privateTemporaryDirectory(std::string const& parent, std::string const& userName) {
    if (userName.empty())
        return std::string();
    std::string directory = parent + "/quenda-" + userName;
    // Creating comes first and checking second: mkdir either makes a new directory or reports that
    // the name is taken, with no gap between a test and the creation.
    if (mkdir(directory.c_str(), 0700) == 0)
        return directory;
    if (errno != EEXIST)
        return std::string();
    // Mode 0700 leaves no group or other bits and is accepted; 0750 leaves 050 and is refused. An
    // unsuitable directory is not repaired.
    struct stat status{};
    if (lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid() ||
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::string();
    return directory;
}

std::string debugAgentOption(std::string const& value) {
    std::string port = value;
    bool suspend = !port.empty() && port.back() == 'w';
    if (suspend)
        port.pop_back();
    if (!isPortNumber(port))
        return std::string();
    return std::string("-agentlib:jdwp=transport=dt_socket,server=y,suspend=") + (suspend ? "y" : "n") +
           ",address=127.0.0.1:" + port;
}

// Changes the caller's list. A second "--asserts" stays in it and reaches the application as an
// ordinary argument.
bool takeAssertsOption(std::vector<std::string>& arguments) {
    auto found = std::find(arguments.begin(), arguments.end(), "--asserts");
    if (found == arguments.end())
        return false;
    arguments.erase(found);
    return true;
}

// The order counts: the program comes first, then the options for the Java runtime, then the main
// class. Whatever follows the main class goes to the application, so a new runtime option must be
// added before it.
std::vector<std::string> buildJavaCommand(JavaStart const& start) {
    std::string const& i = start.installDirectory;
    std::vector<std::string> command{i + "/bin/QuendaStudio"};
    if (start.assertions)
        command.push_back("-ea");
    if (!start.debugAgent.empty())
        command.push_back(start.debugAgent);
    command.push_back("-Djava.class.path=" + i + "/bin/quenda.jar:" + i + "/bin/libs.jar:" + i + "/bin/lwjgl.jar");
    command.push_back("-Xms200m");
    command.push_back("-Xmx2048m");
    command.push_back("-XX:+UseConcMarkSweepGC");
    if (!start.temporaryDirectory.empty())
        command.push_back("-Djava.io.tmpdir=" + start.temporaryDirectory);
    command.push_back("-DeulaPath=" + i + "/EULA.txt");
    command.push_back("-DengineExecutable=" + i + "/bin/QuendaStudioEngine");
    command.push_back("-DfactoryLibrary=" + i + "/Library");
    command.push_back("-DresourceLocation=" + i + "/resources");
    command.push_back("-DexecutableDir=" + i + "/bin32");
    command.push_back("-DexecutableDir64=" + i + "/bin");
    command.push_back("-Dpick-file-command=" + i + "/bin/pick-file-gtk3");
    // Without a splash program there is no process id, and the property is left out rather than
    // set to a placeholder.
    if (start.splashPid)
        command.push_back("-DsplashPid=" + std::to_string(*start.splashPid));
    command.push_back("-Dvorta.include=" + i + "/resources/vorta/std");
    command.push_back("-Djava.awt.headless=true");
    command.push_back("-XX:ErrorFile=./quenda-studio-jvm-crash.log");
    command.push_back("-XX:-UseLoopPredicate");
    command.push_back("quenda.mvr.app.QuendaStudioMain");
    command.insert(command.end(), start.arguments.begin(), start.arguments.end());
    return command;
}

// A first line of "dark" in ".splash" selects "splash-quenda-dark.png". Whether that image exists
// is not checked here; the splash program copes with an image it cannot load.
std::string chooseSplashImage(std::string const& installDirectory, std::string const& userDirectory) {
    std::string image = installDirectory + "/resources/splash-quenda-studio.png";
    try {
        base::core::SmartPtr<base::core::InputStream> in = base::core::fs.createInputStream(
            base::core::LocalFileSystem::filePathFromNative(String(userDirectory + "/.splash")), nullptr);
        std::string variant = in->readLine().getStdString();
        in->close();
        if (!variant.empty())
            image = installDirectory + "/resources/splash-quenda-" + variant + ".png";
    } catch (IOException const&) {
        // No choice made, or none readable: the default image.
    }
    return image;
}

// The first problem found is kept in `problem` instead of being thrown on the spot, so that the
// descriptor is closed at one place on every path.
int32_t readServerPort(std::string const& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw IOException(String("Could not open " + path + ": " + systemError()));
    struct stat status{};
    std::string problem;
    // The checks use the open descriptor, not the path, so the file that is checked is the very
    // file that is read, even if the name is replaced in between.
    if (fstat(fd, &status) != 0)
        problem = systemError();
    else if (!S_ISREG(status.st_mode))
        problem = "not a regular file";
    else if (status.st_uid != getuid())
        problem = "the file belongs to another user";
    else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        problem = "the file may be written by other users";
    unsigned char bytes[4];
    size_t have = 0;
    // A read may deliver fewer bytes than asked for, so it is repeated until four are there. An
    // interrupted read is tried again, and a shorter file ends with "End of stream". After a
    // failed check the loop is not entered.
    while (problem.empty() && have < sizeof bytes) {
        ssize_t count = read(fd, bytes + have, sizeof bytes - have);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            problem = systemError();
        else if (count == 0)
            problem = "End of stream";
        else
            have += static_cast<size_t>(count);
    }
    close(fd);
    if (!problem.empty())
        throw IOException(String(path + ": " + problem));
    // The bytes 00 00 1F 90 give 0x1F90, which is 8080. Shifting unsigned values avoids overflow
    // in the top byte; a top byte of 0x80 or more comes out negative, and the range check in
    // forwardToRunningInstance rejects it.
    return static_cast<int32_t>((uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
                                uint32_t{bytes[3]});
}

// The running application has a working directory of its own, so a relative name would mean
// another file there. From "/w", "a.txt" becomes "/w/a.txt"; "." and ".." are not resolved. If the
// working directory cannot be read, the argument stays as it is.
std::string absoluteArgumentPath(std::string const& argument) {
    std::string path = argument;
    if (argument.empty() || argument[0] != '/') {
        char directory[MAX_PATH_BYTES];
        if (getcwd(directory, sizeof directory))
            path = std::string(directory) + "/" + argument;
    }
    if (path.size() > MAX_PATH_BYTES)
        path.resize(MAX_PATH_BYTES);
    return path;
}

void forwardToRunningInstance(std::string const& userDirectory, std::vector<std::string> const& arguments) {
    printLine("Quenda Studio is already running - opening files");
    int32_t port = 0;
    try {
        port = readServerPort(userDirectory + "/server-port");
    } catch (IOException const& e) {
        printLine("Could not determine port that server is running on: " + e.getMessage().getStdString());
        return;
    }
    base::core::SmartPtr<base::core::Socket> socket;
    base::core::SmartPtr<base::core::OutputStream> out;
    try {
        // readServerPort returns any 32-bit value, so the range is checked here, before the
        // conversion to unsigned would turn a negative one into a large number.
        if (port <= 0 || port > 65535)
            throw IOException(String("Invalid port " + std::to_string(port)));
        socket = base::core::Socket::createLocal(static_cast<unsigned int>(port));
        base::core::ServiceConnection::connect(socket.get(), String(SIMPLE_COMMAND_SERVICE), String(SIMPLE_COMMAND_SERVICE));
        out = new base::core::DelegatingOutputStream(socket->getOutputStream().get(), base::core::TextEncoding::getUTF8(),
                                                     base::core::BIG);
    } catch (IOException const& e) {
        printLine("Could not open socket to existing application: " + e.getMessage().getStdString());
        return;
    }
    // A start without files still has a visible effect: the existing window is asked to come
    // forward.
    if (arguments.empty()) {
        try {
            out->writeLine("bring-to-front");
            out->flush();
        } catch (IOException const& e) {
            // "it's" as the product has always printed it.
            printLine("Error asking Quenda Studio to bring it's window to the front: " + e.getMessage().getStdString());
        }
        return;
    }
    // Sends one line per argument, such as "open /w/a.txt", flushed each time. All lines share one
    // connection, so the first failure ends the loop.
    for (std::string const& argument : arguments) {
        std::string path = absoluteArgumentPath(argument);
        printLine("Opening file \"" + path + "\"");
        try {
            out->writeLine(String("open " + path));
            out->flush();
        } catch (IOException const& e) {
            printLine("Error asking Quenda Studio to open file: " + e.getMessage().getStdString());
            return;
        }
    }
}

// Exit code 3 gives 3, and an end by SIGKILL, signal 9, gives 137, as shells report it. A negative
// value is no wait status at all and counts as failure, as does a state that is neither an exit
// nor a signal.
int exitStatusOfWait(int waitStatus) {
    if (waitStatus < 0)
        return 1;
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return 1;
}

// mInstallDirectory is computed from the member because the parameter has already been moved from.
// This relies on mExecutable being declared before mInstallDirectory, since members are
// initialised in the order of declaration.
Launcher::Launcher(std::string executable, std::vector<std::string> arguments)
    : mExecutable(std::move(executable)), mInstallDirectory(parentDirectory(mExecutable)), mArguments(std::move(arguments)) {}

int Launcher::run() {
    bool prepared = false;
    // Only the marker's presence is asked for; its value plays no part.
    envVar(ENVIRONMENT_MARKER, &prepared);
    return prepared ? runSecondPass() : runFirstPass();
}

int Launcher::runFirstPass() {
    printLine("Setting up environment variables for Quenda Studio");
    setUpEnvironment(mInstallDirectory);
    // execv wants writable pointers and a null at the end. The pointers refer to the members' own
    // strings, which must not change until the call.
    std::vector<char*> argv;
    argv.push_back(mExecutable.data());
    for (std::string& argument : mArguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    getOut()->flush();
    // Keeps the environment just prepared and does not return on success, so the lines below run
    // only after a failure.
    execv(mExecutable.c_str(), argv.data());
    printErrorLine("Could not restart " + mExecutable + " with the prepared environment: " + systemError());
    return 1;
}

int Launcher::runSecondPass() {
    printLine("Environment variables setup for Quenda Studio");
    base::core::deleteEnvVar(String(ENVIRONMENT_MARKER));
    LaunchOptions options = LaunchOptions::parse(mArguments);
    std::string userDirectory = userDirectoryFor(std::nullopt);
    // Test runs go first: they neither create the user directory nor take the lock, so they can
    // run beside an open application. The launcher's own path is added as the last argument.
    if (options.testMode) {
        std::vector<std::string> arguments = mArguments;
        arguments.push_back(mExecutable);
        return startApplication(userDirectory, options, arguments);
    }
    if (options.testBotId) {
        userDirectory = userDirectoryFor(options.testBotId);
        printLine("Application started with test bot id: " + *options.testBotId);
    }
    try {
        createUserDirectory(userDirectory);
    } catch (IOException const& e) {
        printErrorLine("Could not create user settings directory " + userDirectory + ": " + e.getMessage().getStdString());
        return 1;
    }
    if (takeSingleInstanceLock(userDirectory))
        return startApplication(userDirectory, options, mArguments);
    // A test bot's arguments are not forwarded: a second start with the same id is an error,
    // unlike a second start by the user.
    if (options.testBotId) {
        printErrorLine("Another instance of Quenda Studio appears to be running with this test bot id");
        return 1;
    }
    forwardToRunningInstance(userDirectory, mArguments);
    return 0;
}

// Takes the arguments by value, because takeAssertsOption shortens the list while the caller may
// pass mArguments.
int Launcher::startApplication(std::string const& userDirectory, LaunchOptions const& options,
                               std::vector<std::string> arguments) {
    JavaStart start;
    start.installDirectory = mInstallDirectory;
    base::core::SmartPtr<base::core::ChildProcess> splash;
    try {
        if (!options.commandApi && !options.testMode) {
            std::string image = chooseSplashImage(mInstallDirectory, userDirectory);
            base::core::Environment environment;
            environment.addEnvironmentFromCurrentProcess();
            // Without the variable the splash program's loader does not search the product's
            // library directory, which the first pass put there for the application.
            environment.deleteEnvVar(String("LD_LIBRARY_PATH"));
            splash = new base::core::ChildProcess();
            splash->launch(toStrings({mInstallDirectory + "/bin/splash-window", image}), &environment);
            start.splashPid = splash->getProcessId();
        }
        if (takeAssertsOption(arguments)) {
            printLine("Assertions enabled");
            start.assertions = true;
        }
        std::string debugVariable = "QUENDA_DEBUG_PORT";
        if (options.testBotId) {
            // The id "Bot7" leads to the variable "QUENDA_bot7_DEBUG_PORT", so each test bot can
            // have a debug port of its own. The lambda takes unsigned char because std::tolower is
            // undefined for negative values.
            std::string lower = *options.testBotId;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            debugVariable = "QUENDA_" + lower + "_DEBUG_PORT";
        }
        std::string debugPort = envVar(debugVariable.c_str());
        if (!debugPort.empty()) {
#ifdef QUENDA_DEVELOPMENT_BUILD
            printLine(debugVariable + " environment variable set to " + debugPort + " so enabling remote debugging");
            start.debugAgent = debugAgentOption(debugPort);
            if (start.debugAgent.empty())
                printErrorLine("Not a port number: " + debugPort + "; remote debugging stays off");
#else
            printErrorLine(debugVariable + " is only honoured by development builds; remote debugging stays off");
#endif
        }
        start.temporaryDirectory = privateTemporaryDirectory("/tmp", getRealUserName());
        // Has to come after takeAssertsOption, or "--asserts" would reach the application as well.
        start.arguments = arguments;
        base::core::SmartPtr<base::core::ChildProcess> java(new base::core::ChildProcess());
        java->launch(toStrings(buildJavaCommand(start)), nullptr);
        getOut()->flush();
        // Blocks for as long as the application runs. The launcher must stay alive that long,
        // since the single-instance lock ends with its process.
        return exitStatusOfWait(java->waitForExit());
    } catch (IOException const& e) {
        printErrorLine("Could not start Quenda Studio: " + e.getMessage().getStdString());
        return 1;
    }
}

} // namespace launcher
