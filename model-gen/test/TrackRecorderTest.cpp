// The track recorder: its class and operations as the application sees them, the reduction of its
// invocations, the file-name provider node, and the recorder node's audio files and writers.
#include "base/core/BoxedValues.h"
#include "base/core/Semaphore.h"
#include "base/core/Value.h"
#include "model-gen/mavro_core/BooleanValueAtomClass.h"
#include "model-gen/mavro_core/ClipRecorderClass.h"
#include "model-gen/mavro_core/EngineRecordedFileNameProviderClass.h"
#include "model-gen/mavro_core/MavroCoreModule.h"
#include "model-gen/mavro_core/TrackRecorderClass.h"
#include "model-gen/pindra_protocol/InvokeOperationRequestBase.h"
#include "model-gen/test/DocumentTestSupport.h"
#include "model-gen/test/ModelTestSupport.h"
#include "model-gen/test/TrackRecorderTestSupport.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/io/SampleBackgroundWriter.h"
#include "src/main/model-cpp/atoms/values/ValueAtom.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProvider.h"
#include "src/main/model-cpp/recording/EngineRecordedFileNameProviderNode.h"
#include "src/main/model-cpp/recording/TrackRecorder.h"
#include "src/main/model-cpp/recording/TrackRecorderBuffer.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"
#include "src/main/model-cpp/values/ProtocolValue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::withDefaults;
using pindra::core::ModelObject;
namespace core = mvr::core;

// Appends the request's own description and then, for an operation invocation, the description of
// its arguments indented by two spaces. The indentation is what lets operationsOnly() tell
// argument lines from request lines. Other requests add just their own description.
void describeWithArguments(ModelObject* request, std::vector<std::string>& out) {
    documenttest::describe(request, out);
    if (auto* invocation = dynamic_cast<pindra::protocol::InvokeOperationRequestBase*>(request))
        for (uint64_t i = 0; i < invocation->getArgumentCount(); ++i) {
            std::vector<std::string> argument;
            documenttest::describe(invocation->getArgumentAt(i), argument);
            for (std::string const& line : argument)
                out.push_back("  " + line);
        }
}

// The requests of one flush, in the order the client sends them.
std::vector<std::string> invocationsBy(ModelObject* root, std::function<void(pindra::client::Client*)> const& act) {
    // The result is not used; the call makes sure the protocol model exists before a client is
    // built on top of it.
    pindra::protocol::ProtocolModel::getInstance();
    SmartPtr<documenttest::ReplicaClient> client(new documenttest::ReplicaClient(modeltest::registeredModel()));
    // The root has to be installed in the client before act() runs, because an operation called on
    // an object without a client sends nothing.
    client->install(root);
    std::vector<std::string> sent;
    // The lambda works on this function's locals by reference, so it has to be finished before the
    // function returns.
    client->onManagerThread([&] {
        act(client.get());
        // Emptying the reduction buffer yields one object: a composite when several requests were
        // collected, the request itself when there was one, or null when there was none. The
        // dynamic_cast turns null into null, so the last branch tests for it separately.
        SmartPtr<ModelObject> all = client->getReductionBuffer()->empty(nullptr);
        if (auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(all.get()))
            for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
                describeWithArguments(composite->getRequestAt(i), sent);
        else if (all)
            describeWithArguments(all.get(), sent);
    });
    // Stopped after the requests have been turned into text, so nothing from the client is needed
    // by the caller.
    client->getObjectManager()->stop();
    return sent;
}

// Builds a provider whose number is the last one already used: with 6, the first file recorded
// gets 7. The base name is set through its attribute definition and the number through the object
// itself, both before a node is made from the provider.
SmartPtr<core::EngineRecordedFileNameProvider> provider(char const* baseName, int32_t number, int32_t id) {
    auto made = withDefaults<core::EngineRecordedFileNameProvider>(
        core::EngineRecordedFileNameProviderClass::getInstance(), id);
    core::EngineRecordedFileNameProviderClass::getInstance()->getBaseNameAttributeDefinition()->initValue(
        made.get(), String(baseName));
    made->doSetRecordingNumber(number);
    return made;
}

// The 52 expected ids are the one attribute, 4718, followed by the 51 operations. Both the ids and
// their order are checked, so inserting or moving a member has to be matched here.
TEST(TrackRecorderTest, TheClassesAndTheFiftyOneOperationsComeInOrderWithTheirIds) {
    modeltest::registeredModel();
    EXPECT_TRUE(core::ClipRecorderClass::getInstance()->isAbstract());
    EXPECT_FALSE(core::TrackRecorderClass::getInstance()->isAbstract());
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->getDefinition(), core::TrackRecorderClass::getInstance());
    EXPECT_EQ(recorder->getRecordedFileNameProvider(), nullptr);

    std::vector<int> const expected = {
        4718, 4873, 4874, 1083, 1084, 1316, 1317, 3374, 3375, 5256, 5257, 2152, 2153, 1085, 1086, 2183, 2176, 1089,
        3591, 3593, 4665, 9695, 3592, 1090, 2139, 2140, 2141, 2142, 1081, 1082, 1091, 1092, 1080, 4906, 4907, 4908,
        5804, 2143, 3072, 3075, 10005, 2962, 5626, 5627, 4657, 4898, 4900, 4901, 2964, 10006, 2963, 9694};
    auto const& members = core::TrackRecorderClass::getInstance()->getMemberDefinitions();
    // Guards the subtraction below: with fewer members than expected, the unsigned difference
    // would wrap around to a huge index.
    ASSERT_GE(members.size(), expected.size());
    std::vector<int> own;
    // Inherited members come first in the list, so the recorder's own ones are compared from the
    // end and the number of inherited ones does not matter.
    for (size_t i = members.size() - expected.size(); i < members.size(); ++i)
        own.push_back(members[i]->getId());
    EXPECT_EQ(own, expected);
    EXPECT_EQ(modeltest::text(core::TrackRecorderClass::getInstance()->getMemberDefinition(4718)->getName()),
              "recorded_file_name_provider");

    auto* recorderClass = core::TrackRecorderClass::getInstance();
    auto* extend = recorderClass->getExtendRecordingClipOperationDefinition();
    // Extends are reducible, and the stops of an instrument clip and of an audio clip name the
    // extend as the operation whose reduction they end. That link puts the last extend just before
    // such a stop. The general stop has no such link and is not reducible itself.
    EXPECT_TRUE(extend->canBeReduced());
    EXPECT_EQ(recorderClass->getStopRecordingInstrumentClipOperationDefinition()->getStopReducingOperationDefinition(),
              extend);
    EXPECT_EQ(recorderClass->getStopRecordingAudioClipOperationDefinition()->getStopReducingOperationDefinition(),
              extend);
    EXPECT_EQ(recorderClass->getStopRecordingOperationDefinition()->getStopReducingOperationDefinition(), nullptr);
    EXPECT_FALSE(recorderClass->getStopRecordingOperationDefinition()->canBeReduced());
}

