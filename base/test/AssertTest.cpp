/*
 * Checks what a failed assertion does under each policy: what it prints, whether it returns,
 * throws or ends the process, and how the dialog program's answer steers that. Tests that end the
 * process run their statement in a child and match its stderr against a report head built here,
 * leaving the process id open because the child's id is unknown beforehand. Dialog tests put a
 * shell script in place of the real program; it takes its answers from files and leaves its
 * arguments and a call count in the same directory. Terminal tests run a disabled test as a child,
 * feed its standard input and compare the text between two markers. The policy stack and several
 * settings are process-wide, so tests must restore whatever they change.
 */
#include "base/core/Assert.h"
#include "base/core/DebugMessageDialog.h"
#include "base/core/Exception.h"
#include "base/core/Process.h"
#include "base/core/StandardStreams.h"

#include "base/test/ChildTestProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace base::core;
using quenda_test::readWholeFile;
using quenda_test::runTestInChild;
using quenda_test::splitLines;
using quenda_test::TemporaryDirectory;
using quenda_test::writeWholeFile;

namespace {

// Gives the id of the process that calls it, so it fits only reports produced in this same
// process; for a death test's child the matchers below skip over the digits instead.
std::string pidText() {
    return std::to_string(getProcessId());
}

// The report up to its stack trace, as the process `pid` writes it for an assertion at file:line.
std::string reportHead(std::string const& pid, std::string const& condition, std::string const& message,
                       std::string const& file, int line) {
    std::string head = "Assertion failed in process ";
    if (!APPLICATION_NAME.isEmpty())
        head += "[" + APPLICATION_NAME.getStdString() + "] ";
    head += pid + "\n\nCondition: " + condition;
    if (!message.empty())
        head += "\n" + message;
    return head + "\n\nFile: " + file + "\nLine: " + std::to_string(line) + "\n\n";
}

// Whether text holds, somewhere, "<begin><pid of some process><rest>0.    " (the first stack frame).
bool holdsReport(std::string const& text, std::string const& begin, std::string const& rest) {
    // Tries each occurrence of begin in turn, since stderr may hold other text, or an earlier
    // report that does not match. Searching on from at + 1 lets a failed candidate be passed over
    // without ending the search.
    for (size_t at = text.find(begin); at != std::string::npos; at = text.find(begin, at + 1)) {
        size_t digits = at + begin.size();
        size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        // At least one digit is required. The 6 is the length of "0.    ", so the match covers
        // rest plus the start of the first stack frame; text that ends too early compares unequal.
        if (end > digits && text.compare(end, rest.size() + 6, rest + "0.    ") == 0)
            return true;
    }
    return false;
}

::testing::Matcher<std::string const&> assertionReport(std::string const& condition, std::string const& message,
                                                       int line) {
    // The 28 characters cut off are "Assertion failed in process ", which holdsReport looks for
    // separately. With the empty pid the remainder starts at "\n\nCondition: ", right where the
    // digits end. This works only while APPLICATION_NAME is empty, because a bracketed name would
    // otherwise stay at the front of rest.
    std::string rest = reportHead("", condition, message, __FILE__, line).substr(28);
    return ::testing::Truly(
        [rest](std::string const& err) { return holdsReport(err, "Assertion failed in process ", rest); });
}

::testing::Matcher<std::string const&> fatalReport(std::string const& message, int line) {
    // Unlike an assertion report, this one has no "Condition: " line, and the message follows the
    // pid after a single line break. With an empty message the pid is followed directly by the
    // blank line before "File: ".
    std::string rest =
        (message.empty() ? "" : "\n" + message) + "\n\nFile: " + __FILE__ + "\nLine: " + std::to_string(line) + "\n\n";
    return ::testing::Truly([rest](std::string const& err) { return holdsReport(err, "Abort in process ", rest); });
}

class AssertTest : public ::testing::Test {
protected:
    // In this style the child starts the binary again and runs the test from its beginning up to
    // the death statement, so fixture setup and the code before the statement run in the child as
    // well.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override {
        // Both are globals that outlive the test. Left changed, disabled assertions would make
        // later death tests survive, and a leftover name would break the matchers that expect a
        // bare pid.
        ARE_ASSERTIONS_ENABLED = true;
        APPLICATION_NAME = String();
    }
};

