// The engine program's real-time tests on a JACK server whose timing checks a lost period can fail: JACK
// reports an xrun when a client is late for its cycle, and on a machine that other builds keep busy the engine
// or the test's own capture client can be late for reasons that are not the engine's. A run's checks that an
// xrun can fail are judged apart (reported into a testing::TestPartResultArray by a
// testing::ScopedFakeTestPartResultReporter around them); when they fail in a span in which JACK reported
// xruns, the run proves nothing of the timing and is played again, up to a bound. Every other check reports as
// it fails and ends the test as it stands, so a test keeps whatever must not be excused (a stall of the engine
// makes xruns of its own) out of the judged checks.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace enginetest {

// One run: its own checks report as they fail, the judged ones go into `judged`; answers the xruns JACK
// reported over the span that the judged checks saw.
using JudgedRun = std::function<int(testing::TestPartResultArray& judged)>;

// Plays `run` until one passes, one fails a check that is not judged, or one fails judged checks without an
// xrun, at most `runs` times; `again` makes the test's fixture new between two runs. The judged failures of a
// run without xruns, or of the last run, fail the test with the run's number and xruns.
inline void runAgainAfterXruns(int runs, JudgedRun const& run, std::function<void()> const& again) {
    for (int attempt = 1;; ++attempt) {
        testing::TestPartResultArray failures;
        int const xruns = run(failures);
        // Only the judged checks can come of a lost period: any other failure ends the test as it stands.
        if (testing::Test::HasFailure() || failures.size() == 0)
            return;
        if (xruns == 0 || attempt == runs) {
            for (int k = 0; k < failures.size(); ++k) {
                testing::TestPartResult const& failure = failures.GetTestPartResult(k);
                ADD_FAILURE_AT(failure.file_name() ? failure.file_name() : "", failure.line_number())
                    << failure.message() << "\n(run " << attempt << ", " << xruns << " xruns)";
            }
            return;
        }
        std::printf("run %d failed %d checks with %d xruns reported by JACK: played again\n", attempt, failures.size(),
                    xruns);
        for (int k = 0; k < failures.size(); ++k)
            std::printf("  %s\n", failures.GetTestPartResult(k).summary());
        again();
    }
}

} // namespace enginetest
