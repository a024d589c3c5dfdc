// The stand-in application driven the way the engine drives it: the project's own socket, handshake,
// connection class and model client, against the program started as a child process.
#include "app/engine/EngineServerConnection.h"
#include "base/core/Semaphore.h"
#include "base/core/Socket.h"
#include "base/test/HangBound.h"
#include "model-gen/mavro_core/MetronomeBase.h"
#include "pindra/client/Client.h"
#include "pindra/client/RemoteServerConnection.h"
#include "pindra/core/OperationDefinition.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtom.h"
#include "src/main/model-cpp/atoms/values/DecimalValueAtomNode.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/engine_configuration/EngineConfiguration.h"
#include "src/main/model-cpp/preferences/AudioHostApi.h"
#include "src/main/model-cpp/preferences/AudioPreferences.h"
#include "src/main/model-cpp/preferences/dummy/DummyAudioHostApi.h"
#include "src/main/model-cpp/preferences/Preferences.h"
#include "model-gen/mavro_core/SourceIoBusBase.h"
#include "src/main/model-cpp/routing/EngineHardwareAudioDestination.h"
#include "test/standin/ModelTree.h"
#include "test/standin/RequestText.h"
#include "src/main/model-cpp/transport/Transport.h"
#include "test/standin/ServedTrees.h"
#include "test/standin/StandIn.h"
#include "src/main/model-cpp/transport/Metronome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

// Bounds on waits for the peer, so that a fault fails the test instead of hanging it.
constexpr double BOUND_SECONDS = testsupport::HANG_SECONDS;

using base::core::SmartPtr;
using base::core::String;
using mvr::engine_configuration::EngineConfiguration;

char const CONFIGURATION_SERVICE[] = "pindra/mavro_engine_configuration.engine_configuration";
char const CONFIGURATION_NAME[] = "engine_configuration";
// The MIDI connection sends this one string twice, as service and as name.
char const MIDI_SERVICE[] = "ControlSurfaceService";

// A binary string of ASCII text on the wire: the 32-bit big-endian count, then the bytes.
std::string binaryStringHex(std::string const& text) {
    // Each shift moves one byte of the length to the low end and the cast drops the rest. The 21
    // characters of ControlSurfaceService give 00 00 00 15, followed by the text.
    std::vector<unsigned char> bytes = {static_cast<unsigned char>(text.size() >> 24),
                                        static_cast<unsigned char>(text.size() >> 16),
                                        static_cast<unsigned char>(text.size() >> 8),
                                        static_cast<unsigned char>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return standin::hex(bytes);
}

SmartPtr<base::core::Socket> connectByName(standin::StandIn& standIn, std::string const& first,
                                           std::string const& second) {
    SmartPtr<base::core::Socket> socket = base::core::Socket::create(String("127.0.0.1"), standIn.getPort());
    base::core::ServiceConnection::connect(socket.get(), String(first), String(second));
    return socket;
}

// The same for a service known by number. The id travels as four bytes, so 7 is seen as 00000007
// at the end of the recorded handshake.
SmartPtr<base::core::Socket> connectById(standin::StandIn& standIn, int id) {
    SmartPtr<base::core::Socket> socket = base::core::Socket::create(String("127.0.0.1"), standIn.getPort());
    base::core::ServiceConnection::connect(socket.get(), id);
    return socket;
}

// The engine's side of a model connection as far as the tests look at it: it says when it is logged in,
// when the login failed and with what, and when the connection broke.
class EngineSideClient : public pindra::client::Client {
public:
    // The model passed here decides which classes the received objects get. The casts in
    // configuration() and document() need the engine's own classes.
    explicit EngineSideClient(pindra::protocol::ServerConnection* connection)
        : Client(connection, String(), String(), standin::ModelTree::engineModel()) {}

    // Called when the login has been answered. The test thread waits on the semaphore before it
    // looks at the root object.
    void init() override { initialised.release(1); }
    // The text is stored before the semaphore is released. With the order turned round, a test
    // woken by the release could read failure while it is being written.
    void loginFailed(base::core::Exception const& exception) override {
        failure = exception.getMessage().getStdString();
        failed.release(1);
    }
    // The release comes before the base class does its own handling, so a test that has waited on
    // broken knows of the break but not that this handling is finished.
    void connectionBroken(base::core::Exception const& exception) override {
        broken.release(1);
        Client::connectionBroken(exception);
    }

    // Runs the function on the object-manager thread; false when it has not returned in time (a
    // synchronous call that nobody answers), so that the test fails instead of hanging.
    bool onManagerThread(std::function<void()> function) {
        // The semaphore is shared with the queued task because the wait below may give up first.
        // The task can then still run and release it after this call has returned, when a local
        // semaphore would be gone.
        auto done = std::make_shared<base::core::Semaphore>(0);
        getObjectManager()->asyncExec([function = std::move(function), done] {
            // An exception is reported as a test failure here, on the manager thread, and goes no
            // further. The release follows in either case, so a true result means that the
            // function ended, not that it succeeded.
            try {
                function();
            } catch (base::core::Exception const& e) {
                ADD_FAILURE() << e.getMessage().getStdString();
            }
            done->release(1);
        });
        return done->timedWait(BOUND_SECONDS);
    }
    // Null when no root has arrived or when it is of another class, as for a document login. The
    // tests therefore assert the result before using it.
    EngineConfiguration* configuration() const { return dynamic_cast<EngineConfiguration*>(getRootObject()); }
    mvr::core::MavroDocument* document() const { return dynamic_cast<mvr::core::MavroDocument*>(getRootObject()); }

    base::core::Semaphore initialised{0};
    base::core::Semaphore failed{0};
    base::core::Semaphore broken{0};
    // Meaningful once failed has been released; empty until then.
    std::string failure;
};

// Keeps the clients of a test together, so that the tests can work with plain pointers and still
// have each client stopped at the end, also when an assertion leaves the test body early.
class StandInTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto const& client : clients)
            client->stop();
    }

    // The engine-configuration connection as the engine opens it, logging in.
    EngineSideClient* logIn(standin::StandIn& standIn) {
        SmartPtr<base::core::Socket> socket = connectByName(standIn, CONFIGURATION_SERVICE, CONFIGURATION_NAME);
        SmartPtr<mvr::core::EngineServerConnection> connection = mvr::core::EngineServerConnection::create(socket.get());
        return start(connection.get());
    }
    // A document connection as the engine opens it: the handshake by id, the kind byte, the device's
    // rate and block size, then the login.
    EngineSideClient* logInToDocument(standin::StandIn& standIn, int id) {
        SmartPtr<base::core::Socket> socket = connectById(standIn, id);
        // Creating the connection sends the kind byte, which has to come before the two numbers.
        // The test that refuses a document login writes that byte itself and uses another
        // connection class for this reason.
        SmartPtr<mvr::core::EngineServerConnection> connection = mvr::core::EngineServerConnection::create(socket.get());
        socket->getOutputStream()->writeInt32(44100);
        socket->getOutputStream()->writeInt32(256);
        return start(connection.get());
    }
    // Stores the client and starts it without waiting for the login; the outcome comes through the
    // client's semaphores. The returned pointer stays valid until the fixture goes, even when the
    // vector grows for a second login, since the vector holds pointers and not the clients
    // themselves.
    EngineSideClient* start(pindra::protocol::ServerConnection* connection) {
        clients.push_back(SmartPtr<EngineSideClient>(new EngineSideClient(connection)));
        clients.back()->start();
        return clients.back().get();
    }

    std::vector<SmartPtr<EngineSideClient>> clients;
};

