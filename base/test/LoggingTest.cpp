/*
 * Checks time stamps, the process-wide standard streams, the locking line-flushing stream wrapper
 * and the column-tracking indenting printer. The wrapper is tested in-process against a recording
 * target that counts flushes and can yield between bytes to provoke mixing. Standard output can
 * only be judged from outside, so some tests run the disabled child test in another process,
 * select its behaviour with a case string and parse the captured output. The printer tests write
 * to a string stream and compare the text together with the one-based line, column and position
 * counters.
 */
#include "base/core/IndentableOutput.h"
#include "base/core/StandardStreams.h"
#include "base/core/ThreadSafeOutputStream.h"

#include "base/test/ChildTestProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace base::core;
using quenda_test::runTestInChild;
using quenda_test::splitLines;

namespace {

// Elapsed times are counted in nanoseconds: one millisecond is 1000000 units, so an hour is 3600 *
// 10^9, which needs the 64-bit type.
constexpr uint64_t MILLISECOND = 1000000ull;
constexpr uint64_t SECOND = 1000 * MILLISECOND;
constexpr uint64_t MINUTE = 60 * SECOND;
constexpr uint64_t HOUR = 60 * MINUTE;

// Each field is the remainder below the next larger unit, printed without leading zeros. So 61
// minutes gives 1 hour and 1 minute, and 45 ms plus 999999 ns stays at 45, since the last
// nanosecond to reach 46 is lacking.
TEST(TimeStampTest, FormatsHoursMinutesSecondsAndMillisecondsWithoutPadding) {
    struct Case {
        uint64_t elapsed;
        char const* text;
    } const cases[] = {
        {0, "[0:0:0.0]"},
        {3 * HOUR + 4 * MINUTE + 5 * SECOND + 6 * MILLISECOND, "[3:4:5.6]"},
        {61 * MINUTE, "[1:1:0.0]"},
        {3 * MINUTE + 7 * SECOND + 45 * MILLISECOND + 999999, "[0:3:7.45]"}, // truncates, never rounds
        {999999, "[0:0:0.0]"},
        {59 * SECOND + 999 * MILLISECOND, "[0:0:59.999]"},
        {100 * HOUR, "[100:0:0.0]"}, // hours go past 23
    };
    for (auto const& c : cases)
        EXPECT_EQ(formatElapsedTime(c.elapsed).getStdString(), c.text) << c.elapsed;
}

// The value depends on when the test runs, so only the shape is checked; regex_match has to cover
// the whole stamp, including both brackets.
TEST(TimeStampTest, TimeSinceApplicationStartHasTheStampForm) {
    std::string stamp = getTimeMicrosSinceApplicationStartFormatted().getStdString();
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\[\d+:\d+:\d+\.\d+\])"))) << stamp;
}

// Equal pointers from two calls show that callers share one object. The cast shows that both
// output streams are the locking wrapper, which the child's eight writing threads rely on.
TEST(StandardStreamsTest, AreProcessWideUtf8BigEndianSingletons) {
    EXPECT_EQ(getOut(), getOut());
    EXPECT_EQ(getError(), getError());
    EXPECT_EQ(getIn(), getIn());
    EXPECT_NE(getOut(), getError());
    for (OutputStream* stream : {getOut(), getError()}) {
        EXPECT_NE(dynamic_cast<ThreadSafeOutputStream*>(stream), nullptr);
        EXPECT_EQ(stream->getTextEncoding(), TextEncoding::getUTF8());
        EXPECT_EQ(stream->getEndianMode(), BIG);
    }
    EXPECT_EQ(getIn()->getTextEncoding(), TextEncoding::getUTF8());
    EXPECT_EQ(getIn()->getEndianMode(), BIG);
}

