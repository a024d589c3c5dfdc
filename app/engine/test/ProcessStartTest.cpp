// Process start, seen from a program with the engine program's libraries and observers between the steps
// (test/probe/ProcessStartProbe.cpp): what each step leaves before main, what holds at main, and the
// reverse order at exit, with LeakSanitizer in the debug build. (AddressSanitizer's initialisation-order
// check does not know init_priority: it takes every prioritised read of another file's static for a fault.)
#include "base/test/ChildTestProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

// Runs the probe program as a child process and compares its whole standard error with an expected
// script: one line for each step built, one at main, one for each step destroyed. runProbe builds
// a shell command, sends the output through a temporary file, since std::system hands back only a
// status, and returns the exit code and the text together. The test prints the text when the code
// is wrong, so a sanitizer's report appears in the failure message.
struct ProbeRun {
    int status = -1;
    std::string output;
};

// `environment` goes into the command unquoted, so that the shell splits it into separate
// NAME=value words for env; a value with a blank in it would break apart.
ProbeRun runProbe(std::string const& environment) {
    char pattern[] = "/tmp/quenda-process-start-XXXXXX";
    // mkstemp fills in the X's of `pattern` in place and creates the file; only the name is needed
    // afterwards, as the shell opens the file again for the redirection.
    int fd = mkstemp(pattern);
    EXPECT_GE(fd, 0);
    close(fd);
    std::string const command =
        "env " + environment + " 'ASAN_OPTIONS=" + quenda_test::withSanitizerOptions("ASAN_OPTIONS", "detect_leaks=1") +
        "' '" + QUENDA_PROCESS_START_PROBE + "' 2> '" + pattern + "' > /dev/null";
    ProbeRun run;
    int const status = std::system(command.c_str());
    // A status that is no normal exit, a signal's or std::system's own -1, becomes -1 and so can't
    // pass for the 0 of a clean run.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(pattern);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    std::remove(pattern);
    return run;
}

TEST(ProcessStartTest, EveryStepIsBuiltBeforeMainInOrderAndDestroyedInReverseAtACleanExit) {
    // The program's name as the kernel keeps it: 15 characters.
    std::string const mainThread = "quenda-process-";
    // media.role is preset to x, yet the expected text says production: the step has to overwrite
    // an inherited value, not just fill in a missing one.
    ProbeRun const run = runProbe("PULSE_PROP_media.role=x PULSE_PROP_application.name=other");
    EXPECT_EQ(run.status, 0) << run.output;
    std::string const expected = "built 2: microseconds since start below a second yes\n"
                                 "built 4: keys type class object_id data object_ref ext_object_ref\n"
                                 "built 6: int64[]\n"
                                 "built 9: VST 2.4 and VST 3, audio memory attached no\n"
                                 "built 11: dummy names changed no, 0 in, 0 out\n"
                                 "built 12: stereo yes, 2 channels, 16384 frames, silent yes\n"
                                 "built 14: keyboard rings empty yes, 512 empty note-input rings yes\n"
                                 "built 15: 256 entries\n"
                                 "built 16: raw 0\n"
                                 "built 18: pitch 256 is one yes\n"
                                 "built 19: hanning 0.000000 0.500000 1.000000\n"
                                 "built 20: network statics yes\n"
                                 "built 22: threads " +
                                 mainThread +
                                 "\n"
                                 "built 24: media role production, audio libraries loaded no, plug-in host program "
                                 "set no\n"
                                 "built 25: port kinds audio 1, event 2, value 3, project model set no\n"
                                 "main: microseconds since start below a second yes, media role production, threads " +
                                 mainThread +
                                 "\n"
                                 "destroyed 25\n"
                                 "destroyed 24\n"
                                 "destroyed 22\n"
                                 "destroyed 20\n"
                                 "destroyed 19\n"
                                 "destroyed 18\n"
                                 "destroyed 16\n"
                                 "destroyed 15\n"
                                 "destroyed 14\n"
                                 "destroyed 12\n"
                                 "destroyed 11\n"
                                 "destroyed 9\n"
                                 "destroyed 6\n"
                                 "destroyed 4\n"
                                 "destroyed 2\n";
    // One comparison of the full text catches a missing, extra or swapped step. The destroyed
    // lines mirror the built ones, so a new step needs a line in both halves.
    EXPECT_EQ(run.output, expected);
}

} // namespace