// The provider travels as a pointer holding its id, 9, and not as its content. The remaining
// arguments keep the order of the call, so 7, 48000 and 2 follow it. The two operations differ and
// neither replaces the other.
TEST(TrackRecorderTest, AnAudioFileStartGoesOutWithItsArgumentsInOrder) {
    modeltest::registeredModel();
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    auto names = provider("Bass", 6, 9);
    std::vector<std::string> sent = invocationsBy(recorder.get(), [&](pindra::client::Client*) {
        recorder->startRecordingAudioFile(1, names.get(), 7, 48000, 2);
        recorder->setNoteLength(core::RecordingMode::LAUNCHER, 5, 1.5);
    });
    // "launcher" goes by name and ordinal 1.
    EXPECT_EQ(sent, (std::vector<std::string>{"invoke_operation_request object_id=3 operation_id=3591",
                                              "  int32_protocol_value value=1",
                                              "  pointer_protocol_value pointer_id=9",
                                              "  int32_protocol_value value=7",
                                              "  int32_protocol_value value=48000",
                                              "  int32_protocol_value value=2",
                                              "invoke_operation_request object_id=3 operation_id=2176",
                                              "  enum_value_protocol_value enum_name=mavro_core.recording_mode "
                                              "enum_value_id=1",
                                              "  int32_protocol_value value=5",
                                              "  double_protocol_value value=1.5"}));
}

// The recorder's two callbacks map one to one onto operations 9695 and 3592. The frame count goes
// out as a 64-bit value while the file id stays 32-bit, and the quotes inside the error text must
// arrive unchanged.
TEST(TrackRecorderTest, WriterReportsBecomeTheErrorAndTheFinishOperations) {
    modeltest::registeredModel();
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    std::vector<std::string> sent = invocationsBy(recorder.get(), [&](pindra::client::Client*) {
        recorder->onErrorWritingAudioFile(String("/p/recordings/Bass-7.wav"), String("Simulated error writing audio data"));
        recorder->onFinishedWritingAudioFile(4, 96000, String("Error writing data to file \"/p/recordings/Bass-7.wav\": x"));
    });
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "invoke_operation_request object_id=3 operation_id=9695",
                        "  string_protocol_value value=/p/recordings/Bass-7.wav",
                        "  string_protocol_value value=Simulated error writing audio data",
                        "invoke_operation_request object_id=3 operation_id=3592",
                        "  int32_protocol_value value=4",
                        "  int64_protocol_value value=96000",
                        "  string_protocol_value value=Error writing data to file \"/p/recordings/Bass-7.wav\": x"}));
    // Without a client nothing is sent and nothing fails.
    recorder->onFinishedWritingAudioFile(4, 96000, String());
}

// A reducible invocation replaces the earlier one for the same object and operation and is held
// back until the flush. Ordered requests therefore overtake it, unless a linked stop forces it out
// first.
TEST(TrackRecorderTest, ExtendsCollapseToTheLatestAndGoJustBeforeTheirStop) {
    modeltest::registeredModel();
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    auto other = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 4);
    std::vector<std::string> alone = invocationsBy(recorder.get(), [&](pindra::client::Client*) {
        recorder->extendRecordingClip(4);
        recorder->extendRecordingClip(8);
        // The start is an ordered request and does not end the reduction of the extends around it.
        // That is why 4 and 8 disappear although they were called before it, and why the 12 goes
        // out after it.
        recorder->startRecording(0);
        recorder->extendRecordingClip(12);
    });
    EXPECT_EQ(alone, (std::vector<std::string>{"invoke_operation_request object_id=3 operation_id=1083",
                                               "  double_protocol_value value=0.0",
                                               "invoke_operation_request object_id=3 operation_id=2183",
                                               "  double_protocol_value value=12.0"}));

    std::vector<std::string> stopped = invocationsBy(recorder.get(), [&](pindra::client::Client* client) {
        recorder->extendRecordingClip(4);
        // Another recorder's extends are reduced apart.
        SmartPtr<base::core::Object> arguments[] = {SmartPtr<base::core::Object>(new base::core::Double(20))};
        // The other recorder was not installed in this client, so its extend is put straight into
        // the client's reduction buffer instead of being called on the object.
        client->getReductionBuffer()->addAsyncMethodInvocation(
            other.get(), core::TrackRecorderClass::getInstance()->getExtendRecordingClipOperationDefinition(),
            arguments, 1, client);
        recorder->extendRecordingClip(8);
        recorder->extendRecordingClip(12);
        // The stop pulls out this recorder's latest extend, 12, and follows it directly. The other
        // recorder's 20 is not touched by it and stays until the end of the flush.
        recorder->stopRecordingInstrumentClip();
    });
    EXPECT_EQ(stopped, (std::vector<std::string>{"invoke_operation_request object_id=3 operation_id=2183",
                                                 "  double_protocol_value value=12.0",
                                                 "invoke_operation_request object_id=3 operation_id=1086",
                                                 "invoke_operation_request object_id=4 operation_id=2183",
                                                 "  double_protocol_value value=20.0"}));
}