TEST_F(AssertTest, ReportHoldsProcessConditionMessageFileLineAndTrace) {
    struct Case {
        char const* application;
        char const* condition;
        char const* message;
    } const cases[] = {
        {"", "a == b", "the counts differ"},
        {"", "false", ""}, // an empty message goes straight to the blank line before "File: "
        {"QUENDA_ENGINE", "x != nullptr", "two\nlines"},
    };
    for (auto const& c : cases) {
        APPLICATION_NAME = String(c.application);
        std::string report =
            getAssertionErrorMessage(String(c.condition), String(c.message), "src/main/cpp/Thing", 42).getStdString();
        // The report is made in this process, so its pid is known and the head can be compared
        // exactly. The trace varies from run to run, so only the start of its first frame is
        // checked.
        std::string head = reportHead(pidText(), c.condition, c.message, "src/main/cpp/Thing", 42);
        EXPECT_EQ(report.substr(0, head.size()), head);
        EXPECT_EQ(report.compare(head.size(), 6, "0.    "), 0) << report;
    }
}

TEST_F(AssertTest, StackTraceNumbersItsFrames) {
    std::vector<std::string> lines = splitLines(getStackTrace().getStdString());
    ASSERT_GE(lines.size(), 2u);
    // Each line must begin with its own index, counted from 0, so a frame that spread over two
    // lines or a skipped number would fail here. rfind with position 0 tests for a prefix only.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(std::to_string(i) + ".    ", 0), 0u) << lines[i];
}

TEST_F(AssertTest, FailedAssertionWithoutInteractionReportsAndAborts) {
    // "INTERACTIVE_ASSERTS" counts only when it is exactly "true".
    for (char const* interactive : {static_cast<char const*>(nullptr), "TRUE", "1", "false"}) {
        // The offset counts down to the QUENDA_ASSERT line inside the block. Adding or removing a
        // line between the two requires changing it; the same holds for the other __LINE__ offsets
        // in these tests.
        int const line = __LINE__ + 7;
        // The environment is changed inside the statement, so only the child sees it and the
        // parent's INTERACTIVE_ASSERTS stays as it was for the next round.
        EXPECT_EXIT(
            {
                if (interactive)
                    setenv("INTERACTIVE_ASSERTS", interactive, 1);
                else
                    unsetenv("INTERACTIVE_ASSERTS");
                QUENDA_ASSERT(1 + 1 == 3, "arithmetic");
            },
            ::testing::KilledBySignal(SIGABRT), assertionReport("1 + 1 == 3", "arithmetic", line))
            << (interactive ? interactive : "(unset)");
    }
}

TEST_F(AssertTest, UnconditionalFailureHasConditionFalse) {
    int const line = __LINE__ + 1;
    EXPECT_EXIT(QUENDA_ASSERT_FAILED("not built"), ::testing::KilledBySignal(SIGABRT),
                assertionReport("false", "not built", line));
}

TEST_F(AssertTest, BreakOrAbortAbortsWithoutADebugger) {
    if (hasAttachedDebugger())
        GTEST_SKIP() << "runs under a debugger";
    int const line = __LINE__ + 4;
    // The policy is pushed in the child, which dies with it, so the parent has nothing to pop.
    EXPECT_EXIT(
        {
            pushAssertionFailedHandler(BREAK_OR_ABORT);
            QUENDA_ASSERT(false, "");
        },
        ::testing::KilledBySignal(SIGABRT), assertionReport("false", "", line));
}