TEST_F(StandInTest, HandshakesAreRecordedByteForByteAndAcceptedByService) {
    // The ids given here are the ones the cases by number ask for: 7 for the document and 9 for
    // the MIDI provider.
    standin::StandIn standIn({"--document-id", "7", "--midi-id", "9"});
    struct Case {
        std::string name;
        std::function<SmartPtr<base::core::Socket>()> connect;
        std::string handshake;
        std::string accepted;
    };
    // The recorded bytes begin alike. The fifth is 02 for a handshake by name, followed by two
    // counted strings, and 03 for one by id, followed by four bytes, so document 7 ends in
    // 00000007.
    std::vector<Case> const cases = {
        {"configuration by name", [&] { return connectByName(standIn, CONFIGURATION_SERVICE, CONFIGURATION_NAME); },
         "HANDSHAKE name 6962e34402" + binaryStringHex(CONFIGURATION_SERVICE) + binaryStringHex(CONFIGURATION_NAME),
         "ACCEPTED config"},
        {"MIDI provider by name", [&] { return connectByName(standIn, MIDI_SERVICE, MIDI_SERVICE); },
         "HANDSHAKE name 6962e34402" + binaryStringHex(MIDI_SERVICE) + binaryStringHex(MIDI_SERVICE),
         "ACCEPTED midi"},
        {"document by id", [&] { return connectById(standIn, 7); }, "HANDSHAKE id 6962e3440300000007",
         "ACCEPTED document:7"},
        {"MIDI provider by id", [&] { return connectById(standIn, 9); }, "HANDSHAKE id 6962e3440300000009",
         "ACCEPTED midi"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the assertion macro so that the connection stays open while both lines
        // are awaited. It ends with the turn of the loop, before the next case connects.
        SmartPtr<base::core::Socket> socket;
        ASSERT_NO_THROW(socket = c.connect());
        // waitFor returns the whole line that begins with the text. Calls with the same text move
        // on through the log, so each case sees its own handshake and not that of the case before.
        EXPECT_EQ(standIn.waitFor("HANDSHAKE "), c.handshake);
        EXPECT_EQ(standIn.waitFor("ACCEPTED "), c.accepted);
    }
}

TEST_F(StandInTest, UnknownServicesAreRefusedWithTheReason) {
    standin::StandIn standIn({"--document-id", "7"});
    struct Case {
        std::function<SmartPtr<base::core::Socket>()> connect;
        std::string handshake;
        std::string reason;
    };
    // Id 8 is one past the served 7. In the name case a and b each have a count of one, so the
    // bytes after 02 are 00000001 61 and 00000001 62. The reason repeats what was asked for, with
    // a space between the two strings.
    std::vector<Case> const cases = {
        {[&] { return connectById(standIn, 8); }, "HANDSHAKE id 6962e3440300000008", "No such service: 8"},
        {[&] { return connectByName(standIn, "a", "b"); }, "HANDSHAKE name 6962e34402000000016100000001" "62",
         "No such service: a b"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.reason);
        try {
            c.connect();
            // Reached when connect returns normally, which would mean that an unknown service was
            // let in.
            ADD_FAILURE() << "the handshake was accepted";
        } catch (base::core::IOException const& e) {
            EXPECT_EQ(e.getMessage().getStdString(), c.reason);
        }
        // The handshake is logged before it is judged, so the refused ones can be read in full
        // too.
        EXPECT_EQ(standIn.waitFor("HANDSHAKE "), c.handshake);
        EXPECT_EQ(standIn.waitFor("REJECTED "), "REJECTED " + c.reason);
    }
}

// Goes through a document connection by hand up to the login, to see each part of it reported
// before the next is sent.
TEST_F(StandInTest, DocumentConnectionReportsRateAndBlockSizeAndRefusesTheLogin) {
    standin::StandIn standIn({"--document-id", "7", "--refuse-document-login", "Project 7 is not open"});
    SmartPtr<base::core::Socket> socket = connectById(standIn, 7);
    // What the engine's document client writes before the model protocol.
    SmartPtr<base::core::OutputStream> out = socket->getOutputStream();
    out->writeByte(1);
    out->writeInt32(48000);
    out->writeInt32(512);
    // Without the flush the bytes could stay in the buffer while the test waits for the lines they
    // cause, as nothing else is written until then.
    out->flush();
    EXPECT_EQ(standIn.waitFor("KIND "), "KIND document:7 1");
    EXPECT_EQ(standIn.waitFor("DOCUMENT "), "DOCUMENT 7 rate=48000 block=512");

    // The plain remote connection is used because the kind byte has already been written above.
    // The engine's own class would send it a second time, in the place where the login is
    // expected.
    EngineSideClient* client = start(pindra::client::RemoteServerConnection::create(socket.get()).get());
    // A refused login releases failed instead of initialised, and the text is ready to be read
    // once this wait returns.
    ASSERT_TRUE(client->failed.timedWait(BOUND_SECONDS));
    EXPECT_EQ(client->failure, "Project 7 is not open");
    EXPECT_EQ(standIn.waitFor("LOGIN document:7 "), "LOGIN document:7 0000004f000000000000000000000000");
    EXPECT_EQ(standIn.waitFor("REFUSED "), "REFUSED document:7 Project 7 is not open");
    EXPECT_EQ(standIn.waitFor("CLOSED "), "CLOSED document:7");
}

TEST_F(StandInTest, ConfigurationLoginIsAnsweredWithADefaultEngineConfiguration) {
    standin::StandIn standIn({});
    EngineSideClient* client = logIn(standIn);
    ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));

    EXPECT_EQ(standIn.waitFor("KIND "), "KIND config 1");
    // The login request of the engine's clients: class 79 and three empty strings (no user, no
    // password, no response-queue semaphore).
    EXPECT_EQ(standIn.waitFor("LOGIN config "), "LOGIN config 0000004f000000000000000000000000");
    // rfind with position 0 can match nowhere but at the start, so it tests for a prefix. The
    // number of bytes is left open, because it changes with the model.
    EXPECT_EQ(standIn.waitFor("ANSWERED config ").rfind("ANSWERED config engine_configuration id=1 bytes=", 0), 0u);

    EngineConfiguration* configuration = client->configuration();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getDefinition()->getFullName().getStdString(),
              "mavro_engine_configuration.engine_configuration");
    EXPECT_EQ(configuration->getManagedObjectId(), 1);
    EXPECT_EQ(configuration->getActiveDocumentServiceId(), 0);
    EXPECT_TRUE(configuration->getAreEngineAssertionsEnabled());
    ASSERT_NE(configuration->getPreferences(), nullptr);
    EXPECT_NE(configuration->getPreferences()->getAudioPreferences(), nullptr);
    EXPECT_EQ(client->getUser()->getName().getStdString(), "engine");
    // The objects the report lists are the ones the replica got, with the same ids.
    EXPECT_EQ(standIn.waitFor("OBJECT 1 "), "OBJECT 1 engine_configuration root");
    // The id comes from the received tree and is then looked for in the log. Different numbering
    // on the two sides would show as a missing line or a wrong path.
    EXPECT_EQ(standIn.waitFor("OBJECT " + std::to_string(configuration->getPreferences()->getManagedObjectId()) + " "),
              "OBJECT " + std::to_string(configuration->getPreferences()->getManagedObjectId()) +
                  " preferences preferences");
}

