// x11windowing in a real JVM on a private Xvfb: start-up and the Java bindings, opening the display and
// its screens, the event loop's end, callbacks that throw, and a server that goes away.
#include "jni/test/X11TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace jni_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs a probe program in a fresh JVM for each test and checks start-up, opening of the display,
// the event loop and its end. A test sends a text command, waits with next for the line that
// answers it, and may look at the lines passed over through skipped. Messages for the user are
// checked on the JVM's error output. Tests that need a running event loop begin with openAndRun,
// while those about opening send the open command themselves.
TEST(X11Display, InitEndsTheJvmWhenACallbackMethodIsMissing) {
    std::string classes = compileJavaTestClasses();
    ASSERT_FALSE(classes.empty());
    // The test display class without its "handleTextTyped", put before the others on the class path.
    std::string source = quenda_test::readWholeFile(std::string(QUENDA_JAVA_TEST_SOURCES) +
                                                    "/quenda/x11_windowing_system/X11Display.java");
    size_t method = source.find("    public void handleTextTyped(String text) {");
    ASSERT_NE(method, std::string::npos);
    // The end pattern "\n    }\n" is 7 characters long, and adding 7 removes the closing brace's
    // line too. Inner blocks are indented deeper, so the first match is the end of this method.
    source.erase(method, source.find("\n    }\n", method) + 7 - method);
    quenda_test::TemporaryDirectory variant;
    quenda_test::writeWholeFile(variant.file("X11Display.java"), source);
    // Compiled against the existing test classes but written to a directory of its own, so the
    // complete class stays unchanged for the other tests.
    quenda_test::ChildResult compiled = quenda_test::runProgram(
        {QUENDA_JAVAC, "-nowarn", "-cp", classes, "-d", variant.path(), variant.file("X11Display.java")}, "/");
    ASSERT_TRUE(compiled.exitedWith(0)) << compiled.err;
    X11Jvm jvm(std::map<std::string, std::string>{}, variant.path());
    int status = jvm.java().finish();
    // The JVM has to exit by itself with status 1; death by a signal would be a crash and not the
    // intended refusal to start.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(jvm.java().errorOutput(),
                HasSubstr("Could not find method handleTextTyped with signature (Ljava/lang/String;)V\n"));
}

TEST(X11Display, OpeningWithoutDisplayThrowsCouldNotOpenDisplay) {
    // The empty DISPLAY overrides the private server's, and "-" passes no name, which is why the
    // exception line shows null.
    X11Jvm jvm(std::map<std::string, std::string>{{"DISPLAY", ""}});
    jvm.command("open - QuendaStudio");
    EXPECT_EQ(jvm.next("exception"), "exception null Could not connect to X11, maybe you need to set DISPLAY? result 0");
    EXPECT_THAT(jvm.java().errorOutput(),
                HasSubstr("Could not open display: Could not connect to X11, maybe you need to set DISPLAY?\n"));
}

TEST(X11Display, OpeningANamedDisplayThatNobodyServesThrowsWithTheName) {
    X11Jvm jvm;
    // The number is looked up so that no server answers there. The exception must repeat the
    // requested name, unlike the null of the previous test.
    std::string nobody = ":" + std::to_string(quenda_test::findUnusedDisplayNumber(600));
    jvm.command("open " + nobody + " QuendaStudio");
    EXPECT_EQ(jvm.next("exception"), "exception " + nobody + " Could not connect to X11, maybe you need to set DISPLAY? result 0");
}

TEST(X11Display, OpeningReportsTheOneScreenOfTheServer) {
    X11Jvm jvm;
    jvm.command("open - QuendaStudio");
    EXPECT_EQ(jvm.next("opened"), "opened true");
    // The lines passed over while waiting for "opened" show that the screens are announced,
    // between begin and end, before the open call returns.
    EXPECT_THAT(jvm.skipped(), ElementsAre("display beginScreenEditing", "display addScreen true 0 0 1280 1024",
                                           "display endScreenEditing"));
}

TEST(X11Display, StoppingTheLoopClearsTheDisplayPointerAndLaterCallsDoNothing) {
    X11Jvm jvm;
    jvm.openAndRun();
    jvm.command("stop");
    EXPECT_EQ(jvm.next("loop ended"), "loop ended mDisplayDataPtr=0");
    // Makes calls after the loop has ended and the stored pointer is 0; they must return 0 instead
    // of using freed display data.
    jvm.command("stale");
    EXPECT_EQ(jvm.next("stale done"), "stale done 0 0");
}

TEST(X11Display, ACallbackThatThrowsIsPrintedAndTheNextEventIsHandled) {
    X11Jvm jvm;
    jvm.openAndRun();
    jvm.createWindow("titled first 0 0 100 100 false false");
    jvm.createWindow("titled second 200 0 100 100 false false");
    // Makes the next such callback throw, once: the first window's report is lost, and the second
    // window's must arrive normally.
    jvm.command("throw handleWindowShownEvent");
    jvm.command("show first");
    jvm.command("show second");
    EXPECT_EQ(jvm.next("event second handleWindowShownEvent"), "event second handleWindowShownEvent");
    EXPECT_THAT(jvm.java().errorOutput(), HasSubstr("java.lang.IllegalStateException: thrown by handleWindowShownEvent"));
    for (std::string const& line : jvm.skipped())
        EXPECT_NE(line, "event first handleWindowShownEvent");
}

TEST(X11Display, AServerThatGoesAwayEndsTheLoopWithConnectionBroken) {
    X11Jvm jvm;
    jvm.openAndRun();
    jvm.command("flush");
    // SIGKILL leaves the server no chance to close its connections in order. The loop must still
    // end the same way as after "stop", with the pointer cleared.
    jvm.server().stop(SIGKILL);
    EXPECT_EQ(jvm.next("loop ended"), "loop ended mDisplayDataPtr=0");
    EXPECT_THAT(jvm.java().errorOutput(), HasSubstr("Connection broken\n"));
}

} // namespace
} // namespace jni_test
