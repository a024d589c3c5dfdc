// Pieces of the launcher that need no program run: the private temporary directory, the port file's
// checks, argument paths and the exit status.
#include "launcher/Launcher.h"
#include "launcher/splash/SplashWindow.h"

#include "base/test/ChildTestProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using quenda_test::TemporaryDirectory;

// The steps build on each other: the first call creates the directory, the second finds it and
// accepts it, and the change of mode then makes the same directory unusable.
TEST(LauncherTemporaryDirectory, OnlyAPrivateDirectoryOfTheUserIsUsed) {
    TemporaryDirectory parent;
    std::string directory = parent.file("quenda-someone");
    EXPECT_EQ(launcher::privateTemporaryDirectory(parent.path(), "someone"), directory);
    struct stat status{};
    ASSERT_EQ(stat(directory.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(launcher::privateTemporaryDirectory(parent.path(), "someone"), directory) << "an existing one";

    // 0750 keeps the owner's rights and adds only group bits, so these alone cause the refusal.
    chmod(directory.c_str(), 0750);
    EXPECT_EQ(launcher::privateTemporaryDirectory(parent.path(), "someone"), "") << "open to the group";

    std::filesystem::create_directory(parent.file("elsewhere"));
    std::filesystem::create_directory_symlink(parent.file("elsewhere"), parent.file("quenda-linked"));
    EXPECT_EQ(launcher::privateTemporaryDirectory(parent.path(), "linked"), "") << "a symbolic link";

    EXPECT_EQ(launcher::privateTemporaryDirectory(parent.path(), ""), "") << "no user name";
    // Only root may give a directory to another user, so this case is left out in ordinary runs.
    // The mode is set to 0700 first, so that the owner is the only reason for the refusal.
    if (getuid() == 0) {
        std::filesystem::create_directory(parent.file("quenda-other"));
        chmod(parent.file("quenda-other").c_str(), 0700);
        ASSERT_EQ(chown(parent.file("quenda-other").c_str(), 65534, 65534), 0);
        EXPECT_EQ(launcher::privateTemporaryDirectory(parent.path(), "other"), "") << "another user's";
    }
}

TEST(LauncherServerPort, ReadsFourBigEndianBytesOfAPrivateRegularFile) {
    TemporaryDirectory directory;
    std::string path = directory.file("server-port");
    // The length is given because the text begins with a null byte, which would otherwise end it.
    // "tail" shows that bytes after the fourth are ignored.
    quenda_test::writeWholeFile(path, std::string("\x00\x01\x1f\x90tail", 8));
    chmod(path.c_str(), 0600);
    // 0x11F90 is 73616, more than a port can be: the function returns the number as it stands and
    // leaves the range to its caller.
    EXPECT_EQ(launcher::readServerPort(path), 0x11F90);

    // The link leads to the file just accepted, so only the link itself can be the reason for the
    // exception.
    std::filesystem::create_symlink(path, directory.file("link"));
    EXPECT_THROW(launcher::readServerPort(directory.file("link")), base::core::IOException);
    // A directory can be opened for reading, so it is the check for a regular file that has to
    // catch it.
    std::filesystem::create_directory(directory.file("dir"));
    EXPECT_THROW(launcher::readServerPort(directory.file("dir")), base::core::IOException);
}

TEST(LauncherArguments, RelativeArgumentsAreJoinedToTheWorkingDirectory) {
    char directory[4096];
    ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
    std::string here(directory);
    EXPECT_EQ(launcher::absoluteArgumentPath("a.txt"), here + "/a.txt");
    EXPECT_EQ(launcher::absoluteArgumentPath("/x/b.txt"), "/x/b.txt");
    // An empty argument counts as relative and gives the working directory with a slash.
    EXPECT_EQ(launcher::absoluteArgumentPath(""), here + "/");
    // Options get no special treatment here; they are joined like file names.
    EXPECT_EQ(launcher::absoluteArgumentPath("--asserts"), here + "/--asserts");
    EXPECT_EQ(launcher::absoluteArgumentPath("/" + std::string(5000, 'a')).size(), 4096u);
}

TEST(LauncherExitStatus, ExitCodeOr128PlusSignal) {
    EXPECT_EQ(launcher::exitStatusOfWait(0), 0);
    // A raw wait status holds the exit code in its second byte and the signal in its low bits, so
    // a plain 9 means SIGKILL and gives 128 + 9.
    EXPECT_EQ(launcher::exitStatusOfWait(3 << 8), 3);
    EXPECT_EQ(launcher::exitStatusOfWait(SIGKILL), 137);
    EXPECT_EQ(launcher::exitStatusOfWait(-1), 1);
}

TEST(LauncherOptions, FirstTestBotWithAnIdCounts) {
    EXPECT_EQ(launcher::LaunchOptions::parse({"--test-bot", "x", "--test-bot", "y"}).testBotId, "x");
    EXPECT_FALSE(launcher::LaunchOptions::parse({"a", "--test-bot"}).testBotId);
    EXPECT_TRUE(launcher::LaunchOptions::parse({"--test-runner"}).testMode);
    EXPECT_TRUE(launcher::LaunchOptions::parse({"--command-api"}).commandApi);
    // The whole word has to match; a known option at its beginning is not enough.
    EXPECT_FALSE(launcher::LaunchOptions::parse({"--run-testsx"}).testMode);
}

TEST(SplashImagePath, TwoTimesGoesBeforeTheLastDotOfThePath) {
    struct Case {
        std::string path;
        int scale;
        std::optional<std::string> expected;
    };
    // The "res.d" row shows that the last dot may lie in a directory name, and the rows without a
    // dot give nothing whatever the factor.
    Case const cases[] = {
        {"/i/resources/splash.png", 1, "/i/resources/splash.png"},
        {"/i/resources/splash.png", 2, "/i/resources/splash@2x.png"},
        {"/i/resources/splash.png", 3, "/i/resources/splash@2x.png"},
        {"/i/res.d/splash", 2, "/i/res@2x.d/splash"},
        {"/i/a.b.png", 2, "/i/a.b@2x.png"},
        {"/i/splash", 1, std::nullopt},
        {"/i/splash", 2, std::nullopt},
    };
    for (Case const& c : cases)
        EXPECT_EQ(launcher::splash::scaledImagePath(c.path, c.scale), c.expected) << c.path << " " << c.scale;
}

} // namespace