// The first half drives the operation definition, which compares the arguments with its signature
// before calling. The second half sends the message to a node and checks that one message sets
// both of its writers.
TEST(TrackRecorderTest, ASimulatedErrorInvocationIsCheckedAndReachesBothWriters) {
    modeltest::registeredModel();
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    auto* simulate = core::TrackRecorderClass::getInstance()->getSimulateErrorOnRecordingAudioOperationDefinition();
    // A mismatch is refused: nothing is called.
    using Arguments = std::vector<SmartPtr<base::core::Object>>;
    // An empty list has the wrong count. The string "2" in the next call has the right count but
    // the wrong type and is not converted to a number. The Int32 in the call after it matches.
    simulate->invoke(recorder.get(), Arguments{});
    simulate->invoke(recorder.get(), Arguments{SmartPtr<base::core::Object>(new base::core::Value<String>(String("2")))});
    simulate->invoke(recorder.get(), Arguments{SmartPtr<base::core::Object>(new base::core::Int32(2))});

    std::unique_ptr<core::TrackRecorderNode> node(new core::TrackRecorderNode(recorder.get(), nullptr));
    std::unique_ptr<engine::Arguments> two(engine::Arguments::createWithInt(2));
    node->onMessage(core::TrackRecorder::SIMULATE_ERROR_MESSAGE, two.get());
    EXPECT_EQ(node->getSampleWriter(0).getSimulatedError(), 2);
    EXPECT_EQ(node->getSampleWriter(1).getSimulatedError(), 2);
}

// The node takes the model's number as its starting point and then counts on by itself: a model at
// 6 gives 7 and then 8, with no update of the model in between.
TEST(TrackRecorderTest, AProviderNodeNumbersFilesFromTheModelsNumberOn) {
    modeltest::registeredModel();
    auto names = provider("Bass", 6, 9);
    core::EngineRecordedFileNameProviderNode node(names.get());
    EXPECT_EQ(node.getBaseName().getStdString(), "Bass");
    EXPECT_EQ(node.getNextRecordingNumber(), 7);
    EXPECT_EQ(node.getNextRecordingNumber(), 8);
}

// ---- the node's audio files ----

std::string gProjectDirectory;
// The writer takes its project directory from a plain function, which cannot capture a fixture, so
// the path lives in a global that SetUp fills. It is read on every call and so follows the
// directory of the running test.
String projectDirectory() {
    return String(gProjectDirectory.c_str());
}

// Returns what the command prints on its standard output. A pipe that cannot be opened gives an
// empty string and the exit status is ignored, so a failing command shows up as a mismatch in the
// caller's comparison.
std::string run(std::string const& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[512];
    // Lines longer than the buffer arrive in pieces, and appending them joins them again.
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

// Frames and the last warp marker of a WAVE file.
std::string framesAndEndMarker(std::string const& path) {
    // The script skips the 12-byte RIFF header and walks the chunks, each a four-byte name, a
    // little-endian 32-bit size and the data, with a pad byte after an odd size. A frame is 6
    // bytes, two channels of three, so 3072 data bytes give 512 frames. The last 16 bytes of the
    // marker chunk are two doubles, beat and seconds. A missing data chunk prints 0 and a missing
    // marker chunk None.
    return run("python3 -c \"import struct,sys\n"
               "d=open(sys.argv[1],'rb').read()\n"
               "p,fr,m=12,0,None\n"
               "while p+8<=len(d):\n"
               "  c,s=d[p:p+4],struct.unpack('<I',d[p+4:p+8])[0]\n"
               "  if c==b'data': fr=s//6\n"
               "  if c==b'QNWM': m=struct.unpack('<2d',d[p+8+s-16:p+8+s])\n"
               "  p+=8+s+(s&1)\n"
               "print(fr,m)\" '" +
               path + "'");
}

struct FreeDeleter {
    // The audio buffer comes from AudioBuffer::create() and is released with free(), so the
    // default deleter of unique_ptr would not fit it.
    void operator()(void* p) const { std::free(p); }
};

// Gives each test its own temporary project directory, a recorder node and one constant input
// chunk. The provider node is made but not yet attached. It is declared before the recorder node,
// which refers to it by plain pointer, and so is destroyed after it.
class TrackRecorderNodeFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        modeltest::registeredModel();
        // mkdtemp() writes the final name into this array, so it has to be writable and is copied
        // to the global only after the call.
        char pattern[] = "/tmp/quenda-recorder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        gProjectDirectory = pattern;
        core::SampleBackgroundWriter::setProjectDirectorySource(&projectDirectory);
        recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
        names = provider("Bass", 6, 9);
        providerNode.reset(new core::EngineRecordedFileNameProviderNode(names.get()));
        node.reset(new core::TrackRecorderNode(recorder.get(), nullptr));
        // 256 frames of two channels are 512 samples, which is why the loop below runs to 512.
        input.reset(engine::AudioBuffer::create(256, 2));
        for (int i = 0; i < 512; ++i)
            input->data()[i] = 0.25f;
        input->afterWrite(false);
    }
    void TearDown() override {
        // The node owns the writers, so it is destroyed before the directory with their files is
        // removed.
        node.reset();
        std::system(("rm -rf '" + gProjectDirectory + "'").c_str());
    }

    // Attaching the provider is a separate step so that one test can record without it. It has to
    // come before startRecordingAudioFile(), because a file takes its name from the provider.
    void useProvider() {
        std::unique_ptr<engine::Arguments> message(engine::Arguments::createWithNodePointer(providerNode.get()));
        node->onMessage(core::TrackRecorder::SET_FILE_NAME_PROVIDER_MESSAGE, message.get());
    }
    // Feeds whole chunks of 256 frames through the node, so record(2) stands for 512 frames.
    void record(int chunks) {
        for (int i = 0; i < chunks; ++i)
            node->processAudioWriter(input.get(), 0, 256, true);
    }
    std::string file(int number) const { return gProjectDirectory + "/recordings/Bass-" + std::to_string(number) + ".wav"; }

    SmartPtr<core::TrackRecorder> recorder;
    SmartPtr<core::EngineRecordedFileNameProvider> names;
    std::unique_ptr<core::EngineRecordedFileNameProviderNode> providerNode;
    std::unique_ptr<core::TrackRecorderNode> node;
    std::unique_ptr<engine::AudioBuffer, FreeDeleter> input;
};

