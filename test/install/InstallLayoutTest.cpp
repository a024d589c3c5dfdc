// The install layout: `cmake --install` of this build tree into a temporary prefix, the deliverables file
// by file, the installed launcher's Java command line and environment (with the recording Java stand-in),
// and the installed onset finder run through the VAMP_PATH that launcher prepared, by the Vamp SDK's own
// host and by ours.
#include "launcher/test/LauncherTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

using launcher_test::launcherEnvironment;
using launcher_test::parseEnvironment;
using launcher_test::writeRecordingJavaRuntime;
using quenda_test::ChildResult;
using quenda_test::readWholeFile;
using quenda_test::runProgram;
using quenda_test::shellOutput;
using quenda_test::splitLines;
using quenda_test::TemporaryDirectory;
using quenda_test::writeWholeFile;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

enum class Kind { Program, Library };

struct Deliverable {
    char const* path; // under the install directory
    Kind kind;
    int elfClass; // 1: 32-bit, 2: 64-bit
    int machine;  // 3: i386, 62: x86-64
};

// Everything the install holds, and nothing else.
Deliverable const LAYOUT[] = {
    {"studio-launcher", Kind::Program, 2, 62},
    {"bin/QuendaStudioEngine", Kind::Program, 2, 62},
    {"bin/plugin-host64", Kind::Program, 2, 62},
    {"bin/splash-window", Kind::Program, 2, 62},
    {"bin/quenda-vamphost", Kind::Program, 2, 62},
    {"bin32/plugin-host32", Kind::Program, 1, 3},
    {"lib/quenda-studio/libplatformjni.so", Kind::Library, 2, 62},
    {"lib/quenda-studio/libfilenotifyjni.so", Kind::Library, 2, 62},
    {"lib/quenda-studio/libcairojni.so", Kind::Library, 2, 62},
    {"lib/quenda-studio/libfreetypejni.so", Kind::Library, 2, 62},
    {"lib/quenda-studio/libx11windowing.so", Kind::Library, 2, 62},
    {"lib/vamp-plugins/onset-finder.so", Kind::Library, 2, 62},
};

char const* const JNI_LIBRARIES[] = {"libplatformjni.so", "libfilenotifyjni.so", "libcairojni.so", "libfreetypejni.so",
                                     "libx11windowing.so"};

std::string optionValue(std::vector<std::string> const& arguments, std::string const& prefix) {
    for (std::string const& argument : arguments)
        if (argument.starts_with(prefix))
            return argument.substr(prefix.size());
    return "<missing " + prefix + ">";
}

// The times (first field, seconds) of feature lines, as both hosts write them: " 0.478639456: 1.94429".
std::vector<double> featureTimes(std::string const& text) {
    std::vector<double> times;
    for (std::string const& line : splitLines(text))
        if (line.size() > 1 && line[0] == ' ' && std::isdigit(static_cast<unsigned char>(line[1])) &&
            line.find(':') != std::string::npos)
            times.push_back(std::strtod(line.c_str(), nullptr));
    return times;
}

void expectClickTimes(std::vector<double> const& times) {
    // Four clicks of the test file, 0.48 s in and then every half second.
    ASSERT_EQ(times.size(), 4u);
    for (size_t k = 0; k < times.size(); ++k)
        EXPECT_NEAR(times[k], 0.48 + 0.5 * static_cast<double>(k), 0.01) << "onset " << k;
}

class InstallLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ChildResult installed =
            runProgram({QUENDA_CMAKE, "--install", QUENDA_BUILD_TREE, "--prefix", prefix()}, mRoot.path());
        ASSERT_TRUE(installed.exitedWith(0)) << installed.out << installed.err;
        mInstall = fs::canonical(prefix()).string();
    }

    std::string prefix() const { return mRoot.file("prefix"); }

    void expectDeliverables() const {
        std::set<std::string> expected;
        for (Deliverable const& d : LAYOUT)
            expected.insert(d.path);
        std::set<std::string> found;
        for (fs::directory_entry const& entry : fs::recursive_directory_iterator(mInstall))
            if (!entry.is_directory())
                found.insert(fs::relative(entry.path(), mInstall).string());
        EXPECT_EQ(found, expected);

        for (Deliverable const& d : LAYOUT) {
            SCOPED_TRACE(d.path);
            std::string const path = mInstall + "/" + d.path;
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
            if (d.kind == Kind::Program) {
                EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none);
            }
            std::string const header = readWholeFile(path).substr(0, 20);
            ASSERT_EQ(header.size(), 20u);
            EXPECT_EQ(header.substr(0, 4), "\x7f"
                                           "ELF");
            EXPECT_EQ(header[4], d.elfClass);
            EXPECT_EQ(static_cast<unsigned char>(header[18]) | static_cast<unsigned char>(header[19]) << 8, d.machine);
            // Every library it needs is found, and none of them in the build tree.
            std::string const libraries = shellOutput("ldd '" + path + "' 2>&1");
            EXPECT_THAT(libraries, ::testing::Not(HasSubstr("not found")));
            EXPECT_THAT(libraries, ::testing::Not(HasSubstr(QUENDA_BUILD_TREE)));
        }
    }

    TemporaryDirectory mRoot;
    std::string mInstall; // the install directory, links resolved as the launcher resolves its own
};