// init and add steps take effect while the trees are built, so what they set arrives with the
// login answer itself and no change request is needed.
TEST_F(StandInTest, ScriptShapesTheTreeBeforeLogin) {
    // The order counts: the add gives the object its name, and the lines with @dummy need that
    // name. The quotes keep the two words of the host's name together as one value.
    standin::StandIn standIn({}, "init root plugin_host_executable_32 /opt/quenda/plugin-host32\n"
                                 "init root recording_correction_offset -12\n"
                                 "add preferences.audio_preferences configured_audio_host_apis dummy_audio_host_api dummy\n"
                                 "init @dummy name \"Dummy audio\"\n"
                                 "init preferences.audio_preferences selected_audio_host_api @dummy\n");
    EngineSideClient* client = logIn(standIn);
    ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));

    EngineConfiguration* configuration = client->configuration();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getPluginHostExecutable32().getStdString(), "/opt/quenda/plugin-host32");
    EXPECT_EQ(configuration->getRecordingCorrectionOffset(), -12);
    mvr::preferences::AudioPreferences* audio = configuration->getPreferences()->getAudioPreferences();
    // The assertion guards the access to entry 0 further down.
    ASSERT_EQ(audio->getConfiguredAudioHostApiCount(), 1u);
    mvr::preferences::AudioHostApi* selected = audio->getSelectedAudioHostApi();
    // A shared reference to the listed object, not a copy of it.
    EXPECT_EQ(selected, audio->getConfiguredAudioHostApiAt(0));
    ASSERT_NE(dynamic_cast<mvr::preferences::DummyAudioHostApi*>(selected), nullptr);
    EXPECT_EQ(selected->getName().getStdString(), "Dummy audio");
    // The object is reachable as a list entry and through the selection. It is listed once under
    // its place in the owning list, which is the path expected here.
    std::string listed = standIn.waitFor("OBJECT " + std::to_string(selected->getManagedObjectId()) + " ");
    EXPECT_EQ(listed, "OBJECT " + std::to_string(selected->getManagedObjectId()) +
                          " dummy_audio_host_api preferences.audio_preferences.configured_audio_host_apis[0]");
}

TEST_F(StandInTest, RequestsOfTheEngineAreReportedDecodedAndSynchronousOnesAnswered) {
    standin::StandIn standIn({});
    EngineSideClient* client = logIn(standIn);
    ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));
    EngineConfiguration* configuration = client->configuration();
    ASSERT_NE(configuration, nullptr);
    // invokeMethod needs the operation's definition. The cast gives null if the member is missing
    // or is no operation, and the assertion ends the test in that case.
    auto* closed = dynamic_cast<pindra::core::OperationDefinition*>(
        configuration->getDefinition()->getMemberDefinition(String("engine_closed_audio_device")));
    ASSERT_NE(closed, nullptr);

    struct Case {
        std::function<void()> send;
        std::string line;
    };
    // Arguments are printed with their type, strings in quotes with inner quotes escaped by a
    // backslash. The request class shows how a call was made: the generated methods give
    // invoke_operation_request, while invokeMethod gives the class with sync_ in front.
    std::vector<Case> const cases = {
        {[&] { configuration->engineOpenedAudioDevice(48000, 512); },
         "REQUEST config invoke_operation_request object=1 member=engine_opened_audio_device "
         "arguments=[int32:48000,int32:512]"},
        {[&] { configuration->engineFailedToOpenAudioDevice(String("No \"audio\" system selected")); },
         "REQUEST config invoke_operation_request object=1 member=engine_failed_to_open_audio_device "
         "arguments=[string:\"No \\\"audio\\\" system selected\"]"},
        {[&] { configuration->setIsEngineActive(true); },
         "REQUEST config bool_value_change_request object=1 member=is_engine_active value=true"},
        // Returns only once the stand-in has answered.
        {[&] { client->invokeMethod(configuration, closed, nullptr, 0); },
         "REQUEST config sync_invoke_operation_request object=1 member=engine_closed_audio_device arguments=[]"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        // The calls run on the object-manager thread and each one is awaited in the log before the
        // next is sent. For the last case a missing answer shows as a false result after the time
        // limit.
        ASSERT_TRUE(client->onManagerThread(c.send));
        EXPECT_EQ(standIn.waitFor("REQUEST config "), c.line);
    }
}