TEST_F(AssertTest, ThrowPolicyThrowsTheReportAfterPrintingIt) {
    // This push happens in the test's own process, so it must be matched by the pop below;
    // otherwise later tests would find THROW_EXCEPTION on top.
    pushAssertionFailedHandler(THROW_EXCEPTION);
    int const line = __LINE__ + 4;
    std::string report;
    ::testing::internal::CaptureStderr();
    try {
        QUENDA_ASSERT(2 < 1, StringBuilder("with ") + "message");
        ADD_FAILURE() << "no exception";
    } catch (AssertionFailedException const& e) {
        report = e.getMessage().getStdString();
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    popAssertionInteractionMode();
    std::string head = reportHead(pidText(), "2 < 1", "with message", __FILE__, line);
    EXPECT_EQ(report.substr(0, head.size()), head);
    // Exact equality shows that the exception carries the very text that was printed, trace
    // included, and that nothing but a closing line break was added to stderr.
    EXPECT_EQ(err, report + "\n");
}

TEST_F(AssertTest, ReleaseCheckReportsAndAborts) {
    int const line = __LINE__ + 1;
    EXPECT_EXIT(QUENDA_RELEASE_CHECK(sizeof(int) == 3, "odd int"), ::testing::KilledBySignal(SIGABRT),
                assertionReport("sizeof(int) == 3", "odd int", line));
}

TEST_F(AssertTest, FatalAndIllegalStatesReportFileAndLineAndAbort) {
    int line = __LINE__ + 1;
    EXPECT_EXIT(QUENDA_FATAL_STATE("sem_post() failed"), ::testing::KilledBySignal(SIGABRT),
                fatalReport("Fatal state: sem_post() failed", line));
    line = __LINE__ + 1;
    EXPECT_EXIT(QUENDA_ILLEGAL_STATE("Unknown endian mode"), ::testing::KilledBySignal(SIGABRT),
                fatalReport("Illegal state: Unknown endian mode", line));
    line = __LINE__ + 1;
    // Here the line is passed in as an ordinary argument. The empty String checks the report form
    // without a message.
    EXPECT_EXIT(base::core::abort(String(), __FILE__, line), ::testing::KilledBySignal(SIGABRT), fatalReport("", line));
}

TEST_F(AssertTest, DisabledAssertionsNeitherEvaluateNorReport) {
    ARE_ASSERTIONS_ENABLED = false;
    int evaluated = 0;
    ::testing::internal::CaptureStderr();
    // The increment sits in the condition itself, so evaluated would become 1 if a disabled macro
    // still computed it. Reaching the end of the test also shows that none of the three macros
    // aborts.
    QUENDA_ASSERT(++evaluated == 0, "x");
    QUENDA_ASSERT_FAILED("x");
    QUENDA_RELEASE_CHECK(++evaluated == 0, "x");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(evaluated, 0);
}

TEST_F(AssertTest, HandlerStackTopIsThePolicy) {
    // This relies on every earlier test in the process having popped what it pushed:
    // DIALOG_IF_INTERACTIVE is expected at the bottom of the stack both before and after.
    EXPECT_EQ(getAssertionFailedHandler(), DIALOG_IF_INTERACTIVE);
    pushAssertionFailedHandler(THROW_EXCEPTION);
    pushAssertionFailedHandler(BREAK_OR_ABORT);
    EXPECT_EQ(getAssertionFailedHandler(), BREAK_OR_ABORT);
    popAssertionInteractionMode();
    EXPECT_EQ(getAssertionFailedHandler(), THROW_EXCEPTION);
    popAssertionInteractionMode();
    EXPECT_EQ(getAssertionFailedHandler(), DIALOG_IF_INTERACTIVE);
}

TEST_F(AssertTest, DebuggerIsSeenInTheTracerPidOfTheStatusFile) {
    TemporaryDirectory directory;
    struct Case {
        char const* status; // null: no file
        bool attached;
    } const cases[] = {
        {"Name:\tx\nTracerPid:\t0\nUid:\t1\n", false},
        {"Name:\tx\nTracerPid:\t10\n", true},
        {"TracerPid:\t12345\n", true},
        {"tracerpid:\t7\n", true},                 // the prefix is compared without regard to case
        {"TracerPid: 7\n", false},                 // a blank is not the tab
        {"Name:\tx\nState:\tR\n", false},          // no such line
        {"TracerPid:\t0\nTracerPid:\t9\n", false}, // the first line counts
        {nullptr, false},
    };
    for (auto const& c : cases) {
        std::string path = directory.file("status");
        // Removes the file of the previous case, so that the null case really runs without one.
        std::remove(path.c_str());
        if (c.status)
            writeWholeFile(path, c.status);
        EXPECT_EQ(checkHasAttachedDebugger(path.c_str()), c.attached) << (c.status ? c.status : "(no file)");
    }
}

TEST_F(AssertTest, DebugModeCountsAsAnAttachedDebugger) {
    bool saved = WAS_APPLICATION_STARTED_IN_DEBUG_MODE;
    WAS_APPLICATION_STARTED_IN_DEBUG_MODE = false;
    // With the flag off the answer must come from the status file alone, whatever it is, so the
    // test also holds when run under a debugger.
    EXPECT_EQ(hasAttachedDebugger(), checkHasAttachedDebugger());
    WAS_APPLICATION_STARTED_IN_DEBUG_MODE = true;
    EXPECT_TRUE(hasAttachedDebugger());
    WAS_APPLICATION_STARTED_IN_DEBUG_MODE = saved;
}

// A stand-in for the dialog program: records its arguments (NUL-separated) per call and exits with
// the code written for that call, else the common one. "kill" ends it with SIGKILL instead.
char const* const DIALOG_SCRIPT = R"SH(#!/bin/sh
here="$(dirname "$0")"
n=$(( $(cat "$here/dialogs-shown" 2>/dev/null || echo 0) + 1 ))
echo "$n" > "$here/dialogs-shown"
printf '%s\0' "$@" > "$here/arguments-$n"
code="$(cat "$here/exit-code")"
if [ -f "$here/exit-code-$n" ]; then code="$(cat "$here/exit-code-$n")"; fi
if [ "$code" = kill ]; then kill -9 $$; fi
exit "$code"
)SH";