// Starting a file switches to the other of the two writers, which gives 0, 1, 0 for three files.
// File names come from the provider and not from the file ids, so the numbers run 7, 8, 9 whatever
// ids were handed out.
TEST_F(TrackRecorderNodeFilesTest, FilesAlternateWritersAndTakeTheNextNumbers) {
    useProvider();
    // The id counter is static and may have been advanced by other tests in the same process, so
    // the test compares with the first value seen and not with a fixed number.
    int const first = core::TrackRecorderNode::getNextAudioFileId();
    EXPECT_EQ(core::TrackRecorderNode::getNextAudioFileId(), first + 1);
    std::vector<int> writers;
    for (int i = 0; i < 3; ++i) {
        node->startRecordingAudioFile(core::TrackRecorderNode::getNextAudioFileId(), 48000, 2, 0);
        writers.push_back(node->getCurrentWriterIndex());
        EXPECT_TRUE(node->isWritingAudioFile());
        record(2);
        // Beat times have 32 fractional bits, so one beat is 1 << 32. The elapsed time has to be
        // set before the stop, since it becomes the beat of the file's last warp marker.
        node->setAudioFileElapsed(engine::BeatTime(1) << 32);
        node->stopRecordingAudioFile();
        EXPECT_FALSE(node->isWritingAudioFile());
    }
    EXPECT_EQ(writers, (std::vector<int>{0, 1, 0}));
    // Samples are written in the background, so the files are read back only after ping().
    node->getSampleWriter(0).ping();
    for (int number : {7, 8, 9})
        EXPECT_EQ(framesAndEndMarker(file(number)), "512 (1.0, 0.010666666666666666)\n") << number;
}

// With a latency of 300 the first 300 frames recorded are left out and 300 are owed after the
// stop. Of the 512 frames recorded here 212 are written at once. The tail adds 256 from the next
// chunk and 44 from the one after, so the file again has 512.
TEST_F(TrackRecorderNodeFilesTest, ALatencyTailIsWrittenAfterTheStopAndSilentWithoutInput) {
    useProvider();
    node->startRecordingAudioFile(1, 48000, 2, 300);
    record(2);
    node->setAudioFileElapsed(engine::BeatTime(2) << 32);
    node->stopRecordingAudioFile();
    EXPECT_EQ(node->getSampleWriter(0).getLatencyTail(), 300);
    // The input goes away while the tail is owed: the silent port fills the rest.
    node->processAudioWriter(input.get(), 0, 256, true);
    // Only 44 of these 256 frames are still owed. The writer must stop there, or the file would
    // become longer than the recorded time.
    node->processAudioWriter(nullptr, 0, 256, true);
    EXPECT_EQ(node->getSampleWriter(0).getLatencyTail(), 0);
    node->getSampleWriter(0).ping();
    EXPECT_EQ(framesAndEndMarker(file(7)), "512 (2.0, 0.010666666666666666)\n");
}

// There are only two writers, so a third file started while the first is still waiting for its
// tail needs an occupied writer. The earlier file has to be completed before the writer changes
// over.
TEST_F(TrackRecorderNodeFilesTest, AThirdFileWithinOneLatencyFinishesTheEarlierFileFirst) {
    useProvider();
    node->startRecordingAudioFile(1, 48000, 2, 1000);
    record(8); // 2048 frames, 1048 written
    node->setAudioFileElapsed(engine::BeatTime(3) << 32);
    node->stopRecordingAudioFile();
    node->startRecordingAudioFile(2, 48000, 2, 1000);
    // This chunk serves both writers: it belongs to the second file and also covers 256 of the
    // 1000 tail frames of the first.
    record(1);
    node->setAudioFileElapsed(engine::BeatTime(1) << 32);
    node->stopRecordingAudioFile();
    // Writer 0 still owes 1000 - 256 frames of its tail when the third file needs it.
    node->startRecordingAudioFile(3, 48000, 2, 1000);
    EXPECT_EQ(node->getCurrentWriterIndex(), 0);
    record(4);
    node->setAudioFileElapsed(engine::BeatTime(1) << 32);
    node->stopRecordingAudioFile();
    // After the third stop 24 of its 1024 frames are written and 1000 are owed. Four more chunks
    // bring 1024 frames, enough to cover that tail.
    record(4);
    node->getSampleWriter(0).ping();
    node->getSampleWriter(1).ping();
    // The first file keeps its full 2048 frames and its own end marker at beat 3, although its
    // writer was taken over before the tail had arrived. 2048 / 48000 gives the 0.0426... seconds.
    EXPECT_EQ(framesAndEndMarker(file(7)), "2048 (3.0, 0.042666666666666665)\n");
    EXPECT_EQ(framesAndEndMarker(file(9)), "1024 (1.0, 0.021333333333333333)\n");
}

// A missing provider shows up as an error of the writer, not of the calls: start, record and stop
// all go through. The path in the message is empty because no name was ever formed.
TEST_F(TrackRecorderNodeFilesTest, WithoutAProviderNoFileIsOpenedAndTheFileFails) {
    node->startRecordingAudioFile(1, 48000, 2, 0);
    record(2);
    node->stopRecordingAudioFile();
    core::TrackRecorderNode::Writer& writer = node->getSampleWriter(0);
    writer.ping();
    EXPECT_TRUE(writer.hasError());
    EXPECT_EQ(writer.getErrorMessage().getStdString(),
              "Error writing data to file \"\": No recorded-file-name provider for the recording");
    struct stat info {};
    // The recordings directory is not created either, so stat() has to fail.
    EXPECT_NE(::stat((gProjectDirectory + "/recordings").c_str(), &info), 0);
}