// The engine's own change goes to the connection's reduction buffer even when it repeats the stored value,
// stores, and runs no hook: the buffer drops a repeat with nothing pending, and a change undone within one
// flush leaves the latest value, so the application ends with the value the engine holds.
TEST_F(StandInTest, EngineSideSetsOfAnUnchangedValueLeaveTheApplicationWithTheEnginesValue) {
    standin::StandIn standIn({});
    EngineSideClient* client = logIn(standIn);
    ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));
    EngineConfiguration* configuration = client->configuration();
    ASSERT_NE(configuration, nullptr);
    // The first case repeats the stored values, so it depends on these two defaults.
    ASSERT_EQ(configuration->getRecordingCorrectionOffset(), 0);
    ASSERT_FALSE(configuration->getAlwaysPlayMetronomeDuringPreRoll());
    // What the hooks of these two members would have copied into the process-wide settings.
    int32_t const offsetSetting = EngineConfiguration::getRecordingOffset();
    bool const preRollSetting = EngineConfiguration::alwaysPlayMetronomeDuringPreRoll();
    std::string const offset = "REQUEST config int32_value_change_request object=1 member=recording_correction_offset ";
    std::string const preRoll =
        "REQUEST config bool_value_change_request object=1 member=always_play_metronome_during_pre_roll ";
    auto* closed = dynamic_cast<pindra::core::OperationDefinition*>(
        configuration->getDefinition()->getMemberDefinition(String("engine_closed_audio_device")));
    ASSERT_NE(closed, nullptr);
    // The log line of the synchronous call that ends each case. None of the cases sends it itself,
    // so what stands before it belongs to the case.
    std::string const marker =
        "REQUEST config sync_invoke_operation_request object=1 member=engine_closed_audio_device arguments=[]";
    // Holds the steps of one case, the lines expected from them and the values the client should
    // have afterwards.
    struct Case {
        char const* name;
        std::function<void()> set;     // one turn of the object-manager thread, so one flush at most
        std::vector<std::string> sent; // as a flush orders them: bool changes before int32 ones
        int32_t offset;
        bool preRoll;
    };
    // The cases build on each other and must keep their order. In the second, -7 and then 0 leave
    // one request with value=0, and true and then false leave one with value=false. The third
    // sends 2048 and true once each, although they are set twice. The fourth repeats what the
    // third stored and sends nothing.
    std::vector<Case> const cases = {
        {"the stored values again",
         [&] {
             configuration->setRecordingCorrectionOffset(0);
             configuration->setAlwaysPlayMetronomeDuringPreRoll(false);
         },
         {},
         0,
         false},
        {"a change and the stored value again",
         [&] {
             configuration->setRecordingCorrectionOffset(-7);
             configuration->setRecordingCorrectionOffset(0);
             configuration->setAlwaysPlayMetronomeDuringPreRoll(true);
             configuration->setAlwaysPlayMetronomeDuringPreRoll(false);
         },
         {preRoll + "value=false", offset + "value=0"},
         0,
         false},
        {"one change twice",
         [&] {
             configuration->setRecordingCorrectionOffset(2048);
             configuration->setRecordingCorrectionOffset(2048);
             configuration->setAlwaysPlayMetronomeDuringPreRoll(true);
             configuration->setAlwaysPlayMetronomeDuringPreRoll(true);
         },
         {preRoll + "value=true", offset + "value=2048"},
         2048,
         true},
        {"the new values again",
         [&] {
             configuration->setRecordingCorrectionOffset(2048);
             configuration->setAlwaysPlayMetronomeDuringPreRoll(true);
         },
         {},
         2048,
         true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The setters of a case run in one task, so that repeated changes can meet in the buffer
        // before they are sent.
        ASSERT_TRUE(client->onManagerThread(c.set));
        // A synchronous call of a later turn: it goes after whatever the buffer still holds (a flush puts
        // an asynchronous invocation before the scalar changes, and when the request thread was busy at
        // the end of the case's turn, that flush would come only with the marker).
        ASSERT_TRUE(client->onManagerThread([&] { client->invokeMethod(configuration, closed, nullptr, 0); }));
        // Collects the lines up to the marker. The loop also ends on an empty string, so a marker
        // that never comes gives a failed comparison and not an endless loop.
        std::vector<std::string> sent;
        for (std::string line = standIn.waitFor("REQUEST config "); !line.empty() && line != marker;
             line = standIn.waitFor("REQUEST config "))
            sent.push_back(line);
        EXPECT_EQ(sent, c.sent);
        // The value held by the client must agree with the last one sent, also in the cases where
        // nothing was sent.
        EXPECT_EQ(configuration->getRecordingCorrectionOffset(), c.offset);
        EXPECT_EQ(configuration->getAlwaysPlayMetronomeDuringPreRoll(), c.preRoll);
        EXPECT_EQ(EngineConfiguration::getRecordingOffset(), offsetSetting);
        EXPECT_EQ(EngineConfiguration::alwaysPlayMetronomeDuringPreRoll(), preRollSetting);
    }
}

// Runs the opposite direction: the script changes a value in the engine's tree, then ends the
// connection and the program, and the client has to notice both.
TEST_F(StandInTest, ScriptedChangeReachesTheEngineAndClosingTheConnectionBreaksIt) {
    // A wait step holds the script until a matching line has been logged. The literal ending in
    // object=1 and a space has no line break, so it forms one step with the literal after it. The
    // connection is closed after the synchronous call and the change to -7 have both been
    // reported, and the program exits after the close has been logged.
    standin::StandIn standIn({}, "wait ANSWERED config\n"
                                 "set root active_document_service_id 5\n"
                                 "wait REQUEST config sync_invoke_operation_request\n"
                                 "wait REQUEST config int32_value_change_request object=1 "
                                 "member=recording_correction_offset value=-7\n"
                                 "close config\n"
                                 "wait CLOSED config\n"
                                 "exit 0\n");
    EngineSideClient* client = logIn(standIn);
    ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));
    EXPECT_EQ(standIn.waitFor("SENT "),
              "SENT config int32_value_change_request object=1 member=active_document_service_id value=5");

    // A synchronous call is answered after the change that came before it, so the change has been
    // applied when it returns.
    EngineConfiguration* configuration = client->configuration();
    auto* closed = dynamic_cast<pindra::core::OperationDefinition*>(
        configuration->getDefinition()->getMemberDefinition(String("engine_closed_audio_device")));
    // 0 is also the member's default, so the 5 expected below can come from nowhere but the
    // scripted change.
    int32_t seen = 0;
    ASSERT_TRUE(client->onManagerThread([&] {
        client->invokeMethod(configuration, closed, nullptr, 0);
        seen = configuration->getActiveDocumentServiceId();
        // The script closes once this has come: a close right after the answer could still fail the
        // call, since the client gives up a waiting call as soon as its connection breaks, even with
        // the answer already read and queued.
        configuration->setRecordingCorrectionOffset(-7);
    }));
    EXPECT_EQ(seen, 5) << standIn.report();

    // The test closes nothing itself; the break comes from the script's close step.
    EXPECT_TRUE(client->broken.timedWait(BOUND_SECONDS));
    EXPECT_EQ(standIn.waitForExit(), 0);
    // Read after the exit, when no further line can follow, so the last line has to be the one of
    // the exit step.
    EXPECT_EQ(standIn.getLines().back(), "EXIT 0");
}

