// The launcher program in a fake install directory: environment pass, Java command line, options,
// single instance and forwarding, exit statuses.
#include "launcher/Launcher.h"
#include "launcher/test/LauncherTestSupport.h"

#include "base/core/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace launcher_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs a real copy of the launcher in a temporary install and checks what it leaves behind.
// FakeInstall::run blocks until the launcher has ended and returns its status and output, while
// the scripts standing in for Java and the splash program leave their arguments and environment in
// record files named after the run. Tests of a second start hold the user directory's lock first,
// so the launcher takes the forwarding path to a SimpleCommandServer instead of starting Java.
// HOLD_FILE keeps the fake Java alive until a given file exists, which orders the processes
// without fixed delays.
int countOf(std::string const& text, std::string const& part) {
    int count = 0;
    // The search resumes behind the whole match, so overlapping hits count once: "aa" occurs one
    // time in "aaa". The part must not be empty, since the position would then never advance.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Matches by prefix because the rest of such options, a process id or a port, varies or does not
// matter to the caller. An empty list gives false.
bool anyStartsWith(std::vector<std::string> const& list, std::string const& prefix) {
    return std::any_of(list.begin(), list.end(), [&](std::string const& item) { return item.starts_with(prefix); });
}

// Options 1 to 19 as the launcher builds them without -ea, debug agent or splash.
std::vector<std::string> plainJavaCommand(std::string const& i, std::optional<int> splashPid,
                                          std::vector<std::string> const& arguments) {
    launcher::JavaStart start;
    start.installDirectory = i;
    start.arguments = arguments;
    // The directory depends on the user running the test, so it is computed with the launcher's
    // own functions instead of being written out as a literal.
    start.temporaryDirectory = launcher::privateTemporaryDirectory("/tmp", launcher::getRealUserName());
    start.splashPid = splashPid;
    // The expected list comes from the same builder the launcher library provides. A comparison
    // with it shows that the program filled in the right start values; the literal checks in the
    // tests pin down single options and their positions.
    std::vector<std::string> command = launcher::buildJavaCommand(start);
    command.erase(command.begin()); // the program itself is not among its arguments
    return command;
}

// The fake Java runs only after the launcher has restarted itself, so its recorded environment
// shows the result of both passes.
TEST(LauncherProgram, PreparesTheEnvironmentReExecutesOnceAndStartsJavaWithTheOptionsInOrder) {
    FakeInstall install;
    // The application runs while its splash window shows (the launcher's children end with it), so the
    // fake application waits for the splash window's record.
    ChildResult result =
        install.run("first", {"a.txt", "--open"},
                    {{"LD_LIBRARY_PATH", "/opt/old"}, {"HOLD_FILE", install.record("splash-first.args")}});
    ASSERT_TRUE(result.exitedWith(0)) << result.out << result.err;
    // Exactly one message, although the launcher's code runs twice: the restarted process finds
    // the marker variable and skips the preparation. A count of two would mean that the marker got
    // lost on the way.
    EXPECT_EQ(countOf(result.out, "Setting up environment variables for Quenda Studio\n"), 1) << result.out;
    EXPECT_EQ(countOf(result.out, "Environment variables setup for Quenda Studio\n"), 1) << result.out;

    std::string const i = install.install();
    auto environment = install.javaEnvironment("first");
    // The caller's /opt/old ends up in three forms: behind the application's libraries here,
    // unchanged for plugin hosts and external applications, and behind lib/engine for the engine
    // and Vamp hosts.
    EXPECT_EQ(environment["LD_LIBRARY_PATH"], i + "/lib/quenda-studio:/opt/old");
    EXPECT_EQ(environment["QUENDA_PLUGIN_HOST_LIBRARY_PATH"], "/opt/old");
    EXPECT_EQ(environment["QUENDA_EXTERNAL_APP_LIBRARY_PATH"], "/opt/old");
    EXPECT_EQ(environment["QUENDA_ENGINE_LIBRARY_PATH"], i + "/lib/engine:/opt/old");
    EXPECT_EQ(environment["QUENDA_VAMP_HOST_LIBRARY_PATH"], i + "/lib/engine:/opt/old");
    EXPECT_EQ(environment["VAMP_PATH"], i + "/lib/vamp-plugins");
    // The marker must be gone before Java starts, or a launcher started from within the
    // application would inherit it and skip its own preparation. count() is needed because
    // indexing a missing name would insert it as an empty value.
    EXPECT_EQ(environment.count("HAS_SET_QUENDA_STUDIO_ENVIRONMENT"), 0u);

    // The splash script writes its .env first and renames the finished .args into place last, so
    // once this file exists both records are complete.
    ASSERT_TRUE(waitForFile(install.record("splash-first.args")));
    std::vector<std::string> splashArguments = splitLines(readWholeFile(install.record("splash-first.args")));
    EXPECT_THAT(splashArguments, ElementsAre(i + "/resources/splash-quenda-studio.png"));
    auto splashEnvironment = parseEnvironment(readWholeFile(install.record("splash-first.env")));
    // The splash program gets the prepared environment without the library path, so it does not
    // load the install's bundled libraries. VAMP_PATH below shows that the other variables stay.
    EXPECT_EQ(splashEnvironment.count("LD_LIBRARY_PATH"), 0u);
    EXPECT_EQ(splashEnvironment["VAMP_PATH"], i + "/lib/vamp-plugins");

    std::vector<std::string> java = install.javaArguments("first");
    ASSERT_FALSE(java.empty());
    std::string splashOption;
    for (std::string const& argument : java)
        if (argument.starts_with("-DsplashPid="))
            splashOption = argument;
    ASSERT_FALSE(splashOption.empty());
    // "-DsplashPid=" is 12 characters long, so the number starts at index 12. The pid differs from
    // run to run and has to be read back before the whole command can be compared.
    int splashPid = std::stoi(splashOption.substr(12));
    EXPECT_EQ(java, plainJavaCommand(i, splashPid, {"a.txt", "--open"}));
    EXPECT_EQ(java[0], "-Djava.class.path=" + i + "/bin/quenda.jar:" + i + "/bin/libs.jar:" + i + "/bin/lwjgl.jar");
    // The main class is followed by the two user arguments, which puts it third from the end.
    EXPECT_EQ(java[java.size() - 3], "quenda.mvr.app.QuendaStudioMain");
    EXPECT_TRUE(std::filesystem::exists(install.userDirectory() + "/lock.pid"));
    // The mask keeps the nine permission bits, and the result must be exactly 0700: one bit for
    // group or others fails the check.
    EXPECT_EQ(std::filesystem::status(install.userDirectory()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

// run() is given no extra variables, and the empty LD_LIBRARY_PATH in the base environment means
// that the variable is removed, not set to nothing.
TEST(LauncherProgram, UnsetLibraryPathGivesEmptyPluginHostPathAndATrailingColon) {
    FakeInstall install;
    ChildResult result = install.run("unset", {});
    ASSERT_TRUE(result.exitedWith(0)) << result.out << result.err;
    auto environment = install.javaEnvironment("unset");
    EXPECT_EQ(environment["LD_LIBRARY_PATH"], install.install() + "/lib/quenda-studio:");
    // Checked before the value is read: indexing a missing name yields "" as well, so the next
    // comparison alone could not tell an empty variable from an absent one.
    ASSERT_EQ(environment.count("QUENDA_PLUGIN_HOST_LIBRARY_PATH"), 1u);
    EXPECT_EQ(environment["QUENDA_PLUGIN_HOST_LIBRARY_PATH"], "");
    EXPECT_EQ(environment["QUENDA_EXTERNAL_APP_LIBRARY_PATH"], "");
}

// With the marker already set, the launcher goes straight to starting Java. The caller's VAMP_PATH
// therefore survives instead of being replaced by the install's plugin directory, and the marker
// is still removed.
TEST(LauncherProgram, APreparedEnvironmentIsNotPreparedAgain) {
    FakeInstall install;
    ChildResult result =
        install.run("prepared", {}, {{"HAS_SET_QUENDA_STUDIO_ENVIRONMENT", "yes"}, {"VAMP_PATH", "/v"}});
    ASSERT_TRUE(result.exitedWith(0)) << result.out << result.err;
    EXPECT_THAT(result.out, Not(HasSubstr("Setting up environment variables")));
    auto environment = install.javaEnvironment("prepared");
    EXPECT_EQ(environment["VAMP_PATH"], "/v");
    EXPECT_EQ(environment.count("HAS_SET_QUENDA_STUDIO_ENVIRONMENT"), 0u);
}

TEST(LauncherProgram, SplashVariantOfTheUserDirectoryIsShownEvenWithoutItsImage) {
    FakeInstall install;
    std::filesystem::create_directories(install.userDirectory());
    // Only the first line names the variant, so "night" turns into splash-quenda-night.png.
    // FakeInstall creates no resources directory, so the path is passed on without the image being
    // there.
    writeWholeFile(install.userDirectory() + "/.splash", "night\nignored\n");
    ASSERT_TRUE(install.run("variant", {}, {{"HOLD_FILE", install.record("splash-variant.args")}}).exitedWith(0));
    ASSERT_TRUE(waitForFile(install.record("splash-variant.args")));
    EXPECT_THAT(splitLines(readWholeFile(install.record("splash-variant.args"))),
                ElementsAre(install.install() + "/resources/splash-quenda-night.png"));
}

// The first --asserts is consumed and becomes -ea at the front of the Java options; a later one is
// an ordinary argument and keeps its place after "x".
TEST(LauncherProgram, AssertsTwiceGivesEaAndPassesTheSecond) {
    FakeInstall install;
    ChildResult result = install.run("asserts", {"--asserts", "x", "--asserts"});
    ASSERT_TRUE(result.exitedWith(0)) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("Assertions enabled\n"));
    std::vector<std::string> java = install.javaArguments("asserts");
    // Guards the indexing and the end() - 3 below, which would be undefined on a shorter list.
    ASSERT_GE(java.size(), 3u);
    EXPECT_EQ(java[0], "-ea");
    EXPECT_EQ(java[1], "-Djava.class.path=" + install.install() + "/bin/quenda.jar:" + install.install() +
                           "/bin/libs.jar:" + install.install() + "/bin/lwjgl.jar");
    EXPECT_THAT(std::vector<std::string>(java.end() - 3, java.end()),
                ElementsAre("quenda.mvr.app.QuendaStudioMain", "x", "--asserts"));
}

// Java must neither be told a splash pid nor find a splash program started, while the option
// itself still reaches the application.
TEST(LauncherProgram, CommandApiStartsNoSplash) {
    FakeInstall install;
    ASSERT_TRUE(install.run("api", {"--command-api"}).exitedWith(0));
    std::vector<std::string> java = install.javaArguments("api");
    EXPECT_FALSE(anyStartsWith(java, "-DsplashPid="));
    EXPECT_EQ(java.back(), "--command-api");
    EXPECT_FALSE(std::filesystem::exists(install.record("splash-api.args")));
}

TEST(LauncherProgram, TestModeAppendsTheLauncherPathAndTouchesNoUserDirectory) {
    for (std::string option : {"--run-tests", "--test-runner"}) {
        SCOPED_TRACE(option);
        // A new install for each option, so that records or a user directory from the first round
        // cannot influence the second.
        FakeInstall install;
        ASSERT_TRUE(install.run("tests", {option, "suite"}).exitedWith(0));
        std::vector<std::string> java = install.javaArguments("tests");
        EXPECT_THAT(std::vector<std::string>(java.end() - 4, java.end()),
                    ElementsAre("quenda.mvr.app.QuendaStudioMain", option, "suite", install.launcher()));
        EXPECT_FALSE(anyStartsWith(java, "-DsplashPid="));
        // FakeInstall creates the home directory but not the user directory, so its absence shows
        // that the launcher did not make one, and hence took no lock there.
        EXPECT_FALSE(std::filesystem::exists(install.userDirectory()));
        EXPECT_FALSE(std::filesystem::exists(install.record("splash-tests.args")));
    }
}

#ifdef QUENDA_DEVELOPMENT_BUILD
bool contains(std::vector<std::string> const& list, std::string const& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(LauncherProgram, DebugPortVariableAddsALoopbackAgentAfterEa) {
    struct Case {
        std::string value;
        std::string agent; // empty: none
    };
    // A trailing "w" makes Java wait for the debugger (suspend=y). "*:5005" gives no agent, so the
    // value cannot widen the address beyond 127.0.0.1. The empty value removes the variable.
    Case const cases[] = {
        {"5005w", "-agentlib:jdwp=transport=dt_socket,server=y,suspend=y,address=127.0.0.1:5005"},
        {"5005", "-agentlib:jdwp=transport=dt_socket,server=y,suspend=n,address=127.0.0.1:5005"},
        {"", ""},
        {"*:5005", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        FakeInstall install;
        ChildResult result = install.run("debug", {"--asserts"}, {{"QUENDA_DEBUG_PORT", c.value}});
        ASSERT_TRUE(result.exitedWith(0)) << result.out << result.err;
        std::vector<std::string> java = install.javaArguments("debug");
        EXPECT_EQ(java[0], "-ea");
        if (c.agent.empty()) {
            EXPECT_FALSE(anyStartsWith(java, "-agentlib:"));
        } else {
            EXPECT_EQ(java[1], c.agent);
            EXPECT_THAT(result.out, HasSubstr("QUENDA_DEBUG_PORT environment variable set to " + c.value +
                                              " so enabling remote debugging\n"));
        }
    }
}

TEST(LauncherProgram, TestBotReadsItsOwnDebugPortVariable) {
    FakeInstall install;
    // The id "Alpha" is lowercased within the variable name, giving QUENDA_alpha_DEBUG_PORT. The
    // base environment removes QUENDA_DEBUG_PORT, so port 6000 can only come from the bot's own
    // variable.
    ChildResult result = install.run("bot", {"--test-bot", "Alpha"}, {{"QUENDA_alpha_DEBUG_PORT", "6000"}});
    ASSERT_TRUE(result.exitedWith(0)) << result.out << result.err;
    EXPECT_TRUE(contains(install.javaArguments("bot"),
                         "-agentlib:jdwp=transport=dt_socket,server=y,suspend=n,address=127.0.0.1:6000"));
}
#endif

TEST(LauncherProgram, EndsWithTheJavaRuntimesExitCodeOr128PlusItsSignal) {
    FakeInstall install;
    EXPECT_TRUE(install.run("status", {}, {{"JAVA_STATUS", "3"}}).exitedWith(3));
    // The fake Java kills itself with SIGKILL, signal 9, so the launcher has to end normally with
    // 137. The earlier run is over by now and its lock released, so this one starts Java rather
    // than forwarding.
    ChildResult killed = install.run("signal", {}, {{"JAVA_SIGNAL", "KILL"}});
    EXPECT_TRUE(killed.exitedWith(128 + 9)) << killed.status;
}

TEST(LauncherProgram, SecondStartForwardsAbsolutePathsInOrder) {
    FakeInstall install;
    // Comes before the port file is written, because it also creates the user directory that the
    // file goes into.
    HeldLock lock(install.userDirectory());
    SimpleCommandServer server;
    server.writePortFile(install.userDirectory() + "/server-port");
    std::string directory = install.root() + "/u";
    std::filesystem::create_directories(directory);
    // The working directory is the new one, so "a.txt" must become <directory>/a.txt while
    // "/x/b.txt" stays as it is. Neither file exists; the paths are forwarded regardless.
    ChildResult result = install.run("second", {"a.txt", "/x/b.txt"}, {}, directory);
    ASSERT_TRUE(result.exitedWith(0)) << result.out << result.err;
    // received() joins the server thread, so it has to be called before handshake(), which reads a
    // string that thread writes without a lock.
    EXPECT_EQ(server.received(), "open " + directory + "/a.txt\nopen /x/b.txt\n");
    EXPECT_EQ(server.handshake(),
              std::string("\x69\x62\xE3\x44\x02\0\0\0\x0esimple-command\0\0\0\x0esimple-command", 41));
    EXPECT_THAT(result.out, HasSubstr("Quenda Studio is already running - opening files\nOpening file \"" + directory +
                                      "/a.txt\"\n"));
    EXPECT_FALSE(std::filesystem::exists(install.record("java-second.args")));
    EXPECT_FALSE(std::filesystem::exists(install.record("splash-second.args")));
}

TEST(LauncherProgram, SecondStartWithoutArgumentsBringsTheWindowToTheFront) {
    FakeInstall install;
    HeldLock lock(install.userDirectory());
    SimpleCommandServer server;
    server.writePortFile(install.userDirectory() + "/server-port");
    ASSERT_TRUE(install.run("front", {}).exitedWith(0));
    EXPECT_EQ(server.received(), "bring-to-front\n");
}

TEST(LauncherProgram, SecondStartWithoutAUsablePortFileEndsWithStatusZero) {
    struct Case {
        std::string name;
        std::string content; // empty: no file
        int mode;
        std::string reason;
    };
    // The short file holds two of the four port bytes. The last one holds a valid port, 0x1f90 or
    // 8080, and is refused for its mode alone.
    Case const cases[] = {
        {"missing", "", 0600, "No such file or directory"},
        {"short", std::string("\0\0", 2), 0600, "End of stream"},
        {"writable by others", std::string("\0\0\x1f\x90", 4), 0666, "the file may be written by other users"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInstall install;
        HeldLock lock(install.userDirectory());
        std::string portFile = install.userDirectory() + "/server-port";
        if (!c.content.empty()) {
            writeWholeFile(portFile, c.content);
            chmod(portFile.c_str(), static_cast<mode_t>(c.mode));
        }
        ChildResult result = install.run("noport", {"a.txt"});
        EXPECT_TRUE(result.exitedWith(0));
        EXPECT_THAT(result.out, HasSubstr("Could not determine port that server is running on: "));
        EXPECT_THAT(result.out, HasSubstr(c.reason));
        EXPECT_THAT(result.out, Not(HasSubstr("Opening file")));
    }
}

TEST(LauncherProgram, SecondStartWithoutAListenerReportsTheConnection) {
    FakeInstall install;
    HeldLock lock(install.userDirectory());
    {
        // The server lives only in this block. Its destructor closes the listener, so the port
        // file stays behind naming a port on which nobody accepts.
        SimpleCommandServer closed;
        closed.writePortFile(install.userDirectory() + "/server-port");
    }
    ChildResult result = install.run("closed", {});
    EXPECT_TRUE(result.exitedWith(0));
    EXPECT_THAT(result.out, HasSubstr("Could not open socket to existing application: "));
}

TEST(LauncherProgram, TestBotIdsRunSideBySideButTheSameIdIsRefused) {
    FakeInstall install;
    std::string hold = install.root() + "/release";
    std::map<std::string, std::string> holding{{"HOLD_FILE", hold}};
    ChildResult first;
    // The thread writes its result into first by reference, so first may be read only after the
    // join.
    std::thread firstLauncher([&] { first = install.run("bot-a", {"--test-bot", "a"}, holding); });
    // Java's record appears after the launcher has taken the lock of id "a", so the next start is
    // certain to find it held.
    ASSERT_TRUE(waitForFile(install.record("java-bot-a.args")));

    // A test bot with an id in use is refused with status 1, unlike a plain second start, which
    // forwards and ends with 0.
    ChildResult same = install.run("bot-a2", {"--test-bot", "a"}, holding);
    EXPECT_TRUE(same.exitedWith(1));
    EXPECT_THAT(same.err, HasSubstr("Another instance of Quenda Studio appears to be running with this test bot id\n"));
    EXPECT_THAT(same.out, HasSubstr("Application started with test bot id: a\n"));

    ChildResult other;
    std::thread otherLauncher([&] { other = install.run("bot-b", {"--test-bot", "b"}, holding); });
    // The result is kept and checked after the joins: the hold file must be written in either
    // case, or both launchers would go on waiting.
    bool otherStarted = waitForFile(install.record("java-bot-b.args"));
    writeWholeFile(hold, "");
    firstLauncher.join();
    otherLauncher.join();
    EXPECT_TRUE(otherStarted);
    EXPECT_TRUE(first.exitedWith(0));
    EXPECT_TRUE(other.exitedWith(0));
    EXPECT_TRUE(std::filesystem::exists(install.userDirectory("a") + "/lock.pid"));
    EXPECT_TRUE(std::filesystem::exists(install.userDirectory("b") + "/lock.pid"));
}

// Without a following value the option sets no id, and the launcher goes on with the plain user
// directory, whose name has no suffix.
TEST(LauncherProgram, TestBotAsTheLastArgumentGivesNoId) {
    FakeInstall install;
    ChildResult result = install.run("lastbot", {"--test-bot"});
    ASSERT_TRUE(result.exitedWith(0));
    EXPECT_THAT(result.out, Not(HasSubstr("test bot id")));
    EXPECT_TRUE(std::filesystem::exists(install.userDirectory() + "/lock.pid"));
}

// EXPECT_EXIT runs the block in a child process, so neither the removed variable nor the exit
// touches the test program. Removing the marker forces the preparation pass, whose restart then
// fails because the path does not exist.
TEST(LauncherProgram, FailedReExecutionSaysWhyAndEndsNonZero) {
    EXPECT_EXIT(
        {
            base::core::deleteEnvVar(base::core::String("HAS_SET_QUENDA_STUDIO_ENVIRONMENT"));
            std::exit(launcher::Launcher("/nonexistent/studio-launcher", {}).run());
        },
        ::testing::ExitedWithCode(1), "Could not restart /nonexistent/studio-launcher with the prepared environment");
}

} // namespace
} // namespace launcher_test