// ---- note capture ----

using recordertest::CapturingRecorderNode;
using recordertest::note;

// The node used here collects the messages it would send, each with its id and arguments, so the
// tests can read them in order without a running engine.
class TrackRecorderNotesTest : public ::testing::Test {
protected:
    void SetUp() override {
        modeltest::registeredModel();
        recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
        node.reset(new CapturingRecorderNode(recorder.get(), nullptr));
    }
    SmartPtr<core::TrackRecorder> recorder;
    std::unique_ptr<CapturingRecorderNode> node;
};

// The id is the low four bits of the channel shifted by eight, plus the key: channel 1 and key 60
// give 0x100 + 0x3C = 0x13C. Channel 16 wraps to 0, so it shares its ids with channel 0, and 17
// gives the same ids as 1.
TEST_F(TrackRecorderNotesTest, NoteIdsAreChannelAndKey) {
    struct Case {
        int32_t channel, key, id;
    } const cases[] = {{0, 60, 60}, {1, 60, 0x13C}, {15, 127, 0xF7F}, {16, 5, 5}, {17, 0, 0x100}};
    for (Case const& c : cases)
        EXPECT_EQ(core::TrackRecorderNode::computeNoteId(note(0, c.channel, c.key)), c.id) << c.channel << " " << c.key;
}

// The arguments of processNoteEvent() are the mode, a beat position, an offset within the current
// range and the event. Times sent for a held note are relative to its start, so they are found by
// subtracting the note's own offset. A second note on for a held key opens another entry, and a
// note off closes the oldest one.
TEST_F(TrackRecorderNotesTest, NotesStartEndAndCarryTheirExpressions) {
    core::RecordingMode* arrangement = core::RecordingMode::ARRANGEMENT;
    engine::BeatTime const beat = engine::BeatTime(1) << 32;
    node->processNoteEvent(arrangement, beat, 100, note(0, 2, 60, 0.75f));
    node->processNoteEvent(arrangement, beat + 5, 150, note(0, 2, 60, 0.5f)); // held twice
    node->processNoteEvent(arrangement, beat, 200, note(4, 2, 60, -0.25f));   // pan
    node->processNoteEvent(arrangement, beat, 300, note(1, 2, 60, 0.125f));   // ends the first
    node->processNoteEvent(arrangement, beat, 300, note(1, 3, 61));           // not playing: nothing
    node->processNoteEvent(arrangement, beat, 300, note(7, 0, 0));            // MIDI: launcher only
    node->processNoteEvent(arrangement, beat, 300, note(8, 2, 60));           // unknown type: nothing
    // Two note ons, the pan and one note off make four messages. The last three events have to
    // leave no trace.
    ASSERT_EQ(node->messages.size(), 4u);
    auto const& on = *node->messages[0].arguments;
    EXPECT_EQ(node->messages[0].id, 15u);
    EXPECT_EQ(on.getPointer(0), arrangement);
    EXPECT_EQ(on.getBeatTime(1), beat);
    // Channel 2 and key 60 make the id 0x23C, the same one that the length message further down
    // carries.
    EXPECT_EQ(on.getInt(2), 0x23C);
    EXPECT_EQ(on.getInt(3), 2);
    EXPECT_EQ(on.getInt(4), 60);
    EXPECT_EQ(on.getFloat(5), 0.75f);
    EXPECT_EQ(node->messages[2].id, 22u);
    // The pan came at offset 200 and the first held note started at 100, so it lies 100 into that
    // note. The expression goes to the older of the two notes.
    EXPECT_EQ(node->messages[2].arguments->getBeatTime(1), 200 - 100);
    EXPECT_EQ(node->messages[2].arguments->getFloat(3), -0.25f);
    // The note off in the same range: the length is the difference of the offsets.
    EXPECT_EQ(node->messages[3].id, 16u);
    EXPECT_EQ(node->messages[3].arguments->getBeatTime(1), 300 - 100);
    EXPECT_EQ(node->messages[3].arguments->getFloat(3), 0.125f);
    // The note left over is the second one, recognisable by its start at beat + 5.
    ASSERT_EQ(node->getPlayingNotesList(arrangement).size(), 1u);
    EXPECT_EQ(node->getPlayingNotesList(arrangement)[0].start, beat + 5);

    // The range ends: the held note grows and reports its length; a stop ends it at 0.5.
    node->messages.clear();
    // Extending adds the rest of the range to the held note: it began at offset 150, so up to 1000
    // it has grown by 850. The stop then closes it with that same length, as no further time has
    // passed.
    node->extendPlayingNotes(1000);
    node->stopRecordingAllNotes(arrangement);
    ASSERT_EQ(node->messages.size(), 2u);
    EXPECT_EQ(node->messages[0].id, 17u);
    EXPECT_EQ(node->messages[0].arguments->getInt(1), 0x23C);
    EXPECT_EQ(node->messages[0].arguments->getBeatTime(2), 1000 - 150);
    EXPECT_EQ(node->messages[1].id, 16u);
    EXPECT_EQ(node->messages[1].arguments->getBeatTime(1), 1000 - 150);
    EXPECT_EQ(node->messages[1].arguments->getFloat(3), 0.5f);
    EXPECT_TRUE(node->getPlayingNotesList(arrangement).empty());

    node->messages.clear();
    engine::NoteEvent midi = note(7, 0, 0);
    // The raw MIDI value is passed on unchanged as one integer, together with its position. In
    // launcher mode there is a message for it, unlike the arrangement case above.
    midi.midi = 0x7F0BB0;
    node->processNoteEvent(core::RecordingMode::LAUNCHER, 77, 0, midi);
    ASSERT_EQ(node->messages.size(), 1u);
    EXPECT_EQ(node->messages[0].id, 26u);
    EXPECT_EQ(node->messages[0].arguments->getBeatTime(0), 77);
    EXPECT_EQ(node->messages[0].arguments->getInt(1), 0x7F0BB0);
}

