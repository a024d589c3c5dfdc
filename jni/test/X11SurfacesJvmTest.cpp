// x11windowing's drawing surfaces in a real JVM on a private Xvfb: OpenGL through Xvfb's software GLX,
// pixmap copies and graphics contexts with errors waited for, shared-memory images, and the privacy of
// shared-memory segments.
#include "jni/test/X11TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace jni_test {
namespace {

using ::testing::HasSubstr;

struct SurfacesTest : testing::Test {
    X11Jvm jvm;

    void SetUp() override {
        jvm.openAndRun();
        jvm.createWindow("titled main 0 0 200 200 false false");
    }
};

TEST_F(SurfacesTest, OpenGLIsSetUpOnTheSoftwareGlxAndServesWindowsAndContexts) {
    jvm.command("gl");
    EXPECT_EQ(jvm.next("OpenGL"), "OpenGL successfully setup for display");
    EXPECT_EQ(jvm.next("gl "), "gl true");
    uint32_t window = jvm.createWindow("titled glwindow 0 0 100 100 true false");
    jvm.command("glContext");
    EXPECT_EQ(jvm.next("glContext"), "glContext true");
    jvm.command("glWindow glwindow");
    EXPECT_EQ(jvm.next("glWindow"), "glWindow true");
    char id[16];
    std::snprintf(id, sizeof id, "0x%x", window);
    EXPECT_THAT(jvm.run({"/usr/bin/xwininfo", "-id", id}), HasSubstr("Depth: 24"));
}

TEST_F(SurfacesTest, CopiesReportServerErrorsWhenWaitedFor) {
    // valid copy, copy from a freed pixmap, graphics context on no drawable
    jvm.command("pixmapCopy main");
    EXPECT_EQ(jvm.next("pixmapCopy"), "pixmapCopy true 0 1 0");
}

TEST_F(SurfacesTest, SharedMemoryImagesGoThroughTheServer) {
    jvm.command("shmImage main");
    EXPECT_EQ(jvm.next("shmImage"), "shmImage true 0 0 0");
}

TEST_F(SurfacesTest, ACairoSurfaceDrawsIntoAWindow) {
    jvm.command("cairoSurface main");
    EXPECT_EQ(jvm.next("cairoSurface"), "cairoSurface true");
}

TEST_F(SurfacesTest, ASharedMemorySegmentCannotBeAttachedByAnotherUser) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    jvm.command("shm 4096");
    std::string line = jvm.next("shm ");
    ASSERT_THAT(line, testing::EndsWith(" true"));
    int id = std::stoi(line.substr(4));
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        void* address = shmat(id, nullptr, SHM_RDONLY);
        _exit(address == reinterpret_cast<void*>(-1) && errno == EACCES ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    shmctl(id, IPC_RMID, nullptr);
}

} // namespace
} // namespace jni_test
