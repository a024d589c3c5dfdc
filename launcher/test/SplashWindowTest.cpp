// The splash program under a private Xvfb: exit statuses, the "@2x" image on a scaled screen (seen in
// the window's size) and the splash-screen window type (read with xprop).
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

// Xvfb on a display number it picks itself (-displayfd), started and killed by the test.
class PrivateXServer {
public:
    PrivateXServer() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            dup2(ends[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        std::string number;
        while (pid > 0 && number.find('\n') == std::string::npos) {
            pollfd ready{ends[0], POLLIN, 0};
            if (poll(&ready, 1, 10000) <= 0)
                break;
            char buffer[16];
            ssize_t n = read(ends[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, static_cast<size_t>(n));
        }
        close(ends[0]);
        mPid = pid;
        if (number.find('\n') != std::string::npos)
            mDisplay = ":" + number.substr(0, number.find('\n'));
    }
    ~PrivateXServer() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    PrivateXServer(PrivateXServer const&) = delete;
    PrivateXServer& operator=(PrivateXServer const&) = delete;

    std::string const& display() const { return mDisplay; }

private:
    pid_t mPid = -1;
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
    for (int attempt = 0; attempt < 500; ++attempt) {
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