// Records what reaches it and when it is flushed; writes byte by byte with a yield in between, so that
// an unserialised caller would mix the bytes of two threads.
class RecordingStream : public OutputStream {
public:
    // LITTLE differs from the BIG of the standard streams, so the test of the byte order can tell
    // a value taken from this target from one fixed at BIG.
    RecordingStream() : OutputStream(TextEncoding::getUTF8(), LITTLE) {}
    void writeBytes(uint8_t const* data, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            mBytes.push_back(static_cast<char>(data[i]));
            // Giving up the processor after each byte makes another thread likely to run in the
            // middle of a line. It stays off unless a test sets mYield, as single-threaded tests
            // gain nothing from it.
            if (mYield)
                std::this_thread::yield();
        }
    }
    void flush() override {
        ++mFlushes;
        // Comparing this size with the final one tells whether the flush came after all bytes of a
        // line or before the last of them.
        mBytesAtLastFlush = mBytes.size();
    }

    std::string mBytes;
    int mFlushes = 0;
    size_t mBytesAtLastFlush = 0;
    bool mYield = false;
};

class ThreadSafeOutputStreamTest : public ::testing::Test {
protected:
    // A member of the fixture, so it outlives the wrappers, which are locals of the test bodies
    // and are destroyed first.
    SmartPtr<RecordingStream> target{new RecordingStream};
};

TEST_F(ThreadSafeOutputStreamTest, TakesEncodingAndByteOrderFromTheTarget) {
    SmartPtr<ThreadSafeOutputStream> stream(new ThreadSafeOutputStream(target.get(), true));
    EXPECT_EQ(stream->getEndianMode(), LITTLE);
    EXPECT_EQ(stream->getTextEncoding(), TextEncoding::getUTF8());
    // The least significant byte goes first in LITTLE order, so 0x01020304 arrives as 04 03 02 01.
    stream->writeInt32(0x01020304);
    EXPECT_EQ(target->mBytes, std::string("\x04\x03\x02\x01", 4));
}

TEST_F(ThreadSafeOutputStreamTest, FlushesAfterEveryLineAndLineFeedOnly) {
    SmartPtr<ThreadSafeOutputStream> stream(new ThreadSafeOutputStream(target.get(), true));
    StringBuilder builder("b");
    auto const encoding = TextEncoding::getUTF8();
    // A flush depends on the call, not on the bytes. A line feed inside writeString or writeBytes
    // does not flush, nor does the integer 10, though its encoding contains the byte of a line
    // feed; writeChar of a line feed and every writeLine form do.
    struct Case {
        char const* what;
        std::function<void()> write;
        bool flushes;
    } const cases[] = {
        {"writeChar(x)", [&] { stream->writeChar(Char('x')); }, false},
        {"writeChar(x, enc)", [&] { stream->writeChar(Char('x'), encoding); }, false},
        {"writeChar(LF)", [&] { stream->writeChar(Char(10u)); }, true},
        {"writeChar(LF, enc)", [&] { stream->writeChar(Char(10u), encoding); }, true},
        {"writeString(String)", [&] { stream->writeString(String("s")); }, false},
        {"writeString(char const*)", [&] { stream->writeString("s\n"); }, false},
        {"writeBytes", [&] { stream->writeBytes(reinterpret_cast<uint8_t const*>("\n"), 1); }, false},
        {"writeInt32", [&] { stream->writeInt32(10); }, false},
        {"writeLine(String)", [&] { stream->writeLine(String("l")); }, true},
        {"writeLine(String, enc)", [&] { stream->writeLine(String("l"), encoding); }, true},
        {"writeLine(StringBuilder)", [&] { stream->writeLine(builder); }, true},
        {"writeLine(StringBuilder, enc)", [&] { stream->writeLine(builder, encoding); }, true},
        {"writeLine(char const*)", [&] { stream->writeLine("l"); }, true},
        {"writeLine(char const*, enc)", [&] { stream->writeLine("l", encoding); }, true},
        {"writeLine()", [&] { stream->writeLine(); }, true},
    };
    // All cases write to the same target, so the flush count is compared with its value just
    // before the call. Exactly one flush is accepted, which also rules out flushing once for the
    // text and again for the line end.
    for (auto const& c : cases) {
        int before = target->mFlushes;
        c.write();
        EXPECT_EQ(target->mFlushes - before, c.flushes ? 1 : 0) << c.what;
        if (c.flushes) {
            EXPECT_EQ(target->mBytesAtLastFlush, target->mBytes.size()) << c.what;
        }
    }
}