TEST_F(StandInTest, DocumentLoginsAreAnsweredWithADocumentOfTheirOwnIdRange) {
    standin::StandIn standIn({"--document-id", "5", "--document-id", "7"});
    struct Case {
        int id;
        int32_t rootId;
    };
    // The root ids are the document id times 100000 plus 1. The trees thus share no ids, and a
    // number in the log belongs to one document.
    std::vector<Case> const cases = {{5, 500001}, {7, 700001}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        std::string label = "document:" + std::to_string(c.id);
        EngineSideClient* client = logInToDocument(standIn, c.id);
        ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));
        mvr::core::MavroDocument* document = client->document();
        // The root is cast to the document class, so null here means either no tree or one of
        // another class, such as a configuration.
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->getDefinition()->getFullName().getStdString(), "mavro_core.mavro_document");
        EXPECT_EQ(document->getManagedObjectId(), c.rootId);
        ASSERT_NE(document->getMetronome(), nullptr);
        EXPECT_EQ(client->getUser()->getName().getStdString(), "engine");

        EXPECT_EQ(standIn.waitFor("LOGIN " + label + " "), "LOGIN " + label + " 0000004f000000000000000000000000");
        // The program makes the same tree as this process does.
        size_t bytes = standin::ModelTree::makeDocument(c.id)->encode().size();
        EXPECT_EQ(standIn.waitFor("ANSWERED " + label + " "),
                  "ANSWERED " + label + " mavro_document id=" + std::to_string(c.rootId) + " bytes=" + std::to_string(bytes));
        EXPECT_EQ(standIn.waitFor("OBJECT " + label + " " + std::to_string(c.rootId) + " "),
                  "OBJECT " + label + " " + std::to_string(c.rootId) + " mavro_document root");
        // Taken from the received document, so the line awaited next shows that a child object
        // also kept its id on the way.
        std::string metronome = std::to_string(document->getMetronome()->getManagedObjectId());
        EXPECT_EQ(standIn.waitFor("OBJECT " + label + " " + metronome + " "),
                  "OBJECT " + label + " " + metronome + " metronome metronome");
    }
}

TEST_F(StandInTest, RequestsOnADocumentAreReportedWithItsLabel) {
    standin::StandIn standIn({"--document-id", "5"});
    EngineSideClient* client = logInToDocument(standIn, 5);
    ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));
    mvr::core::MavroDocument* document = client->document();
    ASSERT_NE(document, nullptr);
    // An operation of the document that a synchronous call can use. The configuration's operations
    // are not members of this class.
    auto* finished = dynamic_cast<pindra::core::OperationDefinition*>(
        document->getDefinition()->getMemberDefinition(String("engine_finished_test_rendering")));
    ASSERT_NE(finished, nullptr);
    struct Case {
        std::function<void()> send;
        std::string line;
    };
    // The ids read 500001 because the root of document 5 is the target of each case.
    std::vector<Case> const cases = {
        {[&] { document->engineConnected(); },
         "REQUEST document:5 invoke_operation_request object=500001 member=engine_connected arguments=[]"},
        {[&] { document->setRecordOnSceneLaunch(true); },
         "REQUEST document:5 bool_value_change_request object=500001 member=record_on_scene_launch value=true"},
        // Returns only once the stand-in has answered.
        {[&] { client->invokeMethod(document, finished, nullptr, 0); },
         "REQUEST document:5 sync_invoke_operation_request object=500001 member=engine_finished_test_rendering "
         "arguments=[]"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(client->onManagerThread(c.send));
        EXPECT_EQ(standIn.waitFor("REQUEST document:5 "), c.line);
    }
}

// The application puts a new transport into the document's shared reference after login, changes a
// member of it, and replaces it again: the engine's side maps each on the change (no "No object with id"),
// addresses it in its own requests, and lets the replaced one go.
TEST_F(StandInTest, AnObjectSharedAfterLoginIsAddressedUntilItIsReplaced) {
    // The transport's id at login, from a run that only lists the trees (they are made the same way in
    // every run): by the time the test first looks, the share may already have replaced it.
    int32_t const loginTransport = standin::listedTransportId();
    // 0 stands for no transport. Without this check the comparisons with the login transport
    // further down would prove nothing.
    ASSERT_NE(loginTransport, 0) << "the document has no transport";
    // The first share and the change to punch_in follow the login answer. The script then waits
    // for a bool change from the engine, which keeps the first shared transport in place until the
    // test has used it. Setting punch_out below provides that change and so lets the second share
    // go ahead.
    standin::StandIn standIn({"--document-id", "5"}, "wait ANSWERED document:5\n"
                                                     "share document:5 transport transport\n"
                                                     "set document:5.transport punch_in true\n"
                                                     "wait REQUEST document:5 bool_value_change_request\n"
                                                     "share document:5 transport transport\n");
    EngineSideClient* client = logInToDocument(standIn, 5);
    ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));
    mvr::core::MavroDocument* document = client->document();
    ASSERT_NE(document, nullptr);
    auto* finished = dynamic_cast<pindra::core::OperationDefinition*>(
        document->getDefinition()->getMemberDefinition(String("engine_finished_test_rendering")));
    // Compared as a prefix, because the line goes on with the encoded bytes of the new object.
    EXPECT_EQ(standIn.waitFor("SENT ").rfind("SENT document:5 set_pointer_value_from_data_change_request "
                                             "object=500001 member=transport object_data=bytes:",
                                             0),
              0u);
    EXPECT_EQ(standIn.waitFor("SENT ").rfind("SENT document:5 bool_value_change_request", 0), 0u);
    // Answered after the changes that came before it.
    int32_t shared = 0;
    bool punchIn = false;
    // The call and the reads share one task. The synchronous call returns after the earlier
    // changes have been applied, so getTransport gives the shared object and no longer the one
    // from the login.
    ASSERT_TRUE(client->onManagerThread([&] {
        client->invokeMethod(document, finished, nullptr, 0);
        mvr::core::Transport* transport = document->getTransport();
        // Kept for later: the request below must carry this id, and after the second share the
        // same id must lead to nothing.
        shared = transport->getManagedObjectId();
        punchIn = transport->getPunchIn();
        // The object manager has to map the new id to the very object the document refers to;
        // otherwise a later request naming that id could not find its target.
        EXPECT_EQ(transport, client->getObjectManager()->getObjectWithId(shared));
        EXPECT_EQ(nullptr, client->getObjectManager()->getObjectWithId(loginTransport)) << "replaced";
        // Sends the bool change that the script is waiting for. It must come after the reads
        // above, as the transport may be replaced once the request has arrived.
        transport->setPunchOut(true);
    }));
    EXPECT_NE(shared, loginTransport);
    EXPECT_TRUE(punchIn) << standIn.report();
    EXPECT_EQ(standIn.waitFor("REQUEST document:5 bool_value_change_request"),
              "REQUEST document:5 bool_value_change_request object=" + std::to_string(shared) +
                  " member=punch_out value=true");

    // Waiting for the second share first ensures that the next synchronous call is sent after it,
    // so the call's answer comes behind the change.
    EXPECT_EQ(standIn.waitFor("SENT ").rfind("SENT document:5 set_pointer_value_from_data_change_request", 0), 0u);
    // The id saved before must now be unknown and the document must refer to a third transport,
    // which the manager can find by its own id.
    ASSERT_TRUE(client->onManagerThread([&] {
        client->invokeMethod(document, finished, nullptr, 0);
        EXPECT_NE(shared, document->getTransport()->getManagedObjectId());
        EXPECT_EQ(nullptr, client->getObjectManager()->getObjectWithId(shared)) << "let go";
        EXPECT_EQ(document->getTransport(),
                  client->getObjectManager()->getObjectWithId(document->getTransport()->getManagedObjectId()));
    }));
    for (std::string const& line : standIn.getLines())
        EXPECT_EQ(std::string::npos, line.find("ERROR")) << line;
}

