// The "metadata" action with the test as the desktop application: a listener on a loopback port takes
// the service handshake by id and the connection id, then sends commands and reads the answers byte for
// byte, while the action runs in a forked child under a private X server.
#include "app/plugin-host/appd/test/APPDTestSupport.h"
#include "app/plugin-host/metadata/MetadataActions.h"
#include "app/plugin-host/metadata/test/ForkedAction.h"
#include "base/test/HangBound.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using appd_test::Bytes;
using appd_test::ScriptedLibrary;
using metadata_test::ForkedAction;
using quenda_test::ChildResult;

namespace {

// The two ids differ, so an action that mixed up its arguments would fail the handshake checks.
constexpr int SERVICE_ID = 77;
// Four different bytes, so a wrong byte order shows up. In decimal this is 16909060, the form in
// which the action logs it.
constexpr int CONNECTION_ID = 0x01020304;
// The host's silence that ends a hung test; once it has passed, later reads do not wait again.
constexpr int TIMEOUT_MS = static_cast<int>(testsupport::HANG_SECONDS * 1000);

std::string const LIBRARY = QUENDA_TEST_APPD_LIBRARY;
// The directory macro is joined to the file name as a string literal, so it has to end with a
// separator.
std::string const EFFECT = QUENDA_TEST_PLUGIN_DIR "vst2_effect.so";
std::string const EFFECT_WITH_APPD = QUENDA_TEST_APPD_EFFECT;

// The application's end of the service socket.
class Listener {
public:
    // The port is left at 0, which lets the system pick a free one; getsockname then reads back
    // the number that the action is given.
    Listener() {
        mListenFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(mListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(mListenFd, 1) != 0 ||
            getsockname(mListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "listener";
        mPort = ntohs(address.sin_port);
    }
    ~Listener() {
        closeConnection();
        close(mListenFd);
    }

    int port() const { return mPort; }

    // Waits in poll first, so a child that never connects makes this return false after the
    // timeout instead of blocking in accept. A new connection also clears the quiet flag of an
    // earlier one.
    bool acceptRaw() {
        pollfd wait{mListenFd, POLLIN, 0};
        if (poll(&wait, 1, TIMEOUT_MS) != 1)
            return false;
        mFd = accept(mListenFd, nullptr, nullptr);
        mQuiet = false;
        return mFd >= 0;
    }

    // Takes the connection and checks the handshake by id and the connection id.
    bool acceptService() {
        if (!acceptRaw())
            return false;
        // The nine bytes are a four-byte number, the byte 3 and the four-byte service id.
        EXPECT_EQ(read(9), Bytes().int32(0x6962E344).byte(3).int32(SERVICE_ID).get());
        // A zero byte accepts the service. The action sends its connection id only after it has
        // read this.
        send(Bytes().byte(0));
        return read(4) == Bytes().int32(CONNECTION_ID).get();
    }

    // A write may take only part of the bytes, so the loop goes on from where it stopped. An error
    // ends it without a word and is left for the following reads to show.
    void send(std::vector<uint8_t> const& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(mFd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }

    // Exactly n bytes, or fewer when the host closed the connection or went quiet.
    std::vector<uint8_t> read(size_t n) {
        std::vector<uint8_t> bytes;
        while (bytes.size() < n && !mQuiet) {
            pollfd wait{mFd, POLLIN, 0};
            // The flag set here makes later reads return at once, so a test with many reads waits
            // for a silent host only once.
            if (poll(&wait, 1, TIMEOUT_MS) != 1) {
                mQuiet = true;
                break;
            }
            uint8_t buffer[4096];
            // Asks for no more than is still missing, so the bytes of a following answer stay in
            // the socket for the next read.
            ssize_t got = ::read(mFd, buffer, std::min(sizeof buffer, n - bytes.size()));
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

    // What the host still sends until it closes the connection.
    std::vector<uint8_t> readToEnd() { return read(1 << 20); }

    // The application sends nothing more.
    void shutdownWrite() { shutdown(mFd, SHUT_WR); }

    void closeConnection() {
        if (mFd >= 0)
            close(mFd);
        // finish closes the connection and the destructor does so again; the reset keeps the
        // second call from closing a descriptor number that may be in use elsewhere by then.
        mFd = -1;
    }

private:
    int mListenFd = -1;
    int mFd = -1;
    int mPort = 0;
    bool mQuiet = false;
};

// Reads one answer field by field, keeping every byte read.
class AnswerReader {
public:
    explicit AnswerReader(Listener& listener) : mListener(listener) {}
    uint8_t byte() {
        auto bytes = take(1);
        // Stands for a byte that never came. It matches none of the tags 0 to 4, so comparisons
        // fail and the device loop ends.
        return bytes.empty() ? 0xEE : bytes[0];
    }
    int32_t int32() {
        auto bytes = take(4);
        if (bytes.size() < 4)
            return -99;
        // Most significant byte first: 00 00 00 4D gives 77 and FF FF FF FF gives -1. The bytes
        // are widened to unsigned before the shift, so a high first byte does not overflow a
        // signed int.
        return static_cast<int32_t>((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                                    (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]));
    }
    // ASCII texts only.
    std::string text() {
        int32_t const count = int32();
        // A count that could not be read arrives as -99 and ends here too. The upper bound keeps a
        // misread count from asking for a huge text.
        if (count < 0 || count > 100000)
            return "<bad text>";
        auto bytes = take(static_cast<size_t>(count));
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> const& all() const { return mAll; }

private:
    // Short reads are recorded as well, so all() holds just what arrived, in order, and can be
    // compared with a later answer.
    std::vector<uint8_t> take(size_t n) {
        auto bytes = mListener.read(n);
        mAll.insert(mAll.end(), bytes.begin(), bytes.end());
        return bytes;
    }

    Listener& mListener;
    std::vector<uint8_t> mAll;
};

// The builder's content is moved out of the temporary before the statement ends and destroys it.
Bytes command1(uint8_t apiType, std::string const& path) {
    return std::move(Bytes().byte(1).byte(apiType).text(path));
}
Bytes command2(std::string const& path) {
    return std::move(Bytes().byte(2).text(path));
}
// The order of the texts has to match the order in which processCommand reads them: preset,
// library, type id.
Bytes command3(std::string const& preset, std::string const& library, std::string const& type) {
    return std::move(Bytes().byte(3).text(preset).text(library).text(type));
}
// The code is 0 because the service's calls of reportError all pass 0.
Bytes errorAnswer(std::string const& message) {
    return std::move(Bytes().byte(1).int32(0).text(message));
}

// Reads a command 1 answer whose devices are VST 2 records, up to the APPD flag (included).
struct PluginAnswer {
    bool listedFlag = false;
    std::vector<std::string> deviceNames;
    std::vector<int32_t> inputs;
    // Devices whose metadata could not be read: id and message.
    std::vector<std::pair<std::string, std::string>> failures;
    // The tag that ended the device loop: 3 after a complete list, something else when the answer
    // broke off.
    uint8_t endByte = 0;
    // Starts as neither 0 nor 1, so a flag that was never read cannot pass for either.
    uint8_t appdFlag = 0xEE;
    // All bytes up to the APPD flag. Declarations that follow a flag of 1 are not included and are
    // still waiting in the socket.
    std::vector<uint8_t> bytes;
};

// When the APPD flag comes back as 1, the caller has to read the declarations itself before it can
// expect another answer.
PluginAnswer readVst2PluginAnswer(Listener& listener) {
    AnswerReader reader(listener);
    PluginAnswer answer;
    EXPECT_EQ(reader.byte(), 0);
    answer.listedFlag = reader.byte() == 1;
    uint8_t tag = reader.byte();
    for (; tag == 2 || tag == 4; tag = reader.byte()) {
        if (tag == 4) {
            std::string id = reader.text();
            answer.failures.emplace_back(id, reader.text());
            continue;
        }
        reader.text(); // vendor
        answer.deviceNames.push_back(reader.text());
        reader.text(); // identifier
        reader.text(); // version
        reader.text(); // category
        int32_t const classes = reader.int32();
        // The bound of 64 keeps a wrong count from turning into a long run of reads; a count that
        // could not be read is negative and gives no reads at all.
        for (int32_t i = 0; i < classes && i < 64; ++i)
            reader.int32();
        answer.inputs.push_back(reader.int32());
        reader.int32(); // outputs
        reader.byte();
    }
    answer.endByte = tag;
    answer.appdFlag = reader.byte();
    answer.bytes = reader.all();
    return answer;
}

// Plays the application's side for one child process. A test calls start, exchanges commands and
// answers, then usually stop, and last finish, which gives the child's status and outputs.
class MetadataServiceTest : public plugin_host_test::XServerTest {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no child is started without a
    // display.
    void SetUp() override { ASSERT_TRUE(serverStarted) << "Xvfb did not come up"; }

    // Starts the action against the listener and takes the connection.
    void start() {
        // The listener is a member and already listening, so the child cannot try to connect too
        // early.
        mChild = std::make_unique<ForkedAction>(
            plugin_host::runMetadataAction,
            std::vector<std::string>{"plugin-host32", "metadata", std::to_string(mListener.port()),
                                     std::to_string(SERVICE_ID), std::to_string(CONNECTION_ID)});
        ASSERT_TRUE(mListener.acceptService());
    }
    ChildResult const& finish() {
        // Closed before the wait: a service still waiting for a command then meets the end of the
        // stream and exits, instead of staying until the child's alarm.
        mListener.closeConnection();
        return mChild->wait();
    }
    void stop() {
        mListener.send(Bytes().byte(4));
        // The stop command has no answer, so not one more byte may come.
        EXPECT_TRUE(mListener.readToEnd().empty());
    }

    Listener mListener;
    std::unique_ptr<ForkedAction> mChild;
};

TEST_F(MetadataServiceTest, StopCommandEndsTheServiceWithStatus0) {
    start();
    stop();
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(0)) << result.status << result.err;
    auto const lines = quenda_test::splitLines(result.out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "PluginHost: Connecting to metadata service with id 77 on port " +
                            std::to_string(mListener.port()) + " using id 16909060");
    EXPECT_EQ(lines[1], "PluginHost: Metadata connection established");
    // The first two lines are written before the command thread starts, so their places are fixed.
    // These two come from different threads and may change places, so they are only searched for.
    EXPECT_NE(result.out.find("PluginHost: Finished processing metadata commands\n"), std::string::npos);
    EXPECT_NE(result.out.find("PluginHost: Metadata main thread shutdown\n"), std::string::npos);
}

// One way for the service to end without the stop command: the bytes sent, the exit status and the
// line expected on the error output.
struct EndingCase {
    char const* name;
    std::vector<uint8_t> command;
    int status;
    char const* errorLine;
};

class MetadataServiceEndingTest : public MetadataServiceTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(MetadataServiceEndingTest, EndsWithTheLineAndStatus) {
    start();
    mListener.send(GetParam().command);
    // Ends the application's side of the stream, so the truncated command meets its end instead of
    // waiting for the missing bytes.
    mListener.shutdownWrite();
    EXPECT_TRUE(mListener.readToEnd().empty());
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(GetParam().status)) << result.status << result.err;
    // The line break is part of the match. For TruncatedCommand that means nothing follows the
    // colon and the space.
    EXPECT_NE(result.err.find(std::string(GetParam().errorLine) + "\n"), std::string::npos) << result.err;
}

// Unknown command bytes end the loop by a return value and give status 0; the two cases that throw
// give status 1. ApiType2 names a module that other tests load, so the type alone is at fault.
INSTANTIATE_TEST_SUITE_P(
    Commands, MetadataServiceEndingTest,
    ::testing::Values(EndingCase{"UnknownCommand5", Bytes().byte(5), 0, "PluginHost: Unrecognized command 5"},
                      EndingCase{"CommandByte0", Bytes().byte(0), 0, "PluginHost: Unrecognized command 0"},
                      EndingCase{"ApiType2", command1(2, EFFECT), 1,
                                 "Plugin host metadata command reader error: Unknown plugin API type: 2"},
                      // The command's text ends before its length says.
                      EndingCase{"TruncatedCommand", Bytes().byte(2).int32(10).byte('a'), 1,
                                 "Plugin host metadata command reader error: "}),
    [](auto const& info) { return std::string(info.param.name); });

// Needs neither a display nor a listener, since the count is checked before anything else. The
// action returns -1, of which the exit status keeps the low eight bits: 255.
TEST(MetadataActionTest, WrongArgumentCountEndsWithStatus255) {
    ForkedAction child(plugin_host::runMetadataAction, {"plugin-host32", "metadata", "1", "2"});
    ChildResult const& result = child.wait();
    EXPECT_TRUE(result.exitedWith(255)) << result.status;
    EXPECT_EQ(result.err, "PluginHost: Expecting 3 arguments to the metadata action but got 4\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(MetadataServiceTest, PortWithoutServiceEndsWithStatus1) {
    int port = 0;
    {
        Listener closed; // bound, then closed: nobody listens there any more
        port = closed.port();
    }
    ForkedAction child(plugin_host::runMetadataAction, {"plugin-host32", "metadata", std::to_string(port), "1", "2"});
    ChildResult const& result = child.wait();
    EXPECT_TRUE(result.exitedWith(1)) << result.status;
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning and leaves the system's own error text open.
    EXPECT_EQ(
        result.err.rfind("PluginHost: Could not open port " + std::to_string(port) + " to medatadata service: ", 0), 0u)
        << result.err;
}

// Does not use start, because acceptService would accept the handshake.
TEST_F(MetadataServiceTest, RefusedServiceEndsWithStatus1) {
    mChild = std::make_unique<ForkedAction>(
        plugin_host::runMetadataAction,
        std::vector<std::string>{"plugin-host32", "metadata", std::to_string(mListener.port()), "5", "6"});
    ASSERT_TRUE(mListener.acceptRaw());
    mListener.read(9);
    // A first byte other than the accepting 0, here 1 with a text, refuses the service. The text
    // must come back in the action's error line.
    mListener.send(Bytes().byte(1).text("No such service"));
    // After a refusal the action must not send its connection id, so nothing more may arrive.
    EXPECT_TRUE(mListener.readToEnd().empty());
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(1)) << result.status;
    EXPECT_EQ(result.err, "PluginHost: Could not connect to metadata service: No such service\n");
}

// Closing the connection without command 4 makes the next read throw, so the service ends with
// status 1 and not with the 0 of an ordinary stop.
TEST_F(MetadataServiceTest, ClosedSocketEndsWithStatus1) {
    start();
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(1)) << result.status;
    EXPECT_EQ(result.err.rfind("Plugin host metadata command reader error: ", 0), 0u) << result.err;
}

TEST_F(MetadataServiceTest, LibraryIsLoadedOncePerExactPath) {
    ScriptedLibrary script("type t1 One pre1 parse\n");
    // The same library under a name that differs only in letter case is another entry of the cache.
    std::string const otherCase = script.file("testappdlibrary.so");
    std::filesystem::create_symlink(LIBRARY, otherCase);
    std::string const samePath = script.file("TestAPPDLibrary.so");
    std::filesystem::create_symlink(LIBRARY, samePath);
    // One type, its id and name, one text belonging to it, the flag 1 for "parse" and no
    // locations. The leading 0 is the OK byte.
    Bytes const first =
        std::move(Bytes().byte(0).int32(1).int32(1).text("t1").text("One").int32(1).text("pre1").byte(1).int32(0));
    Bytes const second =
        std::move(Bytes().byte(0).int32(1).int32(1).text("t2").text("Two").int32(1).text("pre2").byte(0).int32(0));
    start();
    mListener.send(command2(samePath));
    // This answer has to be read before the script is changed; otherwise the library might be
    // loaded only after the change and declare t2.
    EXPECT_EQ(mListener.read(first.get().size()), first.get());
    // A new script: only a library that is loaded again declares it.
    quenda_test::writeWholeFile(script.file("declarations.txt"), "type t2 Two pre2 noparse\n");
    mListener.send(command2(samePath));
    // Still t1 although the script now says t2: the answer came from the library already loaded.
    EXPECT_EQ(mListener.read(first.get().size()), first.get());
    mListener.send(command2(otherCase));
    // The other spelling is loaded anew and so sees the new script: type t2, with the flag 0 for
    // "noparse".
    EXPECT_EQ(mListener.read(second.get().size()), second.get());
    stop();
    EXPECT_TRUE(finish().exitedWith(0));
}

TEST_F(MetadataServiceTest, LibraryThatFailsToLoadGivesAnErrorAnswerAndIsNotCached) {
    // Two types share the id a, which makes the load fail in the middle of the declarations.
    ScriptedLibrary script("type a N e parse\ntype a M f parse\n");
    std::string const message =
        "Could not open APPD library " + LIBRARY + ": Preset file type id a already used: The id must be unique";
    start();
    mListener.send(command2(LIBRARY));
    EXPECT_EQ(mListener.read(errorAnswer(message).get().size()), errorAnswer(message).get());
    // An empty script declares nothing, so the next load can succeed.
    quenda_test::writeWholeFile(script.file("declarations.txt"), "");
    mListener.send(command2(LIBRARY));
    // The OK byte and a count of 0 types. Had the failed load been kept, the new script would not
    // have been seen.
    EXPECT_EQ(mListener.read(5), Bytes().byte(0).int32(0).get());
    stop();
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(0));
    EXPECT_NE(result.err.find(message + "\n"), std::string::npos) << result.err;
}

TEST_F(MetadataServiceTest, MissingLibraryGivesAnErrorAnswer) {
    start();
    mListener.send(command2("/nonexistent/lib.so"));
    AnswerReader reader(mListener);
    EXPECT_EQ(reader.byte(), 1);
    EXPECT_EQ(reader.int32(), 0);
    // Only the beginning of the message is compared, since the loader's own explanation follows
    // it.
    EXPECT_EQ(reader.text().rfind("Could not open APPD library /nonexistent/lib.so: Could not load dynamic library "
                                  "\"/nonexistent/lib.so\": ",
                                  0),
              0u);
    stop();
    EXPECT_TRUE(finish().exitedWith(0));
}

TEST_F(MetadataServiceTest, PresetMetadataOfAKnownAndAnUnknownFileType) {
    ScriptedLibrary script("type t One preset parse\ntype n Two fxb noparse\n");
    std::string const preset = script.file("a.preset");
    // The device number needs 33 bits. It is expected back as the 32-bit value 1, which is what
    // its low 32 bits hold.
    quenda_test::writeWholeFile(preset, "tag Warm\ndevice 0x100000001\n");
    std::string const unknown = "No preset file type found with id zz in " + LIBRARY;
    start();
    mListener.send(command3(preset, LIBRARY, "zz"));
    // The library itself loads, and only the lookup of the type fails. The following commands show
    // that the service goes on after such an answer.
    EXPECT_EQ(mListener.read(errorAnswer(unknown).get().size()), errorAnswer(unknown).get());
    // The OK byte, a record 7 with the tag's text, a record 8 with the device number and the end
    // record 3.
    Bytes const records = std::move(Bytes().byte(0).byte(7).text("Warm").byte(8).int32(1).byte(3));
    mListener.send(command3(preset, LIBRARY, "t"));
    EXPECT_EQ(mListener.read(records.get().size()), records.get());
    // A type without parse function is never called: the end record alone.
    mListener.send(command3(preset, LIBRARY, "n"));
    EXPECT_EQ(mListener.read(2), Bytes().byte(0).byte(3).get());
    stop();
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(0));
    EXPECT_NE(result.err.find(unknown + "\n"), std::string::npos) << result.err;
}

TEST_F(MetadataServiceTest, FailedParseEndsTheService) {
    ScriptedLibrary script("type t One preset parse\n");
    std::string const preset = script.file("a.preset");
    // %FF stands for a byte that cannot occur in valid UTF-8, so the parse fails at the second
    // line of the preset.
    quenda_test::writeWholeFile(preset, "tag Warm\nbegin %FF x\n");
    start();
    mListener.send(command3(preset, LIBRARY, "t"));
    // The OK byte is written before the parse begins, so some bytes may arrive before the end.
    // They are read away, and only the status and the error line count.
    mListener.readToEnd();
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(1)) << result.status;
    EXPECT_NE(result.err.find("Plugin host metadata command reader error: Invalid UTF-8 string for argument path: "
                              "Invalid UTF8 encoding\n"),
              std::string::npos)
        << result.err;
}

TEST_F(MetadataServiceTest, PluginModuleWithoutAPPD) {
    start();
    // Type 0 selects the VST 2.4 interface, whose name the action's log line below contains.
    mListener.send(command1(0, EFFECT));
    PluginAnswer const answer = readVst2PluginAnswer(mListener);
    EXPECT_EQ(answer.deviceNames.size(), 1u);
    EXPECT_EQ(answer.inputs, std::vector<int32_t>{2});
    EXPECT_EQ(answer.endByte, 3);
    EXPECT_EQ(answer.appdFlag, 0);
    stop();
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(0));
    EXPECT_NE(result.out.find("PluginHost: Reading VST 2.4 plugin metadata for " + EFFECT + "\n"), std::string::npos);
}