// With the second constructor argument false, neither a line nor a line feed character flushes,
// but the bytes still reach the target in order.
TEST_F(ThreadSafeOutputStreamTest, WithoutFlushAfterLineOnlyFlushFlushes) {
    SmartPtr<ThreadSafeOutputStream> stream(new ThreadSafeOutputStream(target.get(), false));
    stream->writeLine("a");
    stream->writeChar(Char(10u));
    EXPECT_EQ(target->mFlushes, 0);
    stream->flush();
    EXPECT_EQ(target->mFlushes, 1);
    EXPECT_EQ(target->mBytes, "a\n\n");
}

TEST_F(ThreadSafeOutputStreamTest, LinesOfManyThreadsStayWhole) {
    // Set before any writer starts, because the target reads this plain bool without a lock.
    target->mYield = true;
    SmartPtr<ThreadSafeOutputStream> stream(new ThreadSafeOutputStream(target.get(), true));
    constexpr int THREADS = 4, LINES = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        // t is captured by value since the loop goes on changing it while the thread runs; the
        // stream is shared by reference and outlives the joins below.
        threads.emplace_back([&stream, t] {
            for (int i = 0; i < LINES; ++i)
                stream->writeLine(String(StringBuilder("thread ") + t + " line " + i + " end"));
        });
    }
    // The recorded bytes are read without a lock afterwards, which is sound only once every writer
    // has ended.
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> seen;
    for (auto const& line : splitLines(target->mBytes)) {
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(thread \d line \d+ end)"))) << line;
        seen.insert(line);
    }
    // The pattern finds torn lines, the set finds lost or repeated ones: 4 threads with 100
    // distinct lines each must leave 400 entries.
    EXPECT_EQ(seen.size(), static_cast<size_t>(THREADS * LINES));
}

// The child side of the tests below: runs only when started by them.
TEST(LoggingChild, DISABLED_Run) {
    // The DISABLED_ prefix keeps a plain test run from executing this body, and without a case
    // string it skips even when disabled tests are asked for.
    char const* childCase = quenda_test::getChildCase();
    if (!childCase)
        GTEST_SKIP() << "started by the logging tests only";
    std::string mode(childCase);
    if (mode == "lines") {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < 1000; ++i) {
                    // Lengths from a few bytes to beyond the 1024-byte buffer.
                    StringBuilder line;
                    // The result of + is dropped here, so these statements count on the operator
                    // appending to the builder itself.
                    line + "line " + t + " " + i + " ";
                    // The padding length walks through 0 to 1499 in uneven steps: i = 40 gives
                    // 1480 and i = 41 gives 1517 % 1500 = 17. Neighbouring lines thus differ in
                    // length, and the letter names the thread, 'a' for 0 up to 'h' for 7.
                    line.append(Char('a' + t), (i * 37) % 1500);
                    line + " end";
                    getOut()->writeLine(line);
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
    } else if (mode == "log") {
        // std::_Exit runs no destructors or exit handlers, so only output that was already flushed
        // can reach the parent.
        logWithProcessTime(String("x"));
        // No stdio flush at exit: the line must already be out.
        std::_Exit(0);
    }
}

TEST(LoggingTest, EightThreadsWritingToStandardOutputGiveEightThousandWholeLines) {
    quenda_test::TemporaryDirectory directory;
    auto result = runTestInChild("LoggingChild.DISABLED_Run", "lines", directory.path());
    ASSERT_TRUE(result.exitedWith(0)) << result.status << "\n" << result.err;
    std::regex wholeLine(R"(line (\d) (\d+) ([a-h]*) end)");
    std::set<std::pair<int, int>> seen;
    int malformed = 0;
    for (auto const& line : splitLines(result.out)) {
        // Payload lines begin with "line ", so none of these prefixes can hide one. A torn piece
        // that begins otherwise still counts as malformed.
        if (line.empty() || line.rfind("[", 0) == 0 || line.rfind("Note: ", 0) == 0 ||
            line.rfind("Running main()", 0) == 0)
            continue; // the child's test framework
        std::smatch match;
        if (!std::regex_match(line, match, wholeLine)) {
            // Only the first three bad lines are printed, cut to 200 characters, while the count
            // goes on for the check at the end.
            if (++malformed <= 3)
                ADD_FAILURE() << "not a whole line: " << line.substr(0, 200);
            continue;
        }
        int t = std::stoi(match[1]);
        int i = std::stoi(match[2]);
        std::string padding = match[3];
        // The padding is computed again from the numbers in the line. This catches a line of the
        // right shape that holds another thread's letters or has lost some of its own.
        EXPECT_EQ(padding, std::string(static_cast<size_t>((i * 37) % 1500), static_cast<char>('a' + t)));
        EXPECT_TRUE(seen.insert({t, i}).second) << "twice: " << t << " " << i;
    }
    EXPECT_EQ(malformed, 0);
    // 8 threads times 1000 lines; together with the duplicate check this shows that no line is
    // missing.
    EXPECT_EQ(seen.size(), 8000u);
}