// Channel and key are both derived from i, so the notes get different ids and none replaces or
// ends another. Past the reserve the list must not grow. The three extra notes are counted as
// dropped and send no message.
TEST_F(TrackRecorderNotesTest, HeldNotesBeyondTheReservedRoomAreNotRecorded) {
    core::RecordingMode* arrangement = core::RecordingMode::ARRANGEMENT;
    for (int i = 0; i < core::TrackRecorderNode::PLAYING_NOTES_RESERVE + 3; ++i)
        node->processNoteEvent(arrangement, 0, 0, note(0, i / 128, i % 128));
    EXPECT_EQ(node->getPlayingNotesList(arrangement).size(), size_t(core::TrackRecorderNode::PLAYING_NOTES_RESERVE));
    EXPECT_EQ(node->getDroppedNoteCount(), 3);
    EXPECT_EQ(node->messages.size(), size_t(core::TrackRecorderNode::PLAYING_NOTES_RESERVE));
}

// The ring holds 1023 waiting events. Of the 1030 added, the last 7 find it full and are counted
// instead, so what waits is the oldest part and nothing already stored is overwritten.
TEST_F(TrackRecorderNotesTest, AFullRingDropsNewEventsAndCountsThem) {
    for (int i = 0; i < 1030; ++i)
        node->addNoteEventToRing(note(0, 0, i % 128, 0.5f, i));
    EXPECT_EQ(node->getNoteEventsWaiting(), 1023);
    EXPECT_EQ(node->getDroppedNoteEventCount(), 7);
    // The waiting events keep their order.
    for (int i = 0; i < 1023; ++i) {
        engine::NoteEvent const* event = node->peekNoteEvent();
        ASSERT_NE(event, nullptr);
        // Event times are in 1/256 of a frame and the events were added for frames 0, 1, 2 and so
        // on, so shifting by eight gives back the index.
        ASSERT_EQ(event->time >> 8, i);
        // peekNoteEvent() leaves the event in place, so without the pop the loop would see the
        // first one again.
        node->popNoteEvent();
    }
    // An empty ring gives null, which callers have to check before using the event.
    EXPECT_EQ(node->peekNoteEvent(), nullptr);
}

TEST_F(TrackRecorderNotesTest, WaitingEventsAgeOutAfterATenthOfASecond) {
    // At 48000 Hz with 128-frame chunks an event leaves once it is 4672 frames older than its chunk's end.
    node->addNoteEventToRing(note(0, 0, 60, 0.5f, 127));
    int chunks = 0;
    // The limit of 100 ends the loop when nothing ever ages out, so the test fails at the
    // comparison below instead of hanging.
    while (node->getNoteEventsWaiting() > 0 && chunks < 100) {
        // Each call moves the waiting events back by the 128 frames of one chunk. After 37 calls
        // the event stands at 127 - 4736 = -4609, still above the limit of -4672. After 38 it
        // stands at -4737 and is removed.
        node->ageNoteRing(128, 48000.0);
        ++chunks;
    }
    // Frame 127 - 128 n < 128 - 4800 first holds for n = 38.
    EXPECT_EQ(chunks, 38);
}

// ---- the recording buffer ----

engine::BeatTime at(double beats) {
    // Converts beats to fixed point with 32 fractional bits: 0.25 becomes 1073741824. The values
    // used in these tests are binary fractions, so they come back exactly when printed as doubles.
    return engine::BeatTime(beats * 4294967296.0);
}

// For messages whose arguments are beat times and nothing else. Messages with integers or pointers
// are put together by hand in the tests, because the order and types of the arguments matter.
std::unique_ptr<engine::Arguments> beatsMessage(std::initializer_list<double> values) {
    std::unique_ptr<engine::Arguments> arguments(new engine::Arguments());
    for (double value : values)
        arguments->addBeatTime(at(value));
    return arguments;
}

// Sends the messages to the recorder, then flushes its buffer and the client's requests.
std::vector<std::string> afterMessages(core::TrackRecorder* recorder, std::function<void()> const& messages) {
    // The flush has to happen inside the callback: sendChanges() calls operations on the recorder,
    // and these reach the request list only while the client is there to collect them.
    return invocationsBy(recorder, [&](pindra::client::Client*) {
        messages();
        // The buffer may be absent when no message has created one, and then there is nothing to
        // flush.
        if (core::TrackRecorderBuffer* buffer = recorder->getBuffer())
            buffer->sendChanges();
    });
}

// Keeps the operation ids and drops the argument lines, which start with spaces and so fail the
// prefix test.
std::vector<std::string> operationsOnly(std::vector<std::string> const& sent) {
    std::vector<std::string> out;
    for (std::string const& line : sent)
        if (line.rfind("invoke_operation_request", 0) == 0)
            out.push_back(line.substr(line.find("operation_id=") + 13));
    return out;
}

// Message 36 carries the start and end of a cleared range. A range that begins where the previous
// one ended extends it, so 0 to 4 and 4 to 8 go out as one range from 0 to 8. With 6 to 8 after 0
// to 4 the two cannot be joined and both are sent, in their order.
TEST(TrackRecorderBufferTest, ContiguousClearRangesMergeAndAGapSendsAtOnce) {
    modeltest::registeredModel();
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    std::vector<std::string> merged = afterMessages(recorder.get(), [&] {
        recorder->onMessage(36, beatsMessage({0, 4}).get());
        recorder->onMessage(36, beatsMessage({4, 8}).get());
    });
    EXPECT_EQ(merged, (std::vector<std::string>{"invoke_operation_request object_id=3 operation_id=2153",
                                                "  double_protocol_value value=0.0",
                                                "  double_protocol_value value=8.0"}));
    // Drops the state of the first run, so that the second starts with a new buffer and no range
    // left to merge with.
    recorder->removeBuffer();
    std::vector<std::string> apart = afterMessages(recorder.get(), [&] {
        recorder->onMessage(36, beatsMessage({0, 4}).get());
        recorder->onMessage(36, beatsMessage({6, 8}).get());
    });
    EXPECT_EQ(apart, (std::vector<std::string>{"invoke_operation_request object_id=3 operation_id=2153",
                                               "  double_protocol_value value=0.0",
                                               "  double_protocol_value value=4.0",
                                               "invoke_operation_request object_id=3 operation_id=2153",
                                               "  double_protocol_value value=6.0",
                                               "  double_protocol_value value=8.0"}));
    recorder->removeBuffer();
}