TEST_F(MetadataServiceTest, ShellModuleListsItsDevices) {
    std::string const shell = QUENDA_TEST_PLUGIN_DIR "vst2_shell.so";
    start();
    mListener.send(command1(0, shell));
    PluginAnswer const answer = readVst2PluginAnswer(mListener);
    EXPECT_TRUE(answer.listedFlag);
    // Each listed device ends up in one of the two lists, so their sum is the number of ids the
    // module gave.
    EXPECT_EQ(answer.deviceNames.size() + answer.failures.size(), 2u);
    EXPECT_EQ(answer.endByte, 3);
    EXPECT_EQ(answer.appdFlag, 0);
    // The effect module lists one device and says so with the flag false.
    mListener.send(command1(0, EFFECT));
    PluginAnswer const single = readVst2PluginAnswer(mListener);
    EXPECT_FALSE(single.listedFlag);
    EXPECT_EQ(single.deviceNames.size(), 1u);
    stop();
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(0)) << result.err;
    // Each device failure also writes an error line, so an empty error output shows that both
    // answers were free of them.
    EXPECT_EQ(result.err, "");
}

TEST_F(MetadataServiceTest, EmptyShellGivesThePluginErrorAnswer) {
    start();
    mListener.send(command1(0, QUENDA_TEST_PLUGIN_DIR "vst2_empty_shell.so"));
    // The exception comes before the OK byte, so this error answer is all there is: no listed
    // flag, no end byte and no APPD flag follow it.
    Bytes const expected = errorAnswer("Shell plug-in is empty");
    EXPECT_EQ(mListener.read(expected.get().size()), expected.get());
    stop();
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(0));
    EXPECT_NE(result.err.find("Shell plug-in is empty\n"), std::string::npos) << result.err;
}