char const* const SHARED_DIRECTORY_VARIABLE = "QUENDA_DIALOG_TEST_DIR";

// The death tests re-run the test in a fresh process ("threadsafe" style); that process finds the
// directory of the test that started it through the environment instead of making its own.
class AssertionDialogTest : public AssertTest {
protected:
    void SetUp() override {
        AssertTest::SetUp();
        // The variable is set only while a test that owns a directory is running, so finding it
        // here means this process is a death test's child. The child then writes its count and
        // arguments where the parent can read them afterwards.
        if (char const* shared = std::getenv(SHARED_DIRECTORY_VARIABLE)) {
            directory = shared;
        } else {
            ownDirectory = std::make_unique<TemporaryDirectory>();
            directory = ownDirectory->path();
            setenv(SHARED_DIRECTORY_VARIABLE, directory.c_str(), 1);
        }
        script = directory + "/dialog.sh";
        writeWholeFile(script, DIALOG_SCRIPT);
        chmod(script.c_str(), 0700);
        // The child does this too, so after a death test the count covers only the child's dialogs
        // and starts from 1.
        std::remove((directory + "/dialogs-shown").c_str());
        setenv("INTERACTIVE_ASSERTS", "true", 1);
        setenv("MESSAGE_DIALOG_COMMAND", script.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("INTERACTIVE_ASSERTS");
        unsetenv("MESSAGE_DIALOG_COMMAND");
        // Only the process that made the directory clears the variable. If it stayed set, the next
        // test would take this directory for a shared one instead of making its own.
        if (ownDirectory)
            unsetenv(SHARED_DIRECTORY_VARIABLE);
        AssertTest::TearDown();
    }

    // The codes are 100 plus the option's position counted from 1: with the buttons Skip, Skip
    // Always, Throw, Abort and Break, "101" picks Skip and "105" picks Break.
    void answer(char const* code) { writeWholeFile(directory + "/exit-code", code); }
    // Overrides the common code for one call only, counted from 1, which lets a test answer a
    // second dialog differently from the first.
    void answer(int call, char const* code) { writeWholeFile(directory + "/exit-code-" + std::to_string(call), code); }
    int dialogsShown() const {
        std::string text = readWholeFile(directory + "/dialogs-shown");
        // Empty text means no dialog was shown; std::stoi would throw on it. The line break that
        // the script writes after the number is ignored by std::stoi.
        return text.empty() ? 0 : std::stoi(text);
    }
    std::vector<std::string> arguments(int call) const {
        std::string text = readWholeFile(directory + "/arguments-" + std::to_string(call));
        std::vector<std::string> result;
        // Every argument ends with a NUL, so "a\0\0" gives "a" and an empty string. Splitting at
        // NUL keeps the line breaks inside a report, which is passed as one argument.
        for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start, end - start));
        return result;
    }

    std::unique_ptr<TemporaryDirectory> ownDirectory;
    std::string directory;
    std::string script;
};

