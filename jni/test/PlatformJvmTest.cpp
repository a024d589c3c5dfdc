// platformjni loaded by a real JVM through the Java classes of the application's package.
#include "jni/test/JvmTestSupport.h"

#include "base/core/Semaphore.h"
#include "base/core/SharedMemory.h"
#include "base/core/SharedResourceName.h"
#include "base/test/HangBound.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace jni_test {
namespace {

using ::testing::HasSubstr;

// Collects the probe's "name=value" lines up to "end". It also stops when the output ends or the
// hang bound passes, so the map may be incomplete; a name that comes twice keeps its last value.
std::map<std::string, std::string> readValues(JavaProcess& java) {
    std::map<std::string, std::string> values;
    while (std::optional<std::string> line = java.readLine()) {
        if (*line == "end")
            break;
        // Splits at the first equals sign, so a value may itself contain one. Lines without any
        // are dropped.
        size_t equals = line->find('=');
        if (equals != std::string::npos)
            values[line->substr(0, equals)] = line->substr(equals + 1);
    }
    return values;
}

TEST(PlatformJvm, ConversionsComparisonsSearchesAndSemaphoresGiveTheirValues) {
    JavaProcess java("quenda.test.PlatformProbe", {"values"});
    std::map<std::string, std::string> values = readValues(java);
    // finish() waits without reading, so the output is read to its "end" first. It returns the raw
    // wait status, which is 0 just for a normal exit with code 0.
    EXPECT_EQ(java.finish(), 0) << java.errorOutput();
    // The three answers in the "bar in" rows are the same as in the SearchTerm cases of
    // PlatformPartsTest.cpp: found as written, found ignoring case, found at the start of a word.
    std::map<std::string, std::string> const expected{
        {"i8", "-32768,0,32512"},
        {"f32", "32767,-32768,32767,32767,32767,0"},
        {"i24", std::to_string(0x5634)},
        {"i16", "4660,-32768"},
        {"i32", std::to_string(0x1234)},
        {"slices", "true,0,1023,1024,2499"},
        {"short-destination", "ArrayIndexOutOfBoundsException"},
        {"short-source", "Buffer too small"},
        {"waveform", "-0.25,0.75,0.0,0.75,0.0,0.0"}, // the last range lies beyond the samples
        {"compare", "-1,0,-32"},
        {"bar in fooBar", "false,true,true"},
        {"bar in foo bar", "true,true,true"},
        {"bar in foobar", "true,true,false"},
        {"bar in FOOBAR", "false,true,false"},
        {"euro", "true,true,true"},
        {"empty", "false,false,false"},
        {"tryAquire", "false,true,true,false,false"},
        {"missing-memory", "IOException"},
        {"block", "16,0"},
        {"platform", "0,false,0,1,null,0"},
    };
    // Indexing with a name the probe did not print gives an empty string, so a missing line fails
    // here under its name instead of throwing.
    for (auto const& [name, value] : expected)
        EXPECT_EQ(values[name], value) << name << "\n" << java.errorOutput();
    EXPECT_THAT(values["missing-semaphore"], HasSubstr("Could not create named client semaphore"));
}

TEST(PlatformJvm, SharedMemoryFromJavaIsReadByPythonAndByTheBaseLibrary) {
    // The process id keeps test processes that run at the same time from sharing one system-wide
    // name.
    std::string name = "jvm-shared-" + std::to_string(getpid());
    JavaProcess java("quenda.test.PlatformProbe", {"shared-memory", name});
    ASSERT_TRUE(java.waitForLine("ready")) << java.errorOutput();

    // The name starts with a slash, which is why it is appended to "/dev/shm" without a separator,
    // both in the script and below.
    std::string systemName = base::core::getSharedResourceName(base::core::String(name));
    quenda_test::ChildResult python = quenda_test::runProgram(
        {"/usr/bin/python3", "-c",
         "import mmap,os,sys\n"
         "fd=os.open('/dev/shm'+sys.argv[1],os.O_RDONLY)\n"
         "m=mmap.mmap(fd,64,prot=mmap.PROT_READ)\n"
         "print(','.join(str(b) for b in m[:5]), oct(os.fstat(fd).st_mode & 0o777))\n",
         systemName},
        "/");
    // Byte i holds 3 * i, and the mode shows that the owner alone may open the block.
    EXPECT_EQ(python.out, "0,3,6,9,12 0o600\n") << python.err;

    {
        base::core::SmartPtr<base::core::SharedMemory> client =
            base::core::SharedMemory::createClient(base::core::String(name), 64);
        auto const* bytes = static_cast<uint8_t const*>(client->getAddress());
        // The last of the 64 bytes: 63 * 3 = 189 still fits a byte. The enclosing block releases
        // the client before Java is told to destroy the memory.
        EXPECT_EQ(bytes[63], static_cast<uint8_t>(63 * 3));
    }
    java.writeLine("destroy");
    EXPECT_TRUE(java.waitForLine("destroyed"));
    EXPECT_FALSE(std::filesystem::exists("/dev/shm" + systemName));
    EXPECT_EQ(java.finish(), 0) << java.errorOutput();
}

TEST(PlatformJvm, SemaphorePostedInJavaIsTakenInTheBaseLibrary) {
    std::string name = "jvm-semaphore-" + std::to_string(getpid());
    JavaProcess java("quenda.test.PlatformProbe", {"semaphore", name});
    ASSERT_TRUE(java.waitForLine("ready")) << java.errorOutput();
    std::unique_ptr<base::core::Semaphore> client(base::core::Semaphore::createClient(base::core::String(name)));
    // The semaphore must start with a count of zero; otherwise the wait below could succeed
    // without Java's release.
    EXPECT_FALSE(client->tryWait());
    java.writeLine("release");
    ASSERT_TRUE(java.waitForLine("released"));
    // "released" has been read by now, so the count should be there already; the timeout just
    // bounds a hang.
    EXPECT_TRUE(client->timedWait(testsupport::HANG_SECONDS));
    java.writeLine("dispose");
    EXPECT_EQ(java.finish(), 0) << java.errorOutput();
}

TEST(PlatformJvm, MappedFileIsWrittenThroughAndAMissingOneGivesZero) {
    quenda_test::TemporaryDirectory directory;
    std::string path = directory.file("mapped.bin");
    quenda_test::writeWholeFile(path, "hello");
    JavaProcess java("quenda.test.PlatformProbe", {"mapped", path});
    std::optional<std::string> line = java.readLine();
    ASSERT_TRUE(line) << java.errorOutput();
    // 5 is the length of "hello" and h its first byte, read before the probe overwrites it.
    EXPECT_EQ(*line, "mapped=0,5,h,true");
    EXPECT_EQ(java.finish(), 0);
    // Read after the JVM has ended: the first byte changed from h to W in the file itself, and the
    // length stayed the same.
    EXPECT_EQ(quenda_test::readWholeFile(path), "Wello");
}

TEST(PlatformJvm, ComputerNameEndsTheProcessAsAnIllegalState) {
    JavaProcess java("quenda.test.PlatformProbe", {"computer-name"}, {{"INTERACTIVE_ASSERTS", ""}});
    int status = java.finish();
    // Accepts a non-zero exit code as well as death by a signal. A JVM that never started would
    // pass too, with the status of -1 from finish(), so the text on standard error is what proves
    // the cause.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_THAT(java.errorOutput(), HasSubstr("Illegal state: Should not be called"));
}

} // namespace
} // namespace jni_test