TEST_F(MetadataServiceTest, PluginModuleThatIsItsOwnAPPDLibrary) {
    // The script also steers the test effect, which declares its contents when the service calls
    // into the plug-in module itself.
    ScriptedLibrary script("type t One preset parse\n");
    start();
    mListener.send(command1(0, EFFECT_WITH_APPD));
    PluginAnswer const answer = readVst2PluginAnswer(mListener);
    EXPECT_EQ(answer.deviceNames.size(), 1u);
    EXPECT_EQ(answer.endByte, 3);
    EXPECT_EQ(answer.appdFlag, 1);
    // The same layout as the answer to command 2, but without a leading OK byte, because the
    // declarations here continue the plug-in's answer.
    Bytes const declarations =
        std::move(Bytes().int32(1).int32(1).text("t").text("One").int32(1).text("preset").byte(1).int32(0));
    EXPECT_EQ(mListener.read(declarations.get().size()), declarations.get());
    stop();
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(0));
    EXPECT_NE(result.out.find("Detected APPD support in " + EFFECT_WITH_APPD + "\n"), std::string::npos);
}

TEST_F(MetadataServiceTest, ModuleWhoseAPPDDeclarationFailsHasNoAPPDSupport) {
    // This location is rejected while the module declares it, so the flag must be 0 although the
    // module does have APPD code.
    ScriptedLibrary script("location ~\n");
    start();
    mListener.send(command1(0, EFFECT_WITH_APPD));
    // The devices are still described in full; only the flag tells of the rejected declaration.
    EXPECT_EQ(readVst2PluginAnswer(mListener).appdFlag, 0);
    stop();
    EXPECT_TRUE(finish().exitedWith(0));
}