TEST_F(InstallLayout, LaysOutTheDeliverablesAndTheLauncherAndOnsetFinderRunFromThere) {
    ASSERT_FALSE(mInstall.empty());
    {
        SCOPED_TRACE("layout");
        expectDeliverables();
    }

    // The launcher in its first-instance path: the real splash program (without a display it ends at
    // once) and the recording stand-in as the Java runtime launcher, which is not part of the install.
    writeRecordingJavaRuntime(mInstall);
    fs::create_directories(mRoot.file("home"));
    fs::create_directories(mRoot.file("records"));
    std::map<std::string, std::string> clean =
        launcherEnvironment(mRoot.file("home"), mRoot.file("records"), "installed");
    clean["DISPLAY"] = "";
    clean["WAYLAND_DISPLAY"] = "";
    ChildResult launched = runProgram({mInstall + "/studio-launcher", "song.qs"}, mRoot.path(), clean);
    fs::remove(mInstall + "/bin/QuendaStudio");
    ASSERT_TRUE(launched.exitedWith(0)) << launched.out << launched.err;
    EXPECT_THAT(launched.out,
                HasSubstr(" " + mInstall + "/bin/splash-window " + mInstall + "/resources/splash-quenda-studio.png\n"));

    std::vector<std::string> const java = splitLines(readWholeFile(mRoot.file("records/java-installed.args")));
    ASSERT_FALSE(java.empty());
    EXPECT_EQ(java.back(), "song.qs");
    EXPECT_EQ(optionValue(java, "-DengineExecutable="), mInstall + "/bin/QuendaStudioEngine");
    EXPECT_EQ(optionValue(java, "-DexecutableDir="), mInstall + "/bin32");
    EXPECT_EQ(optionValue(java, "-DexecutableDir64="), mInstall + "/bin");
    EXPECT_NE(optionValue(java, "-DsplashPid="), "<missing -DsplashPid=>");
    // What the application starts from those places is there.
    EXPECT_TRUE(fs::is_regular_file(optionValue(java, "-DengineExecutable=")));
    EXPECT_TRUE(fs::is_regular_file(optionValue(java, "-DexecutableDir=") + "/plugin-host32"));
    EXPECT_TRUE(fs::is_regular_file(optionValue(java, "-DexecutableDir64=") + "/plugin-host64"));
    EXPECT_TRUE(fs::is_regular_file(optionValue(java, "-DexecutableDir64=") + "/quenda-vamphost"));

    auto environment = parseEnvironment(readWholeFile(mRoot.file("records/java-installed.env")));
    std::string const libraryPath = environment["LD_LIBRARY_PATH"];
    ASSERT_EQ(libraryPath, mInstall + "/lib/quenda-studio:");
    for (char const* library : JNI_LIBRARIES)
        EXPECT_TRUE(fs::is_regular_file(libraryPath.substr(0, libraryPath.size() - 1) + "/" + library)) << library;
    std::string const vampPath = environment["VAMP_PATH"];
    ASSERT_EQ(vampPath, mInstall + "/lib/vamp-plugins");

    // The onset finder through that VAMP_PATH, on four clicks made by sox.
    std::string const wave = mRoot.file("clicks.wav");
    ASSERT_EQ(
        std::system(("sox -n -r 44100 -b 16 -c 1 '" + wave + "' synth 0.02 sine 1000 pad 0.48 0 repeat 3").c_str()), 0);
    std::map<std::string, std::string> sdkHost{{"VAMP_PATH", vampPath}};
    if (QUENDA_SANITIZED) {
        // The SDK's host is not sanitized: the sanitizer runtimes of our plug-in must be loaded first.
        sdkHost["LD_PRELOAD"] = quenda_test::sanitizerRuntimesToPreload();
        sdkHost["ASAN_OPTIONS"] = quenda_test::withSanitizerOptions("ASAN_OPTIONS", "detect_leaks=0");
    }
    ChildResult theirs =
        runProgram({"/usr/bin/vamp-simple-host", "onset-finder:OnsetFinder:transients", wave}, mRoot.path(), sdkHost);
    ASSERT_TRUE(theirs.exitedWith(0)) << theirs.out << theirs.err;
    {
        SCOPED_TRACE("vamp-simple-host");
        expectClickTimes(featureTimes(theirs.out));
    }

    writeWholeFile(mRoot.file("config.txt"), "library=onset-finder\nplugin=OnsetFinder\nblock_size=65536\n"
                                             "step_size=65536\noutput=transients\n");
    ChildResult ours =
        runProgram({mInstall + "/bin/quenda-vamphost", mRoot.file("config.txt"), wave, mRoot.file("out.txt")},
                   mRoot.path(), {{"VAMP_PATH", vampPath}});
    ASSERT_TRUE(ours.exitedWith(0)) << ours.out << ours.err;
    {
        SCOPED_TRACE("quenda-vamphost");
        expectClickTimes(featureTimes(readWholeFile(mRoot.file("out.txt"))));
    }
}

} // namespace