TEST(LoggingTest, LogWithProcessTimeWritesOneStampedLineAtOnce) {
    quenda_test::TemporaryDirectory directory;
    auto result = runTestInChild("LoggingChild.DISABLED_Run", "log", directory.path());
    ASSERT_TRUE(result.exitedWith(0)) << result.status << "\n" << result.err;
    int stamped = 0;
    for (auto const& line : splitLines(result.out)) {
        // The framework's own lines may also start with a bracket, but they do not consist of a
        // numeric stamp followed by " x", so they are not counted.
        if (std::regex_match(line, std::regex(R"(\[\d+:\d+:\d+\.\d+\] x)")))
            ++stamped;
    }
    EXPECT_EQ(stamped, 1) << result.out;
}

class IndentableOutputTest : public ::testing::Test {
protected:
    std::string text() const { return target->getString().getStdString(); }
    // Returns only what was added since the previous call and moves the mark to the end. After "x"
    // and then a newline, the second call gives just "\n"; a call whose result is ignored serves
    // to skip earlier output.
    std::string written() {
        std::string all = text();
        std::string fresh = all.substr(mSeen);
        mSeen = all.size();
        return fresh;
    }

    SmartPtr<StringOutputStream> target{new StringOutputStream};
    size_t mSeen = 0;
};

TEST_F(IndentableOutputTest, IndentsLazilyWithTabsThenSpaces) {
    // The arguments are tab width, indent width and whether tabs may be used.
    IndentationSettings noTabs(4, 4, false);
    // Columns start at 1, so margin 9 means eight columns of indentation: two tabs of four, or
    // eight spaces. Margin 7 takes one tab to column 5 and two spaces for the rest. Null settings
    // behave as the default ones.
    struct Case {
        int margin;
        IndentationSettings const* settings;
        char const* expected;
    } const cases[] = {
        {9, nullptr, "\t\tx"},     // column 9 is a tab stop
        {9, &noTabs, "        x"}, // eight spaces
        {3, nullptr, "  x"},       // the next tab stop, 5, is beyond 3
        {7, nullptr, "\t  x"},     {1, nullptr, "x"},
    };
    for (auto const& c : cases) {
        SmartPtr<StringOutputStream> out(new StringOutputStream);
        SmartPtr<IndentableOutput> printer(new IndentableOutput(out.get(), c.settings));
        printer->setMargin(c.margin);
        printer->printCharacter(Char('x'));
        EXPECT_EQ(out->getString().getStdString(), c.expected) << c.margin;
        EXPECT_EQ(printer->getColumn(), c.margin + 1);
        // The last output column is where the character went, while getColumn is the place of the
        // next one.
        EXPECT_EQ(printer->getLastOutputColumn(), c.margin);
    }
}

TEST_F(IndentableOutputTest, BlankLinesCarryNoIndentation) {
    SmartPtr<IndentableOutput> printer(new IndentableOutput(target.get()));
    printer->setMargin(5);
    printer->printText(String("a"));
    printer->printNewLines(3);
    printer->printLine(String("b c"));
    EXPECT_EQ(text(), "\ta\n\n\n\tb c\n");
    EXPECT_EQ(printer->getLine(), 5);
    EXPECT_EQ(printer->getColumn(), 1);
    EXPECT_EQ(printer->getLastOutputChar(), Char('c'));
    EXPECT_EQ(printer->getLastOutputLine(), 4);
    EXPECT_EQ(printer->getLastOutputColumn(), 7);
}