TEST_F(MetadataServiceTest, ModuleThatDoesNotLoadGivesAnErrorAnswer) {
    start();
    mListener.send(command1(0, "/nonexistent/module.so"));
    AnswerReader reader(mListener);
    EXPECT_EQ(reader.byte(), 1);
    EXPECT_EQ(reader.int32(), 0);
    std::string const message = reader.text();
    EXPECT_NE(message.find("/nonexistent/module.so"), std::string::npos) << message;
    // The service goes on.
    mListener.send(command2("/nonexistent/lib.so"));
    AnswerReader next(mListener);
    EXPECT_EQ(next.byte(), 1);
    EXPECT_EQ(next.int32(), 0);
    next.text();
    stop();
    ChildResult const& result = finish();
    EXPECT_TRUE(result.exitedWith(0));
    // The text sent to the application must also stand on the error output, as reportError writes
    // it to both.
    EXPECT_NE(result.err.find(message + "\n"), std::string::npos);
}

TEST_F(MetadataServiceTest, AnswersOfTheTwoThreadsNeverInterleave) {
    // Commands 1 (answered on the main thread) and 2 (on the command thread) sent without waiting: the
    // bytes are one whole answer followed by the other, in either order.
    ScriptedLibrary script(appd_test::joinLines({"type t1 One pre1 parse", "type t2 Two pre2 parse", "location /a",
                                                 "location /b", "link 0 0", "link 0 1", "link 1 0", "link 1 1"}));
    start();
    mListener.send(command1(0, EFFECT_WITH_APPD));
    // This first answer is read on its own and serves as the pattern for the rounds below.
    PluginAnswer const pluginAnswer = readVst2PluginAnswer(mListener);
    ASSERT_EQ(pluginAnswer.appdFlag, 1);
    // The module's declarations: two types, two locations each.
    Bytes declarations;
    declarations.int32(2);
    declarations.int32(1).text("t1").text("One").int32(1).text("pre1").byte(1).int32(2);
    declarations.int32(2).text("/a").byte(0).byte(0).int32(2).text("/b").byte(0).byte(0);
    declarations.int32(1).text("t2").text("Two").int32(1).text("pre2").byte(1).int32(2);
    // The second type has the same two locations. They are not spelled out again: each is sent as
    // -1 and a number, here 1 and 2.
    declarations.int32(-1).int32(1).int32(-1).int32(2);
    ASSERT_EQ(mListener.read(declarations.get().size()), declarations.get());
    // The recorded bytes end with the APPD flag, so the declarations are added to make the whole
    // answer.
    std::vector<uint8_t> pluginBytes = pluginAnswer.bytes;
    pluginBytes.insert(pluginBytes.end(), declarations.get().begin(), declarations.get().end());
    // The library and the plug-in module run the same script, so the answer to command 2 is the OK
    // byte and the same declarations.
    std::vector<uint8_t> libraryBytes = Bytes().byte(0).raw(declarations.get()).get();

    // The test effect makes at most 16 effects, one per answer: a few rounds only.
    for (int round = 0; round < 10; ++round) {
        // Both commands go out in one send, so the command thread can take up the second while the
        // main thread works on the first. Ten rounds and the answer before them make 11 effects,
        // which stays below the limit of 16.
        Bytes both;
        both.raw(command1(0, EFFECT_WITH_APPD)).raw(command2(LIBRARY));
        mListener.send(both);
        std::vector<uint8_t> const got = mListener.read(pluginBytes.size() + libraryBytes.size());
        std::vector<uint8_t> pluginFirst = pluginBytes, libraryFirst = libraryBytes;
        pluginFirst.insert(pluginFirst.end(), libraryBytes.begin(), libraryBytes.end());
        libraryFirst.insert(libraryFirst.end(), pluginBytes.begin(), pluginBytes.end());
        // The total length is the same in either order, so the comparison with both whole
        // sequences is what finds mixed bytes.
        ASSERT_TRUE(got == pluginFirst || got == libraryFirst)
            << "round " << round << ": " << got.size() << " bytes of " << pluginFirst.size() << "\n"
            << ::testing::PrintToString(got) << "\n"
            << ::testing::PrintToString(pluginFirst) << "\n"
            << ::testing::PrintToString(libraryFirst);
    }
    stop();
    EXPECT_TRUE(finish().exitedWith(0));
}

} // namespace