// One assertion site per instantiation: "Skip Always" of one test must not silence the others.
template <int Test>
void failingSite(int* passed) {
    // Fails whenever *passed is 0 or more, as it is in all callers. The increment is reached only
    // if the assertion returns, so the counter tells how often execution got past the site.
    QUENDA_ASSERT(*passed < 0, "site");
    ++*passed;
}
// Must point at the QUENDA_ASSERT line above, whose number the reports contain; it moves with any
// line added in between.
int const FAILING_SITE_LINE = __LINE__ - 3;

TEST_F(AssertionDialogTest, SkipReturnsAndAsksAgainNextTime) {
    answer("101");
    int passed = 0;
    ::testing::internal::CaptureStderr();
    failingSite<1>(&passed);
    failingSite<1>(&passed);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(passed, 2);
    EXPECT_EQ(dialogsShown(), 2);
    EXPECT_EQ(err.find("Assertion ignored: "), std::string::npos);

    std::vector<std::string> args = arguments(2);
    // Four option names with their values make eight arguments, and the report comes last as the
    // ninth. It is compared separately because its stack trace is not predictable.
    ASSERT_EQ(args.size(), 9u);
    std::vector<std::string> fixed(args.begin(), args.end() - 1);
    EXPECT_EQ(fixed,
              (std::vector<std::string>{"-geometry", "800x400", "-title", "Assertion Failed (pid = " + pidText() + ")",
                                        "-buttons", "Skip,Skip Always,Throw,Abort,Break", "-default", "Break"}));
    std::string head = reportHead(pidText(), "*passed < 0", "site", __FILE__, FAILING_SITE_LINE);
    // The arguments are those of the second call, so this also shows that a skipped site gives its
    // full report again.
    EXPECT_EQ(args[8].substr(0, head.size()), head);
    EXPECT_NE(err.find(args[8] + "\n"), std::string::npos) << "the report is printed before the dialog";
}

TEST_F(AssertionDialogTest, SkipAlwaysSilencesTheSiteForGood) {
    answer("102");
    int passed = 0;
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        failingSite<2>(&passed);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(passed, 3);
    EXPECT_EQ(dialogsShown(), 1);
    std::string head = reportHead(pidText(), "*passed < 0", "site", __FILE__, FAILING_SITE_LINE);
    // Once the report, once "Assertion ignored: " and the report; nothing from the later passes.
    ASSERT_EQ(err.rfind(head, 0), 0u) << err;
    // The 20 used below is the length of "\nAssertion ignored: ". The later search therefore
    // starts behind the second report's head, where any further "Assertion failed" would come from
    // a pass that should have been silent.
    size_t ignored = err.find("\nAssertion ignored: " + head);
    EXPECT_NE(ignored, std::string::npos) << err;
    EXPECT_EQ(err.find("Assertion failed", ignored + 20 + head.size()), std::string::npos) << err;
}

TEST_F(AssertionDialogTest, ThrowUnwindsThroughTheSite) {
    answer("103");
    int passed = 0;
    ::testing::internal::CaptureStderr();
    // The exception leaves failingSite before its increment, which is why passed stays 0.
    EXPECT_THROW(failingSite<3>(&passed), AssertionFailedException);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(passed, 0);
}

TEST_F(AssertionDialogTest, AbortEndsTheProcess) {
    answer("104");
    int passed = 0;
    EXPECT_EXIT(failingSite<4>(&passed), ::testing::KilledBySignal(SIGABRT),
                assertionReport("*passed < 0", "site", FAILING_SITE_LINE));
}

TEST_F(AssertionDialogTest, BreakAsksToAttachADebuggerThenTraps) {
    if (hasAttachedDebugger())
        GTEST_SKIP() << "runs under a debugger";
    // The first dialog gets Break. The second offers Abort, Break, Launch Debugger and Continue,
    // so its "104" means Continue, although the same code would mean Abort in the first.
    answer("105");    // Break
    answer(2, "104"); // "Attach debugger": Continue
    int passed = 0;
    EXPECT_EXIT(failingSite<5>(&passed), ::testing::KilledBySignal(SIGTRAP), ::testing::_);
    // The dialogs were shown by the child; the parent can count them because both use the same
    // directory. The pid in the title is the child's, hence the prefix checks below.
    EXPECT_EQ(dialogsShown(), 2);
    std::vector<std::string> args = arguments(2);
    ASSERT_EQ(args.size(), 9u);
    EXPECT_EQ(args[3].rfind("Attach debugger (pid = ", 0), 0u) << args[3];
    EXPECT_EQ(args[5], "Abort,Break,Launch Debugger,Continue");
    EXPECT_EQ(args[7], "Launch Debugger");
    EXPECT_EQ(args[8].rfind("You can now attach a debugger to process ", 0), 0u) << args[8];
}

