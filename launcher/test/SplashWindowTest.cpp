// The splash program under a private Xvfb: exit statuses, the "@2x" image on a scaled screen (seen in
// the window's size) and the splash-screen window type (read with xprop).
#include "base/test/HangBound.h"
#include "base/test/XvfbTestSupport.h"
#include "launcher/test/LauncherTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <regex>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace launcher_test {
namespace {

using ::testing::HasSubstr;

// The shared private Xvfb, on a display number it picks itself; DISPLAY of the test stays as it was
// (the splash gets its display through its environment).
class PrivateXServer {
public:
    PrivateXServer() {
        if (mServer.start())
            mDisplay = mServer.displayName();
    }

    std::string const& display() const { return mDisplay; }

private:
    quenda_test::Xvfb mServer{"1024x768x24", false};
    std::string mDisplay;
};

// GTK and D-Bus keep allocations until exit that the leak checker would report as ours.
std::map<std::string, std::string> splashEnvironment(std::string const& display, std::string const& scale) {
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    return {{"DISPLAY", display}, {"GDK_SCALE", scale}, {"ASAN_OPTIONS", asan + (asan.empty() ? "" : ":") + "detect_leaks=0"}};
}

// A PNG of one colour, written by python3's zlib.
void writePng(std::string const& path, int width, int height) {
    std::string script = "import zlib,struct,sys\n"
                         "w,h=int(sys.argv[2]),int(sys.argv[3])\n"
                         "raw=b''.join(b'\\0'+b'\\x20\\x40\\x80'*w for _ in range(h))\n"
                         "c=lambda t,d: struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
                         "open(sys.argv[1],'wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',w,h,8,2,0,0,0))"
                         "+c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))\n";
    ChildResult result =
        quenda_test::runProgram({"/usr/bin/python3", "-c", script, path, std::to_string(width), std::to_string(height)}, "/");
    ASSERT_TRUE(result.exitedWith(0)) << result.err;
}

// A running splash program, killed when the test ends.
class RunningSplash {
public:
    RunningSplash(std::string const& image, std::map<std::string, std::string> const& environment) {
        std::vector<std::string> strings = quenda_test::environmentWith(environment);
        std::vector<char*> envp;
        for (auto& text : strings)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string program = QUENDA_SPLASH_WINDOW;
        std::string argument = image;
        char* argv[] = {program.data(), argument.data(), nullptr};
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            execve(argv[0], argv, envp.data());
            _exit(127);
        }
    }
    ~RunningSplash() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    RunningSplash(RunningSplash const&) = delete;
    RunningSplash& operator=(RunningSplash const&) = delete;

private:
    pid_t mPid = -1;
};

struct SplashWindowInfo {
    std::string id;
    std::string size; // "WxH" in X pixels
};

// The mapped top-level window of the splash program, once it is there: the one of its class that is not
// GTK's hidden helper window (1x1, or 10x10 in screen units).
std::optional<SplashWindowInfo> findSplashWindow(std::string const& display) {
    std::regex line(R"((0x[0-9a-f]+) "splash-window": \("splash-window" "Splash-window"\)\s+(\d+x\d+)\+)");
    for (auto const deadline = testsupport::hangDeadline(); std::chrono::steady_clock::now() < deadline;) {
        ChildResult tree = quenda_test::runProgram({"/usr/bin/xwininfo", "-root", "-tree"}, "/", {{"DISPLAY", display}});
        for (std::string const& text : splitLines(tree.out)) {
            std::smatch match;
            if (std::regex_search(text, match, line) && match[2] != "1x1" && match[2] != "10x10" &&
                match[2] != "20x20")
                return SplashWindowInfo{match[1], match[2]};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

TEST(SplashWindow, WrongArgumentsEndWithTheirStatus) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty());
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    Case const cases[] = {
        {{}, 1},
        {{"/a.png", "/b.png"}, 1},
        {{"/tmp/no-extension"}, 4},
    };
    for (Case const& c : cases) {
        std::vector<std::string> argv{QUENDA_SPLASH_WINDOW};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ChildResult result = quenda_test::runProgram(argv, "/", splashEnvironment(server.display(), "1"));
        EXPECT_TRUE(result.exitedWith(c.status)) << c.arguments.size() << " " << result.status << result.err;
    }
}

TEST(SplashWindow, ShowsTheImageInASplashScreenWindowOfItsSize) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty());
    quenda_test::TemporaryDirectory directory;
    writePng(directory.file("splash.png"), 50, 30);
    RunningSplash splash(directory.file("splash.png"), splashEnvironment(server.display(), "1"));
    std::optional<SplashWindowInfo> window = findSplashWindow(server.display());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size, "50x30");
    ChildResult type = quenda_test::runProgram({"/usr/bin/xprop", "-id", window->id, "_NET_WM_WINDOW_TYPE"}, "/",
                                               {{"DISPLAY", server.display()}});
    EXPECT_THAT(type.out, HasSubstr("_NET_WM_WINDOW_TYPE_SPLASH"));
}

TEST(SplashWindow, ScaledScreenLoadsTheTwoTimesImageEvenInADirectoryName) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty());
    quenda_test::TemporaryDirectory directory;
    std::filesystem::create_directories(directory.file("res.d"));
    std::filesystem::create_directories(directory.file("res@2x.d"));
    writePng(directory.file("res.d/splash"), 50, 30);
    writePng(directory.file("res@2x.d/splash"), 36, 22);
    RunningSplash splash(directory.file("res.d/splash"), splashEnvironment(server.display(), "2"));
    std::optional<SplashWindowInfo> window = findSplashWindow(server.display());
    ASSERT_TRUE(window);
    // The size request is the loaded image's, in screen units of two pixels.
    EXPECT_EQ(window->size, "72x44");
}

} // namespace
} // namespace launcher_test