TEST_F(IndentableOutputTest, EnsureNewLinesWritesOnlyWhatIsMissing) {
    SmartPtr<IndentableOutput> printer(new IndentableOutput(target.get()));
    printer->ensureNewLine();
    EXPECT_EQ(written(), ""); // the start counts as a fresh line
    printer->printCharacter(Char('x'));
    written();
    printer->ensureNewLine();
    EXPECT_EQ(written(), "\n");
    printer->ensureNewLine();
    EXPECT_EQ(written(), "");
    // One newline has already been written since the last character, so asking for three adds two.
    // After 'y' the count starts again from zero and a request for two writes both.
    printer->ensureNewLines(3);
    EXPECT_EQ(written(), "\n\n");
    printer->printCharacter(Char('y'));
    written();
    printer->ensureNewLines(2);
    EXPECT_EQ(written(), "\n\n");
}

TEST_F(IndentableOutputTest, EnsureSpaceOnlyRightAfterAVisibleCharacter) {
    SmartPtr<IndentableOutput> printer(new IndentableOutput(target.get()));
    printer->ensureSpace();
    EXPECT_EQ(written(), "");
    printer->printCharacter(Char('x'));
    written();
    printer->ensureSpace();
    EXPECT_EQ(written(), " ");
    printer->ensureSpace();
    EXPECT_EQ(written(), "");
    printer->printCharacter(Char('y'));
    printer->printNewLine();
    written();
    // A newline also separates, so no space is added at the start of a line, just as none is added
    // after another space.
    printer->ensureSpace();
    EXPECT_EQ(written(), "");
}

TEST_F(IndentableOutputTest, TracksPositionColumnAndTabStops) {
    SmartPtr<IndentableOutput> printer(new IndentableOutput(target.get()));
    EXPECT_EQ(printer->getNextTabColumn(1), 5);
    EXPECT_EQ(printer->getNextTabColumn(4), 5);
    EXPECT_EQ(printer->getNextTabColumn(5), 9);
    // The text has six characters and positions start at 1, so the next position is 7 and 'd'
    // stands at 6.
    printer->printText(String("ab\tc\rd"));
    EXPECT_EQ(printer->getPosition(), 7);
    EXPECT_EQ(printer->getColumn(), 8); // a b -> 3, tab -> 5, c -> 6, CR counts as visible -> 7, d -> 8
    EXPECT_EQ(printer->getLastOutputPosition(), 6);
    EXPECT_EQ(printer->getLastOutputChar(), Char('d'));

    // With a tab width of 3 the stops lie at columns 1, 4 and 7, so columns 1 and 3 both lead to
    // 4. The indent width of 2 plays no part in this.
    IndentationSettings threes(3, 2, true);
    printer->setSettings(&threes);
    EXPECT_EQ(printer->getSettings(), &threes);
    EXPECT_EQ(printer->getNextTabColumn(1), 4);
    EXPECT_EQ(printer->getNextTabColumn(3), 4);
}

// Margins are one-based columns: two indents lead from 1 over 5 to 9. Unindenting stops at 1
// instead of giving 3 - 4 = -1, which would be no column.
TEST_F(IndentableOutputTest, MarginStepsByTheIndentWidthAndNeverBelowOne) {
    SmartPtr<IndentableOutput> printer(new IndentableOutput(target.get()));
    EXPECT_EQ(printer->getMargin(), 1);
    printer->indentMargin();
    printer->indentMargin();
    EXPECT_EQ(printer->getMargin(), 9);
    printer->unindentMargin();
    EXPECT_EQ(printer->getMargin(), 5);
    printer->setMargin(3);
    printer->unindentMargin(); // 3 is not above the indent width 4
    EXPECT_EQ(printer->getMargin(), 1);
    printer->unindentMargin();
    EXPECT_EQ(printer->getMargin(), 1);
}

TEST_F(IndentableOutputTest, DefaultSettingsAreFourFourTabs) {
    IndentationSettings const* settings = IndentationSettings::getDefault();
    // The same pointer twice means one shared object, so settings can be compared by address, as
    // the last check here does.
    EXPECT_EQ(settings, IndentationSettings::getDefault());
    EXPECT_EQ(settings->tabWidth, 4);
    EXPECT_EQ(settings->indentWidth, 4);
    EXPECT_TRUE(settings->useTabs);
    SmartPtr<IndentableOutput> printer(new IndentableOutput(target.get()));
    EXPECT_EQ(printer->getSettings(), settings);
}

} // namespace