// The slot recording starts and stops while the other recording is still running. Operation 4873
// goes out when the first activity begins and 4874 when the last one ends, so the inner start and
// stop open no bracket of their own.
TEST(TrackRecorderBufferTest, OverlappingActivitiesFormOneUndoableStep) {
    modeltest::registeredModel();
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    std::vector<std::string> sent = afterMessages(recorder.get(), [&] {
        recorder->onMessage(0, beatsMessage({1}).get());
        std::unique_ptr<engine::Arguments> slotStart(new engine::Arguments());
        slotStart->addInt(0)->addBeatTime(at(2))->addNodePointer(nullptr)->addInt(1)->addBeatTime(0)->addDouble(0);
        recorder->onMessage(12, slotStart.get());
        // Two extends are sent, at 3 and at 5, but they end up as a single 2183 in the expected
        // list.
        recorder->onMessage(9, beatsMessage({3}).get());
        recorder->onMessage(9, beatsMessage({5}).get());
        std::unique_ptr<engine::Arguments> slotStop(new engine::Arguments());
        slotStop->addInt(0)->addBeatTime(at(4))->addBeatTime(at(2))->addDouble(1.0);
        recorder->onMessage(13, slotStop.get());
        recorder->onMessage(1, beatsMessage({6}).get());
    });
    // One bracket around both; the extend, flushed before the slot's stop, is reduced and so goes after
    // every ordered request (a slot's stop does not stop its reduction).
    EXPECT_EQ(operationsOnly(sent),
              (std::vector<std::string>{"4873", "1083", "2141", "2142", "1084", "4874", "2183"}));
    recorder->removeBuffer();
}

// The first flush sends the file start and, right behind it, a marker at beat 0. The second flush,
// made by afterMessages(), must send just the marker that arrived in between and not repeat the
// first.
TEST(TrackRecorderBufferTest, TheFilesFirstMarkerGoesOnceThenOnlyNewOnes) {
    modeltest::registeredModel();
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    std::vector<std::string> first = afterMessages(recorder.get(), [&] {
        std::unique_ptr<engine::Arguments> start(new engine::Arguments());
        // The provider pointer is null here, which is enough for this test because no file gets
        // written. It still takes up a line among the described arguments.
        start->addInt(1)->addNodePointer(nullptr)->addInt(7)->addInt(48000)->addInt(2);
        recorder->onMessage(4, start.get());
        // Flushing here, before the next marker arrives, is what splits the sequence into two
        // flushes.
        recorder->getBuffer()->sendChanges();
        std::unique_ptr<engine::Arguments> marker(new engine::Arguments());
        marker->addBeatTime(at(1))->addDouble(0.5);
        recorder->onMessage(7, marker.get());
    });
    EXPECT_EQ(operationsOnly(first), (std::vector<std::string>{"3591", "3593", "3593"}));
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(first[7], "  double_protocol_value value=0.0");
    EXPECT_EQ(first[10], "  double_protocol_value value=1.0");
    EXPECT_EQ(first[11], "  double_protocol_value value=0.5");
    recorder->removeBuffer();
}

// The node's messages are collected first and replayed into the recorder afterwards, so the note's
// whole life falls between two flushes. It must still go out as separate operations, from its
// start to its end.
TEST(TrackRecorderBufferTest, ANoteBetweenTwoFlushesGoesOutWholeInOrder) {
    modeltest::registeredModel();
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    CapturingRecorderNode node(recorder.get(), nullptr);
    core::RecordingMode* mode = core::RecordingMode::ARRANGEMENT;
    node.processNoteEvent(mode, at(1), 0, note(0, 0, 60, 0.75f));
    // Three equal pressure values: the first and the last time stay.
    node.processNoteEvent(mode, at(1), at(0.25), note(6, 0, 60, 0.5f));
    node.processNoteEvent(mode, at(1), at(0.5), note(6, 0, 60, 0.5f));
    node.processNoteEvent(mode, at(1), at(0.75), note(6, 0, 60, 0.5f));
    // The range ends after one beat, and offsets start again from 0 in the next. The note off at
    // offset 0.5 therefore closes the note at a length of 1 + 0.5 = 1.5.
    node.extendPlayingNotes(at(1));
    node.processNoteEvent(mode, at(1), at(0.5), note(1, 0, 60, 0.25f));
    std::vector<std::string> sent = afterMessages(recorder.get(), [&] {
        // The arguments stay owned by the node's message list, so the node has to live until the
        // replay is done.
        for (auto const& message : node.messages)
            recorder->onMessage(message.id, message.arguments.get());
    });
    // The length update was reported after the pressure values but goes out before them, so the
    // note already covers the times 0.25 and 0.75 when they arrive. The middle value at 0.5 is
    // dropped, being equal to both of its neighbours.
    EXPECT_EQ(operationsOnly(sent), (std::vector<std::string>{"1081", "2176", "5804", "5804", "1082"}));
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "invoke_operation_request object_id=3 operation_id=1081",
                        "  enum_value_protocol_value enum_name=mavro_core.recording_mode enum_value_id=0",
                        "  double_protocol_value value=1.0",
                        "  int32_protocol_value value=60",
                        "  int32_protocol_value value=0",
                        "  int32_protocol_value value=60",
                        "  float_protocol_value value=0.75",
                        "invoke_operation_request object_id=3 operation_id=2176",
                        "  enum_value_protocol_value enum_name=mavro_core.recording_mode enum_value_id=0",
                        "  int32_protocol_value value=60",
                        "  double_protocol_value value=1.0",
                        "invoke_operation_request object_id=3 operation_id=5804",
                        "  enum_value_protocol_value enum_name=mavro_core.recording_mode enum_value_id=0",
                        "  double_protocol_value value=0.25",
                        "  int32_protocol_value value=60",
                        "  double_protocol_value value=0.5",
                        "invoke_operation_request object_id=3 operation_id=5804",
                        "  enum_value_protocol_value enum_name=mavro_core.recording_mode enum_value_id=0",
                        "  double_protocol_value value=0.75",
                        "  int32_protocol_value value=60",
                        "  double_protocol_value value=0.5",
                        "invoke_operation_request object_id=3 operation_id=1082",
                        "  enum_value_protocol_value enum_name=mavro_core.recording_mode enum_value_id=0",
                        "  double_protocol_value value=1.5",
                        "  int32_protocol_value value=60",
                        "  float_protocol_value value=0.25"}));
    recorder->removeBuffer();
}