TEST_F(AssertionDialogTest, DialogShowsTitleButtonsAndDefault) {
    struct Case {
        bool title;
        int defaultId; // -1: none
        std::vector<std::string> expected;
    } const cases[] = {
        {true,
         20,
         {"-geometry", "640x480", "-title", "Q (pid = " + pidText() + ")", "-buttons", "Yes,No", "-default", "No",
          "why?"}},
        {false, -1, {"-geometry", "640x480", "-buttons", "Yes,No", "why?"}},
        {false, 99, {"-geometry", "640x480", "-buttons", "Yes,No", "-default", "Yes", "why?"}}, // no such id: the first
    };
    answer("102");
    // Runs in step with the script's own count, which starts at 1 after SetUp, so each case reads
    // the arguments of its own dialog.
    int call = 0;
    for (auto const& c : cases) {
        DebugMessageDialog dialog;
        EXPECT_EQ(dialog.getWidth(), 400);
        EXPECT_EQ(dialog.getHeight(), 300);
        if (c.title)
            dialog.setTitle(String("Q"));
        dialog.setMessage(String("why?"));
        dialog.setSize(640, 480);
        dialog.addOption(String("Yes"), 10);
        dialog.addOption(String("No"), 20);
        if (c.defaultId >= 0)
            dialog.setDefaultOptionId(c.defaultId);
        // show() returns the id given to addOption, not the position: the second option has id 20.
        EXPECT_EQ(dialog.show(), 20); // exit code 102: the second option
        EXPECT_EQ(arguments(++call), c.expected);
    }
}

TEST_F(AssertionDialogTest, ProgramEndedBySignalRaisesProcessException) {
    answer("kill");
    DebugMessageDialog dialog;
    dialog.addOption(String("Ok"), 0);
    // A program killed by a signal is reported as an exception, while one that exits with an
    // unusable code leads to the terminal menu, as the fallback test below shows.
    EXPECT_THROW(dialog.show(), ProcessException);
}

TEST(DebugMessageDialogTest, DefaultOptionIndexIsTheFirstMatchOrZero) {
    DebugMessageDialog dialog;
    EXPECT_FALSE(dialog.hasDefaultOption());
    EXPECT_EQ(dialog.getDefaultOptionIndex(), 0);
    dialog.addOption(String("a"), 5);
    dialog.addOption(String("b"), 7);
    dialog.addOption(String("c"), 7);
    // Two options share id 7, at positions 1 and 2, and the first of them wins. The later id 3
    // belongs to no option and gives 0, the same index as when no default was set.
    dialog.setDefaultOptionId(7);
    EXPECT_TRUE(dialog.hasDefaultOption());
    EXPECT_EQ(dialog.getDefaultOptionId(), 7);
    EXPECT_EQ(dialog.getDefaultOptionIndex(), 1);
    dialog.setDefaultOptionId(3);
    EXPECT_EQ(dialog.getDefaultOptionIndex(), 0);
}

// The child side of the terminal tests: its standard input is the test's.
TEST(DialogChild, DISABLED_Run) {
    // The DISABLED_ prefix keeps this out of normal runs. If disabled tests are asked for
    // explicitly, no case is set and the test skips rather than waiting for input.
    char const* childCase = quenda_test::getChildCase();
    if (!childCase)
        GTEST_SKIP() << "started by the dialog tests only";
    std::string mode(childCase);
    DebugMessageDialog dialog;
    dialog.setTitle(String("T"));
    dialog.setMessage(String("M"));
    // A mode that matches no branch, such as "none", leaves the dialog without options, which is a
    // case of its own.
    if (mode == "three" || mode == "show") {
        dialog.addOption(String("A"), 10);
        dialog.addOption(String("B"), 20);
        dialog.addOption(String("C"), 30);
        dialog.setDefaultOptionId(20);
    } else if (mode == "two-no-default") {
        dialog.addOption(String("A"), 10);
        dialog.addOption(String("B"), 20);
    } else if (mode == "one") {
        dialog.addOption(String("X"), 7);
    }
    // The markers separate the dialog's text from what the test framework prints to the same
    // output.
    getOut()->writeLine("<<<");
    // Only "show" tries the external program first; the other modes go straight to the terminal
    // menu.
    int chosen = mode == "show" ? dialog.show() : dialog.showInTerminal();
    getOut()->writeLine(String(StringBuilder("CHOSEN ") + chosen));
    getOut()->writeLine(">>>");
}