// Puts the two ways of setting a value side by side: init is part of the tree sent at login, and
// set is sent as a change afterwards.
TEST_F(StandInTest, ScriptedChangeReachesTheDocument) {
    // The wait before the set is needed because a set step fails when no connection of its
    // document is logged in.
    standin::StandIn standIn({"--document-id", "5"}, "init document:5 post_fader_cue true\n"
                                                     "wait ANSWERED document:5\n"
                                                     "set document:5 record_on_scene_launch true\n");
    EngineSideClient* client = logInToDocument(standIn, 5);
    ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));
    mvr::core::MavroDocument* document = client->document();
    ASSERT_NE(document, nullptr);
    // Needs no synchronous call before it, since the value came with the login answer.
    EXPECT_TRUE(document->getPostFaderCue());
    EXPECT_EQ(standIn.waitFor("SENT "),
              "SENT document:5 bool_value_change_request object=500001 member=record_on_scene_launch value=true");
    auto* finished = dynamic_cast<pindra::core::OperationDefinition*>(
        document->getDefinition()->getMemberDefinition(String("engine_finished_test_rendering")));
    // Answered after the change that came before it.
    bool seen = false;
    ASSERT_TRUE(client->onManagerThread([&] {
        client->invokeMethod(document, finished, nullptr, 0);
        seen = document->getRecordOnSceneLaunch();
    }));
    EXPECT_TRUE(seen) << standIn.report();
}

// Follows one list of references through both routes: an entry present in the login tree and one
// inserted while the connection is up.
TEST_F(StandInTest, ReferencesListedAtLoginAndInsertedLaterReachTheDocumentsList) {
    // The pre-fader source is listed before the login and gets index 0. The insert step runs after
    // the answer and appends the post-fader source, so it reports index 1 and the final order is
    // pre, then post.
    standin::StandIn standIn({"--document-id", "5"},
                             "add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
                             "init @bus channel_routing 0001\n"
                             "init @bus sources document:5.track_group.master_track.pre_fader_source\n"
                             "wait ANSWERED document:5\n"
                             "insert @bus sources document:5.track_group.master_track.post_fader_source\n");
    EngineSideClient* client = logInToDocument(standIn, 5);
    ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));
    mvr::core::MavroDocument* document = client->document();
    ASSERT_NE(document, nullptr);
    // Read now but compared later, because the expected text contains the id of the bus, which is
    // known only after the tree has been looked at.
    std::string const sent = standIn.waitFor("SENT ");
    auto* finished = dynamic_cast<pindra::core::OperationDefinition*>(
        document->getDefinition()->getMemberDefinition(String("engine_finished_test_rendering")));
    // Read on the manager thread after a request of its own, so that the insert before it has been applied.
    std::vector<std::string> sources;
    std::vector<unsigned char> routing;
    std::string busId;
    ASSERT_TRUE(client->onManagerThread([&] {
        client->invokeMethod(document, finished, nullptr, 0);
        // Leaves the task early when the bus is missing, before index 0 is read. busId then stays
        // empty, and the assertion after the task fails the test.
        if (document->getEngineHardwareAudioDestinationCount() != 1)
            return;
        auto* bus = document->getEngineHardwareAudioDestinationAt(0);
        busId = std::to_string(bus->getManagedObjectId());
        routing = bus->getChannelRouting();
        // Collects the class names in list order. An entry without an object is written as null,
        // so it shows up in the comparison and does not crash the manager thread.
        for (uint64_t i = 0; i < bus->getSourceCount(); ++i)
            sources.push_back(bus->getSourceAt(i) ? bus->getSourceAt(i)->getDefinition()->getName().getStdString()
                                                  : "null");
    }));
    ASSERT_FALSE(busId.empty());
    // The line is cut before the id of the inserted source, which this test does not look up.
    // Member and index are compared exactly.
    EXPECT_EQ(sent.substr(0, sent.find(" object_id_to_insert=")),
              "SENT document:5 insert_item_with_id_change_request object=" + busId +
                  " member=sources insert_index=1");
    EXPECT_EQ(routing, (std::vector<unsigned char>{0, 1}));
    EXPECT_EQ(sources, (std::vector<std::string>{"track_pre_fader_audio_source", "track_post_fader_audio_source"}))
        << standIn.report();
}