// Message 43: a track automation point of the parameter.
void sendTrackAutomationPoint(core::TrackRecorder* recorder, core::ValueAtom* atom, double beat, double value) {
    // The atom is passed as a plain pointer and is not owned by the message, so the test has to
    // keep it alive.
    std::unique_ptr<engine::Arguments> arguments(new engine::Arguments());
    arguments->addPointer(atom)->addBeatTime(at(beat))->addDouble(value);
    recorder->onMessage(43, arguments.get());
}

// Message 38 starts the automation, 39 begins a parameter and 41 stops everything at beat 4.
// Points are collected until a flush and then sent as a batch headed by operation 4657, which is
// why that id appears twice.
TEST(TrackRecorderBufferTest, TrackAutomationPointsAreBatchedThinnedAndFinished) {
    modeltest::registeredModel();
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    // The message needs a real parameter object to point to, and a boolean one is enough for that.
    auto atom = withDefaults<core::ValueAtom>(core::BooleanValueAtomClass::getInstance(), 12);
    ASSERT_NE(atom, nullptr);
    auto point = [&](double beat, double value) { sendTrackAutomationPoint(recorder.get(), atom.get(), beat, value); };
    std::vector<std::string> sent = afterMessages(recorder.get(), [&] {
        recorder->onMessage(38, beatsMessage({1}).get());
        std::unique_ptr<engine::Arguments> begin(new engine::Arguments());
        begin->addPointer(atom.get())->addDouble(0.25);
        recorder->onMessage(39, begin.get());
        // Three equal points give two.
        point(1, 0.5);
        point(2, 0.5);
        point(3, 0.5);
        // Sends the points at 1 and 3; the one at 2 lies between equal values and is left out.
        recorder->getBuffer()->sendChanges();
        // The stop adds a closing point at beat 4 that repeats the last value, 0.5, so the curve
        // reaches the end of the recording. It goes out in its own batch, before 4898 finishes the
        // parameter and 2963 the automation.
        recorder->onMessage(41, beatsMessage({4}).get());
    });
    EXPECT_EQ(operationsOnly(sent), (std::vector<std::string>{"4873", "2962", "5626", "4657", "2964", "2964", "4657",
                                                              "2964", "4898", "2963", "4874"}));
    std::vector<std::string> points;
    // The bound keeps i + 1 and i + 2 inside the list. These are the first two arguments of a
    // point, its beat and its value, and both bring their own two-space indentation into the
    // joined text.
    for (size_t i = 0; i + 2 < sent.size(); ++i)
        if (sent[i] == "invoke_operation_request object_id=3 operation_id=2964")
            points.push_back(sent[i + 1] + " " + sent[i + 2]);
    EXPECT_EQ(points, (std::vector<std::string>{
                          "  double_protocol_value value=1.0   double_protocol_value value=0.5",
                          "  double_protocol_value value=3.0   double_protocol_value value=0.5",
                          "  double_protocol_value value=4.0   double_protocol_value value=0.5"}));
    recorder->removeBuffer();
}

// The mark is set while the buffer already holds a point for the parameter and nothing has been
// flushed yet. Neither that point nor the later one is sent, and no begin or finish names the
// parameter. The outer bracket and the automation's start and stop still go out in full.
TEST(TrackRecorderBufferTest, AParameterBeingDeletedStopsArrivingAndSendsNoFinish) {
    modeltest::registeredModel();
    auto recorder = withDefaults<core::TrackRecorder>(core::TrackRecorderClass::getInstance(), 3);
    auto atom = withDefaults<core::ValueAtom>(core::BooleanValueAtomClass::getInstance(), 12);
    auto point = [&](double beat, double value) { sendTrackAutomationPoint(recorder.get(), atom.get(), beat, value); };
    std::vector<std::string> sent = afterMessages(recorder.get(), [&] {
        recorder->onMessage(38, beatsMessage({1}).get());
        point(1, 0.5);
        recorder->aboutToDeleteObjectHierachyBelowTrack(atom.get());
        EXPECT_TRUE(recorder->isObjectBeingDeletedFromTrack(atom.get()));
        // Arrives after the mark was set and has to be ignored; otherwise the parameter would get
        // a new entry in the buffer.
        point(2, 0.75);
        recorder->onMessage(41, beatsMessage({4}).get());
    });
    EXPECT_EQ(operationsOnly(sent), (std::vector<std::string>{"4873", "2962", "2963", "4874"}));
    // This call ends the deletion: the mark set by aboutToDeleteObjectHierachyBelowTrack() is gone
    // afterwards, as the next check shows. The false it returns is its result and not a sign that
    // the mark was missing.
    EXPECT_FALSE(recorder->willDeleteEngineObject(atom.get()));
    EXPECT_FALSE(recorder->isObjectBeingDeletedFromTrack(atom.get()));
    EXPECT_TRUE(core::TrackRecorder::canObjectHaveDataThatExistsInRecordingBuffer(atom.get()));
    recorder->removeBuffer();
}

} // namespace
