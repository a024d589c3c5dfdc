// VST 3 presets against our logging module: the .vstpreset file byte for byte and back, the class-id
// check, the safe save over an old preset, the preset-loading extensions, a plain file as the
// controller's state, and the file stream's answers.
#include "src/main/cpp/plugin/test/Vst3TestSupport.h"

#include "base/core/Exception.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"
#include "src/main/cpp/vst3/Vst3PresetFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using base::core::IOException;
using base::core::String;
using plugin_host_test::COMBINED_CLASS;
using plugin_host_test::SEPARATE_CLASS;

namespace {

// Saves and loads presets through a Vst3PluginInstance and checks both ends: the bytes on disk and
// the calls that reach the logging module. Each test gets its own temporary directory, made in
// SetUp() and removed in TearDown(), so files cannot collide. The helpers write and read raw
// bytes, and failure() turns an expected IOException into text that can be compared. The log is
// read from an index taken after create(), since opening an instance already exchanges state with
// the module.
class Vst3PresetTest : public plugin_host_test::Vst3HostTest {
protected:
    void SetUp() override {
        Vst3HostTest::SetUp();
        // mkdtemp() writes the generated name over the X characters, so this has to be a writable
        // array and dir may be set only afterwards.
        char pattern[] = "/tmp/vst3-presets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The base fixture is taken down first, so whatever it still holds finds the files in
        // place until then.
        Vst3HostTest::TearDown();
        std::string const command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    // Binary mode keeps zero bytes and line ends as they are. A file that cannot be opened reads
    // as an empty string.
    static std::string contents(std::string const& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void put(std::string const& path, std::string const& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    // Only IOException is turned into text; an exception of another type passes through and fails
    // the test. The fixed answer for success lets callers compare both outcomes in the same way.
    static std::string failure(std::function<void()> const& work) {
        try {
            work();
        } catch (IOException const& e) {
            return e.getMessage().getStdString();
        }
        return "no exception";
    }
    // Copies the bytes as they lie in memory, so the result is little-endian only on a
    // little-endian machine.
    static std::string le32(int32_t v) { return std::string(reinterpret_cast<char const*>(&v), 4); }
    static std::string le64(int64_t v) { return std::string(reinterpret_cast<char const*>(&v), 8); }

    std::string dir;
};

TEST_F(Vst3PresetTest, AVstPresetRoundTripRestoresBothStatesByteForByte) {
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    std::string const path = dir + "/a.vstpreset";
    instance->savePreset(String(path.c_str()));
    // The header takes 4 + 4 + 32 + 8 = 48 bytes, and its last field, 69, is the offset of the
    // chunk list. The component state fills 48 to 52 (5 bytes) and the controller state 53 to 68
    // (16 bytes), so the list starts at 53 + 16 = 69. Each entry is a tag, an offset and a size.
    std::string const expected = std::string("VST3") + le32(1) + SEPARATE_CLASS + le64(69) + "STATE" +
                                 "CONTROLLER STATE" + "List" + le32(2) + "Comp" + le64(48) + le64(5) + "Cont" +
                                 le64(53) + le64(16);
    EXPECT_EQ(contents(path), expected);
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);

    int const from = module.state->lineCount;
    instance->loadPreset(String(path.c_str()));
    // The component's state goes to both halves before the controller gets its own. In the other
    // order, setComponentState could overwrite what the controller had just restored.
    EXPECT_EQ(module.lines(from, false),
              (std::vector<std::string>{"component.setState(STATE)", "controller.setComponentState(STATE)",
                                        "controller.setState(controller, CONTROLLER STATE)"}));
    EXPECT_NE(instance->getPendingChanges() & PluginInstance::PARAMETER_VALUES_CHANGE, 0);

    // Another plug-in's class id.
    Vst3PluginInstance* other = create(COMBINED_CLASS, 2);
    ASSERT_NE(other, nullptr);
    // The file carries the class id of the separate plug-in, so the combined one has to refuse it.
    EXPECT_EQ(failure([&] { other->loadPreset(String(path.c_str())); }), "Error loading VST3 preset: " + path);
}

TEST_F(Vst3PresetTest, AFailedSaveKeepsTheOldPreset) {
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    // The directory d does not exist, so opening fails with errno 2, which is ENOENT.
    std::string const missing = dir + "/d/x.vstpreset";
    EXPECT_EQ(failure([&] { instance->savePreset(String(missing.c_str())); }),
              "Could not open " + missing + " for writing: errno = 2");

    std::string const path = dir + "/old.vstpreset";
    put(path, "OLD");
    // Set only after create(), because opening also asks the component for its state. Saving then
    // fails midway: the old file must keep its bytes and no .tmp file may remain.
    module.state->failComponentGetState = 1;
    EXPECT_EQ(failure([&] { instance->savePreset(String(path.c_str())); }), "Error saving VST3 preset: " + path);
    EXPECT_EQ(contents(path), "OLD");
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);
}

TEST_F(Vst3PresetTest, OtherPathsGoToTheExtensionsOrTheControllersState) {
    std::string const plain = dir + "/p.fxp";
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // \xff escape.
    put(plain, "plain\x01\xff"
               "bytes");
    // A line feed inside the path separates the container from the name in it. At the very start
    // or end it separates nothing, and the whole path goes to the file interface.
    struct Case {
        char const* name;
        int container;
        int file;
        int accepts;
        std::string path;
        std::string line;
        std::string error;
    } const cases[] = {
        {"container", 1, 1, 1, "c\nn", "component.loadPresetFromContainerFile(c, n)", ""},
        {"leading line feed", 1, 1, 1, "\nn", "component.loadPresetFile(\nn)", ""},
        {"trailing line feed", 1, 1, 1, "c\n", "component.loadPresetFile(c\n)", ""},
        {"container refused", 1, 0, 0, "c\nn", "component.loadPresetFromContainerFile(c, n)", "refused"},
        {"file refused", 0, 1, 0, "f.preset", "component.loadPresetFile(f.preset)", "refused"},
        {"no container interface", 0, 1, 1, "c\nn", "",
         "Cannot load a preset from within a container file as the IPresetContainerFileLoading interface is not "
         "supported"},
        {"plain file", 0, 0, 1, plain,
         "controller.setState(controller, plain\x01\xff"
         "bytes)",
         ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        module.reset();
        module.state->offersPresetContainerLoading = c.container;
        module.state->offersPresetFileLoading = c.file;
        module.state->presetLoadingAccepts = c.accepts;
        Vst3PluginInstance* instance = create(SEPARATE_CLASS);
        ASSERT_NE(instance, nullptr);
        int const from = module.state->lineCount;
        std::string const error = failure([&] { instance->loadPreset(String(c.path.c_str())); });
        EXPECT_EQ(error, c.error.empty() ? "no exception" : c.error);
        std::vector<std::string> lines = module.lines(from, false);
        if (c.line.empty())
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string>{c.line});
        host->destroyPluginInstance(instance);
    }
    // After the reset neither loading interface is offered, so the plain file again goes to the
    // controller, which now refuses it.
    module.reset();
    module.state->controllerSetStateResult = 1;
    Vst3PluginInstance* instance = create(SEPARATE_CLASS);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(failure([&] { instance->loadPreset(String(plain.c_str())); }),
              "Error setting state from contents of preset file");
}

TEST_F(Vst3PresetTest, TheFileStreamAnswersAsPublished) {
    std::string const path = dir + "/s.bin";
    FILE* file = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    // The stream is reference counted and starts with the reference held here. The successful
    // queryInterface() below adds a second, hence the two release() calls.
    auto* stream = new FileStreamWithCloseMethod(file, String(path.c_str()));
    char bytes[] = "abcdef";
    Steinberg::int32 count = -7;
    // The -7 is a marker: writing zero bytes succeeds without touching the count.
    EXPECT_EQ(stream->write(bytes, 0, &count), Steinberg::kResultOk);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(stream->write(bytes, 6, &count), Steinberg::kResultOk);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(stream->tell(nullptr), Steinberg::kInvalidArgument);
    Steinberg::int64 position = -1;
    // Seeking also satisfies stdio, which needs a repositioning between writing and reading the
    // same file. From position 2, four bytes give cdef and leave the position at 6, the end.
    EXPECT_EQ(stream->seek(2, Steinberg::IBStream::kIBSeekSet, &position), Steinberg::kResultOk);
    EXPECT_EQ(position, 2);
    char read[8] = {};
    EXPECT_EQ(stream->read(read, 4, &count), Steinberg::kResultOk);
    EXPECT_EQ(std::string(read, 4), "cdef");
    EXPECT_EQ(stream->read(read, 1, &count), Steinberg::kResultFalse);
    EXPECT_EQ(stream->tell(&position), Steinberg::kResultOk);
    EXPECT_EQ(position, 6);
    void* object = nullptr;
    EXPECT_EQ(stream->queryInterface(Steinberg::IBStream_iid.data(), &object), Steinberg::kResultOk);
    EXPECT_EQ(object, static_cast<Steinberg::IBStream*>(stream));
    stream->release();
    // object still holds the pointer from the successful query, so this also shows that a refused
    // query sets it to null.
    EXPECT_EQ(stream->queryInterface(Steinberg::Vst::IComponent_iid.data(), &object), Steinberg::kNoInterface);
    EXPECT_EQ(object, nullptr);
    // Closing ends the file but not the object. Later calls must answer kResultFalse instead of
    // using the closed FILE, until the last release().
    stream->close();
    EXPECT_EQ(stream->write(bytes, 1, &count), Steinberg::kResultFalse);
    EXPECT_EQ(stream->read(read, 1, &count), Steinberg::kResultFalse);
    EXPECT_EQ(stream->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr), Steinberg::kResultFalse);
    EXPECT_EQ(stream->tell(&position), Steinberg::kResultFalse);
    stream->release();
    EXPECT_EQ(contents(path), "abcdef");
}

TEST_F(Vst3PresetTest, PathComponentsLoseTheCharactersFileNamesCannotHold) {
    // Each forbidden character becomes one underscore, so the length stays the same; the space is
    // kept.
    EXPECT_EQ(Vst3PluginInstance::getValidPathComponent(String("a\\b*c?d/e:f<g>h|i j")).getStdString(),
              "a_b_c_d_e_f_g_h_i j");
}

} // namespace