TEST_F(StandInTest, DocumentLoginsAreRefusedPerDocument) {
    struct Case {
        std::vector<std::string> arguments;
        // The refusal of each document's login, empty for an answered one.
        std::string refusal5;
        std::string refusal7;
    };
    // A refusal for one document goes before the general one. In the second case 7 gets its own
    // text, while 5 falls back to No project is open. The third case gives the option twice, 7
    // before 5, and each document still gets its own text.
    std::vector<Case> const cases = {
        {{"--refuse-document-login-for", "7", "Project 7 is locked"}, "", "Project 7 is locked"},
        {{"--refuse-document-login", "No project is open", "--refuse-document-login-for", "7", "Project 7 is locked"},
         "No project is open", "Project 7 is locked"},
        {{"--refuse-document-login-for", "7", "first", "--refuse-document-login-for", "5", "Project 5 is locked"},
         "Project 5 is locked", "first"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        // Both documents are served in each case. A refusal for a document that is not served
        // would be a usage error and end the program.
        std::vector<std::string> arguments = {"--document-id", "5", "--document-id", "7"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        standin::StandIn standIn(arguments);
        for (auto const& [id, refusal] : {std::pair(5, c.refusal5), std::pair(7, c.refusal7)}) {
            std::string label = "document:" + std::to_string(id);
            EngineSideClient* client = logInToDocument(standIn, id);
            // An empty text stands for a login that must be answered, so this branch waits on
            // initialised and the other on failed.
            if (refusal.empty()) {
                EXPECT_TRUE(client->initialised.timedWait(BOUND_SECONDS)) << label;
                EXPECT_EQ(standIn.waitFor("ANSWERED " + label + " ").rfind("ANSWERED " + label + " mavro_document", 0), 0u);
            } else {
                ASSERT_TRUE(client->failed.timedWait(BOUND_SECONDS)) << label;
                EXPECT_EQ(client->failure, refusal);
                EXPECT_EQ(standIn.waitFor("REFUSED " + label + " "), "REFUSED " + label + " " + refusal);
                EXPECT_EQ(standIn.waitFor("CLOSED " + label), "CLOSED " + label);
            }
        }
    }
}

// Runs the program to its end without connecting to it, so it needs neither the fixture nor a
// client.
TEST(StandInCommandLineTest, BadDocumentOptionsAreUsageErrors) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The upper limit agrees with the ids of the objects. A block of 100000 ids for document 21473
    // ends by 2147400000, which fits a signed 32-bit integer. One for 21474 would run to
    // 2147500000, past the maximum of 2147483647. The fourth case gives an id but no text, which
    // is reported as a missing argument and not as a bad id.
    std::vector<Case> const cases = {
        {"--document-id 0", "quenda-standin: a document id runs from 1 to 21473, not 0"},
        {"--document-id 21474", "quenda-standin: a document id runs from 1 to 21473, not 21474"},
        {"--document-id 5 --refuse-document-login-for 6 no",
         "quenda-standin: --refuse-document-login-for 6: that document is not served"},
        {"--document-id 5 --refuse-document-login-for 5", "quenda-standin: --refuse-document-login-for needs a document id and a text"},
        {"--document-id 5 --refuse-document-login-for five no",
         "quenda-standin: --refuse-document-login-for takes a number, not five"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The shell splits the words of the command line, so the arguments here must not depend on
        // quoting. popen hands over standard output alone, and 2>&1 brings in what is written to
        // standard error.
        FILE* program = popen((standin::programPath() + " " + c.arguments + " 2>&1").c_str(), "r");
        ASSERT_NE(program, nullptr);
        std::string output;
        char buffer[512];
        // Reads until fread returns 0 at the end of the output. The buffer has no terminating
        // zero, so the count says how much to append.
        for (size_t count; (count = fread(buffer, 1, sizeof buffer, program)) > 0;)
            output.append(buffer, count);
        // Waits for the program to end and returns its status. It stands before the comparisons,
        // so that none of them can leave the pipe open.
        int status = pclose(program);
        EXPECT_EQ(output, c.message + "\n");
        // The exit code can be read from the status only after a normal exit, not after a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

// The same path as for a refused document, but with the option for the configuration. The text
// must arrive unchanged in the client, spaces included.
TEST_F(StandInTest, RefusedConfigurationLoginDeliversTheText) {
    standin::StandIn standIn({"--refuse-config-login", "Engine configuration is locked"});
    EngineSideClient* client = logIn(standIn);
    ASSERT_TRUE(client->failed.timedWait(BOUND_SECONDS));
    EXPECT_EQ(client->failure, "Engine configuration is locked");
    EXPECT_EQ(standIn.waitFor("REFUSED "), "REFUSED config Engine configuration is locked");
    EXPECT_EQ(standIn.waitFor("CLOSED "), "CLOSED config");
}

// This connection has no login: what is written after the handshake is taken as raw MIDI bytes and
// logged in hex.
TEST_F(StandInTest, MidiProviderConnectionIsHeldAndItsBytesReported) {
    standin::StandIn standIn({});
    SmartPtr<base::core::Socket> socket = connectByName(standIn, MIDI_SERVICE, MIDI_SERVICE);
    // A note-on message for the first channel, key 60 at velocity 127, which the log shows as
    // 903c7f.
    static unsigned char const noteOn[] = {0x90, 0x3c, 0x7f};
    socket->getOutputStream()->writeBytes(noteOn, sizeof noteOn);
    // The three bytes have to leave the buffer before the test waits for the line they cause.
    socket->getOutputStream()->flush();
    EXPECT_EQ(standIn.waitFor("MIDI "), "MIDI 903c7f");
    socket->close();
    EXPECT_EQ(standIn.waitFor("CLOSED "), "CLOSED midi");
}

// The other direction of the MIDI connection: a script step writes bytes and the test reads them
// from the socket.
TEST_F(StandInTest, AMidiStepWritesItsBytesOnTheMidiConnection) {
    // The spaces between the groups do not matter: one, four, two and two bytes join to nine. The
    // wait comes first because a midi step without a connection is an error.
    standin::StandIn standIn({}, "wait ACCEPTED midi\nmidi 16 3c000000 0000 003f\n");
    SmartPtr<base::core::Socket> socket = connectByName(standIn, MIDI_SERVICE, MIDI_SERVICE);
    EXPECT_EQ(standIn.waitFor("SENT "), "SENT midi 163c0000000000003f");
    // Nine bytes are asked for, the exact length of the message. The array starts as zeros, but
    // the first, second and last expected bytes are not zero, so an unfilled array cannot pass.
    unsigned char bytes[9] = {};
    socket->getInputStream()->readReqBytes(bytes, sizeof bytes);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + sizeof bytes),
              (std::vector<unsigned char>{0x16, 0x3c, 0, 0, 0, 0, 0, 0, 0x3f}));
    socket->close();
}

// No client connects in any of these cases, so each script has to come to its end alone. The last
// log line and the exit status must both tell how it ended.
TEST_F(StandInTest, FailedScriptStepsEndTheStandInWithTheirStatus) {
    struct Case {
        std::string script;
        std::string line;
        int status;
        // Defaults to no arguments, so that the cases which serve no document can leave it out.
        std::vector<std::string> arguments = {};
    };
    std::vector<Case> const cases = {
        {"timeout 0\nwait ANSWERED config\n", "TIMEOUT ANSWERED config", 3},
        {"set document:5 record_on_scene_launch true\n", "ERROR script line 1: no connection of document:5 is logged in",
         2, {"--document-id", "5"}},
        {"invoke document:6 engine_connected\n", "ERROR script line 1: no document 6 is served", 2, {"--document-id", "5"}},
        {"set root active_document_service_id 5\n", "ERROR script line 1: no engine configuration is logged in", 2},
        {"mark first\nset root no_such_member 5\n", "ERROR script line 2: class engine_configuration has no member no_such_member", 2},
        {"close midi\n", "ERROR script line 1: no connection midi", 2},
        {"midi 903c7f\n", "ERROR script line 1: no connection midi", 2},
        {"mark before\nexit 4\n", "EXIT 4", 4},
        {"timeout 50\nawait /nonexistent/ready\n", "TIMEOUT await /nonexistent/ready", 3},
        {"await /dev/null\nexit 5\n", "EXIT 5", 5},
        {"pace 10\nmark paced\npace 10\nexit 6\n", "EXIT 6", 6},
        // A named object's id stands in the wait's text (the bus is the 118th object of document 5's tree).
        {"add document:5 engine_hardware_audio_destinations engine_hardware_audio_destination bus\n"
         "timeout 0\nwait REQUEST document:5 invoke_operation_request object=@bus member=sources\n",
         "TIMEOUT REQUEST document:5 invoke_operation_request object=500118 member=sources", 3, {"--document-id", "5"}},
        {"timeout 0\nwait REQUEST config invoke_operation_request object=@nobody\n",
         "ERROR script line 2: no object @nobody", 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.script);
        standin::StandIn standIn(c.arguments, c.script);
        // The exit is awaited before the lines are read, so the log is complete and its last line
        // is final.
        EXPECT_EQ(standIn.waitForExit(), c.status);
        // An empty log has no last line, and calling back on it would be undefined, so the case
        // must stop here.
        ASSERT_FALSE(standIn.getLines().empty());
        EXPECT_EQ(standIn.getLines().back(), c.line);
    }
}

// One request's road, with the engine's node manager in this process: the application changes a
// parameter's "value"; the atom's node publishes it in the next chunk; automation playback moving the
// value in the node comes back to the application as "set_value_from_automation_playback".
TEST_F(StandInTest, AParametersValueReachesItsNodeAndAPlayedValueComesBack) {
    std::string const volume = "document:5.track_group.master_track.mixer.volume";
    // The set waits until the engine has reported itself connected. The test sends that report
    // after it has built the node, so the change finds a node to go to.
    standin::StandIn standIn({"--document-id", "5"},
                             "wait REQUEST document:5 invoke_operation_request object=500001 member=engine_connected\n"
                             "set " +
                                 volume + " value 0.375\n");
    nodetest::ensurePools();
    mvr::core::NodeManager manager(nullptr, nullptr);
    // This flag and the current manager are process-wide. They are set before the login, so that
    // they are in place when the atom builds its node, and taken back at the end of the test for
    // the tests that follow.
    mvr::core::NodeManager::setEnginePresent(true);
    mvr::core::NodeManager::setCurrent(&manager);
    EngineSideClient* client = logInToDocument(standIn, 5);
    ASSERT_TRUE(client->initialised.timedWait(BOUND_SECONDS));
    mvr::core::MavroDocument* document = client->document();
    ASSERT_NE(document, nullptr);
    auto* finished = dynamic_cast<pindra::core::OperationDefinition*>(
        document->getDefinition()->getMemberDefinition(String("engine_finished_test_rendering")));
    // Both start as null. An early return from the task below leaves them so, and the assertions
    // after it then end the test.
    mvr::core::DecimalValueAtom* atom = nullptr;
    mvr::core::DecimalValueAtomNode* node = nullptr;
    // The engine builds the parameter's node, then tells the application it is connected.
    ASSERT_TRUE(client->onManagerThread([&] {
        // 500076 is the id of the volume parameter in the tree of document 5. The change sent for
        // the path above names the same number, which the SENT line confirms. A change in how the
        // tree is made can move it.
        atom = dynamic_cast<mvr::core::DecimalValueAtom*>(client->getObjectManager()->getObjectWithId(500076));
        if (atom == nullptr)
            return;
        // The node must exist before engineConnected is sent, because that request releases the
        // scripted change.
        node = dynamic_cast<mvr::core::DecimalValueAtomNode*>(atom->createEngineObjectNodeHierarchy());
        document->engineConnected();
    }));
    ASSERT_NE(atom, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(standIn.waitFor("SENT "),
              "SENT document:5 double_value_change_request object=500076 member=value value=0.375");
    // Once the change has been applied, its change set reaches the node as the audio thread would take it.
    double stored = 0;
    // The synchronous call returns after the scripted change has been applied, so the change set
    // opened and closed behind it can hand the new value to the node.
    ASSERT_TRUE(client->onManagerThread([&] {
        client->invokeMethod(document, finished, nullptr, 0);
        stored = atom->getValue();
        manager.beginChange();
        manager.endChange();
    }));
    // 0.375 has an exact binary form in float as well as in double, so the comparisons for the
    // atom, the node and the audio data can all be exact.
    EXPECT_EQ(stored, 0.375);
    engine::Context context;
    context.setSampleRate(44100.0);
    context.setLen(256);
    // The test thread takes the part of the audio thread here and processes one chunk, in which
    // the node picks up the value and writes it to its output.
    node->processf(&context);
    EXPECT_EQ(node->getCurrentValue(), 0.375f);
    EXPECT_EQ(node->getOutput()->data()[0], 0.375f);

    // The node's report, delivered on the object-manager thread's idle tick and sent on.
    node->sendMessage(mvr::core::ValueAtom::REPORT_AUTOMATION_VALUE, engine::Arguments::createWithDouble(0.625));
    // The order matters: the first call delivers the node's message to the atom, which makes the
    // request, and the second moves that request from the buffer to the connection. Turned round,
    // the request would stay behind in the buffer.
    ASSERT_TRUE(client->onManagerThread([&] {
        manager.processNodeToComponentQueue();
        client->emptyBufferIntoQueue(nullptr);
    }));
    EXPECT_EQ(standIn.waitFor("REQUEST document:5 invoke_operation_request object=500076 "),
              "REQUEST document:5 invoke_operation_request object=500076 member=set_value_from_automation_playback "
              "arguments=[double:0.625]");
    // The manager is a local of this test, while the client's thread runs on until TearDown. The
    // global pointer is therefore cleared here, on that thread, before the manager is destroyed.
    // The node belongs to the test and is deleted on the thread that built it.
    ASSERT_TRUE(client->onManagerThread([&] {
        stored = atom->getValue();
        mvr::core::NodeManager::setEnginePresent(false);
        mvr::core::NodeManager::setCurrent(nullptr);
        delete node;
    }));
    // The atom still has the 0.375 set by the application, although 0.625 was played and reported.
    EXPECT_EQ(stored, 0.375) << "a played value is not the document's";
    for (std::string const& line : standIn.getLines())
        EXPECT_EQ(std::string::npos, line.find("ERROR")) << line;
}

} // namespace