// What the child wrote between its markers.
std::string dialogOutput(std::string const& out) {
    // The 4 below is the length of a marker with its line break. If either marker is absent, as
    // when the child ended early, the whole output is returned with a prefix, so the comparison
    // fails and shows what was written.
    size_t begin = out.find("<<<\n");
    size_t end = out.find(">>>\n");
    if (begin == std::string::npos || end == std::string::npos)
        return "(no markers) " + out;
    return out.substr(begin + 4, end - begin - 4);
}

TEST(DebugMessageDialogTest, TerminalAsksUntilItGetsAValidChoice) {
    std::string const menu = "    1: A\n    2: B\n    3: C\n";
    std::string const header = "T\n\nM\n";
    std::string const again = "Please enter a valid choice\n";
    struct Case {
        char const* mode;
        char const* input;
        std::string expected;
    } const cases[] = {
        {"three", "3\n", header + menu + "CHOSEN 30\n"},
        {"three", "\n", header + menu + "CHOSEN 20\n"}, // empty: the default
        {"three", "0\nx\n4\n1\n", header + menu + again + menu + again + menu + again + menu + "CHOSEN 10\n"},
        {"three", "", header + menu + "CHOSEN 20\n"}, // input at its end: what an empty answer gives
        {"two-no-default", "\n2\n", header + "    1: A\n    2: B\n" + again + "    1: A\n    2: B\nCHOSEN 20\n"},
        {"two-no-default", "", header + "    1: A\n    2: B\nCHOSEN 10\n"}, // nobody can answer: no endless asking
        {"one", "\n", header + "Press enter to continue\nCHOSEN 7\n"},
        {"none", "", header + "Press enter to continue\nCHOSEN 0\n"},
    };
    // In the third case "0", "x" and "4" are each refused and the menu is printed again, so it
    // appears four times before "1" picks id 10. An empty line is refused only when there is no
    // default.
    for (auto const& c : cases) {
        TemporaryDirectory directory;
        auto result = runTestInChild("DialogChild.DISABLED_Run", c.mode, directory.path(), {}, c.input);
        EXPECT_TRUE(result.exitedWith(0)) << result.status << result.err;
        EXPECT_EQ(dialogOutput(result.out), c.expected)
            << c.mode << " with input " << ::testing::PrintToString(c.input);
    }
}

TEST(DebugMessageDialogTest, MissingOrFailingProgramFallsBackToTheTerminal) {
    TemporaryDirectory directory;
    std::string failing = directory.file("failing.sh");
    writeWholeFile(failing, "#!/bin/sh\nexit 0\n");
    chmod(failing.c_str(), 0700);
    struct Case {
        std::map<std::string, std::string> environment;
        std::string complaint;
    } const cases[] = {
        // An exit code of 0 is no answer.
        {{{"MESSAGE_DIALOG_COMMAND", failing}}, failing + " returned a bad exit code\n"},
        // "qmessage" is not on this PATH: the child that should run it exits with 255.
        {{{"MESSAGE_DIALOG_COMMAND", ""}, {"PATH", directory.path()}}, "qmessage returned a bad exit code\n"},
    };
    for (auto const& c : cases) {
        // The environment is given to the child alone. The answer "2" goes to the terminal menu
        // and picks B with id 20, so the expected output is the same for both cases; the complaint
        // is looked for on stderr.
        auto result = runTestInChild("DialogChild.DISABLED_Run", "show", directory.path(), c.environment, "2\n");
        EXPECT_TRUE(result.exitedWith(0)) << result.status << result.err;
        EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
        EXPECT_EQ(dialogOutput(result.out), "T\n\nM\n    1: A\n    2: B\n    3: C\nCHOSEN 20\n");
    }
}

} // namespace
