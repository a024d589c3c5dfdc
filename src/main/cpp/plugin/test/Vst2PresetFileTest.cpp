// VST 2 preset files through the adapter: the .fxp and .fxb bytes as written, reading big- and
// little-endian files, the checks on reading, the host's preset extensions and the ".h2p" chunk.
#include "src/main/cpp/plugin/test/Vst2TestSupport.h"

#include "base/core/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using base::core::String;
using plugin_host_test::Recorder;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds preset files byte by byte and compares them with what the adapter writes, or feeds them
// to it and watches the recorder's parameters, chunk and dispatcher log. The small helpers append
// words in either byte order, so the expected bytes do not rely on the code under test. The
// fixture gives a test its own temporary directory and turns an IOException into its message. The
// tests go from files written correctly through files made by hand and broken ones to formats that
// are not VST 2 files at all.
void be(Bytes& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Appends the lowest byte first: 0x51525331 becomes 31 53 52 51.
void le(Bytes& bytes, uint32_t value) {
    for (int shift = 0; shift <= 24; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Appends the characters without the terminating zero. Magic words are four plain characters in
// the file and keep their order in little-endian files too.
void text(Bytes& bytes, char const* chars) {
    bytes.insert(bytes.end(), chars, chars + std::strlen(chars));
}

void zeros(Bytes& bytes, size_t count) {
    bytes.insert(bytes.end(), count, 0);
}

class Vst2PresetFileTest : public plugin_host_test::Vst2HostTest {
protected:
    void SetUp() override {
        Vst2HostTest::SetUp();
        // Must be a writable array, because mkdtemp replaces the X characters in place with the
        // name it chose.
        char pattern[] = "/tmp/quenda-vst2-presets-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // Removes the directory together with whatever the test left in it.
        std::filesystem::remove_all(dir);
        Vst2HostTest::TearDown();
    }

    std::string file(char const* name) const { return dir + "/" + name; }
    // Replaces an existing file. The stream closes as the function returns, so the bytes are in
    // the file before the adapter opens it.
    void write(std::string const& path, Bytes const& bytes) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened reads as empty, so a comparison with expected bytes fails and
    // does not throw.
    static Bytes read(std::string const& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Runs the work and returns the message of its IOException, or a fixed text if none was
    // thrown. Other exceptions pass through and fail the test.
    static std::string failure(std::function<void()> const& work) {
        try {
            work();
        } catch (base::core::IOException const& e) {
            return e.getMessage().getStdString();
        }
        return "no IOException";
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted to make them comparable with a
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir;
};

// Saves four parameter values, compares the file byte by byte, then overwrites the values and
// loads them back.
TEST_F(Vst2PresetFileTest, AParameterProgramIsWrittenBigEndianAndReadBack) {
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    float const values[] = {0.25f, 0.5f, 1.0f, 0.0f};
    std::copy(std::begin(values), std::end(values), recorder.state->params);
    instance->savePreset(String(file("p.fxp").c_str()));

    Bytes expected;
    text(expected, "CcnK");
    // The size word is 52 plus four bytes for each of the four values: 68.
    be(expected, 52 + 4 * 4);
    text(expected, "FxCk");
    be(expected, 1);
    be(expected, 0x51525331);
    be(expected, 7);
    be(expected, 4);
    // The program name field, empty here.
    zeros(expected, 28);
    // The bit patterns of 0.25, 0.5, 1.0 and 0.0 as 32-bit floats.
    for (uint32_t bits : {0x3E800000u, 0x3F000000u, 0x3F800000u, 0u})
        be(expected, bits);
    EXPECT_EQ(read(file("p.fxp")), expected);

    // Wipes the saved values, so that the comparison below can succeed only if loading restores
    // them.
    std::fill(recorder.state->params, recorder.state->params + 4, 0.9f);
    int const from = recorder.state->callCount;
    instance->loadPreset(String(file("p.fxp").c_str()));
    EXPECT_EQ(std::vector<float>(recorder.state->params, recorder.state->params + 4),
              std::vector<float>(std::begin(values), std::end(values)));
    // Parameters are not set through the dispatcher, so its log shows just the bracket around
    // them.
    EXPECT_EQ(recorder.opcodes(from), (std::vector<int32_t>{effBeginSetProgram, effEndSetProgram}));
}

// Covers a plug-in that supplies its state as one block of bytes, both for a single program and
// for the whole bank.
TEST_F(Vst2PresetFileTest, AChunkProgramAndAChunkBankCarryThePlugInsBytes) {
    Recorder recorder("chunks");
    Vst2PluginInstance* instance = create(recorder.path);
    instance->savePreset(String(file("c.fxp").c_str()));
    Bytes expected;
    text(expected, "CcnK");
    // 52 plus the five bytes of the chunk is 57, the number of bytes that follow the size word in
    // this 65-byte file.
    be(expected, 52 + 5);
    text(expected, "FPCh");
    be(expected, 1);
    be(expected, 0x51525332);
    be(expected, 7);
    be(expected, 4);
    zeros(expected, 28);
    be(expected, 5);
    text(expected, "chunk");
    EXPECT_EQ(read(file("c.fxp")), expected);

    instance->loadPreset(String(file("c.fxp").c_str()));
    // Index 1 marks the chunk of a single program; the bank below arrives with index 0.
    EXPECT_EQ(recorder.state->lastSetChunkIndex, 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(recorder.state->lastSetChunk), 5), "chunk");

    recorder.state->program = 2;
    instance->savePreset(String(file("c.fxb").c_str()));
    Bytes bank = read(file("c.fxb"));
    // A header of 156 bytes, the four-byte chunk size and the chunk itself.
    ASSERT_EQ(bank.size(), 156u + 4 + 5);
    // The last two words are the program count, 3, and the current program, 2, which was set
    // before saving.
    EXPECT_EQ(Bytes(bank.begin(), bank.begin() + 32),
              (Bytes{'C',  'c',  'n',  'K',  0, 0, 0, 152 + 5, 'F', 'B', 'C', 'h', 0, 0, 0, 2,
                     0x51, 0x52, 0x53, 0x32, 0, 0, 0, 7,       0,   0,   0,   3,   0, 0, 0, 2}));
    EXPECT_EQ(Bytes(bank.begin() + 32, bank.begin() + 156), Bytes(124, 0));
    // Forgets the size from the program load above, so that the 5 checked below must come from the
    // bank.
    recorder.state->lastSetChunkSize = 0;
    int const from = recorder.state->callCount;
    instance->loadPreset(String(file("c.fxb").c_str()));
    EXPECT_EQ(recorder.state->lastSetChunkIndex, 0);
    EXPECT_EQ(recorder.state->lastSetChunkSize, 5);
    // The stored program is selected after the chunk is set, and both happen inside the program
    // bracket.
    EXPECT_EQ(recorder.opcodes(from), (std::vector<int32_t>{effBeginSetProgram, effBeginLoadBank, effSetChunk,
                                                            effSetProgram, effEndSetProgram}));
}

// Saves a bank without chunks, which is a header and one full program record per program, then
// checks that loading brings back the names and the current program.
TEST_F(Vst2PresetFileTest, ABankOfParameterProgramsHasVersionTwoRecordsWithTheirNames) {
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    recorder.state->program = 1;
    // 29 characters, one more than the name field of a record holds.
    std::strcpy(recorder.state->programNames[0], "A name longer than 28 bytes!!");
    instance->savePreset(String(file("b.fxb").c_str()));
    Bytes bank = read(file("b.fxb"));
    // 56 bytes up to the first value plus 16 bytes of values: 72 per record, 372 for the file.
    size_t const record = 52 + 4 * 4 + 4;
    ASSERT_EQ(bank.size(), 156 + 3 * record);
    Bytes header;
    text(header, "CcnK");
    be(header, 152 + 3 * (52 + 4 * 4));
    text(header, "FxBk");
    be(header, 2);
    be(header, 0x51525331);
    be(header, 7);
    be(header, 3);
    be(header, 1);
    zeros(header, 124);
    EXPECT_EQ(Bytes(bank.begin(), bank.begin() + 156), header);
    Bytes first(bank.begin() + 156, bank.begin() + 156 + 56);
    Bytes expectedFirst;
    text(expectedFirst, "CcnK");
    be(expectedFirst, 52 + 16);
    text(expectedFirst, "FxCk");
    be(expectedFirst, 2);
    be(expectedFirst, 0x51525331);
    be(expectedFirst, 7);
    be(expectedFirst, 4);
    // The first 28 characters fill the field completely, with no zero at the end. A reader must
    // not count on a terminator.
    text(expectedFirst, "A name longer than 28 bytes!");
    EXPECT_EQ(first, expectedFirst);
    // The second record starts at 156 + 72, and its name 28 bytes further on.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bank[156 + record + 28]), 9), "Program B");
    // The plug-in is back on its program, inside one bracket.
    EXPECT_EQ(recorder.state->program, 1);

    // Changes a name and the current program, so that both must be restored from the file.
    std::strcpy(recorder.state->programNames[1], "changed");
    recorder.state->program = 0;
    instance->loadPreset(String(file("b.fxb").c_str()));
    EXPECT_EQ(std::string(recorder.state->programNames[1]), "Program B");
    EXPECT_EQ(recorder.state->program, 1);
}

// Loads programs made by hand in both byte orders, and with more or fewer values than the plug-in
// has parameters.
TEST_F(Vst2PresetFileTest, ReadingFollowsTheFilesByteOrderAndCountsTheValuesItHas) {
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    auto program = [](bool little, int32_t count) {
        Bytes bytes;
        auto word = [&](uint32_t value) { little ? le(bytes, value) : be(bytes, value); };
        text(bytes, "CcnK");
        // Stays big-endian even in the little-endian rows, while the words after the second magic
        // follow the file's order. Those files must load all the same.
        be(bytes, 52 + 4 * static_cast<uint32_t>(count));
        text(bytes, "FxCk");
        word(1);
        word(0x51525331);
        word(7);
        word(static_cast<uint32_t>(count));
        zeros(bytes, 28);
        // Each step of 0x10000 adds 1/256 to the float, so the values are 0.5, 0.50390625 and so
        // on, and they differ enough to reveal a wrong order.
        for (int32_t i = 0; i < count; ++i)
            word(0x3F000000u + static_cast<uint32_t>(i) * 0x10000u);
        return bytes;
    };
    // Surplus values are ignored; parameters without a value in the file keep the 0.125 they had.
    struct Case {
        char const* what;
        bool little;
        int32_t count;
        std::vector<float> params;
    } const cases[] = {
        {"big-endian, 4 values", false, 4, {0.5f, 0.50390625f, 0.5078125f, 0.51171875f}},
        {"little-endian, 4 values", true, 4, {0.5f, 0.50390625f, 0.5078125f, 0.51171875f}},
        {"6 values for 4 parameters", false, 6, {0.5f, 0.50390625f, 0.5078125f, 0.51171875f}},
        {"2 values", true, 2, {0.5f, 0.50390625f, 0.125f, 0.125f}},
    };
    for (Case const& c : cases) {
        // Six entries are filled, two more than the plug-in has parameters, so that the fifth can
        // show whether a surplus value was written.
        std::fill(recorder.state->params, recorder.state->params + 6, 0.125f);
        write(file("x.fxp"), program(c.little, c.count));
        instance->loadPreset(String(file("x.fxp").c_str()));
        EXPECT_EQ(std::vector<float>(recorder.state->params, recorder.state->params + 4), c.params) << c.what;
        EXPECT_EQ(recorder.state->params[4], 0.125f) << c.what;
    }
}

// Two cases in which loading a bank does not select the program stored in its header.
TEST_F(Vst2PresetFileTest, BanksOfVersionOneAndEmptyChunkBanksLeaveTheProgramAlone) {
    Recorder chunks("chunks");
    Vst2PluginInstance* chunkInstance = create(chunks.path, 1);
    Bytes bank;
    text(bank, "CcnK");
    be(bank, 152);
    text(bank, "FBCh");
    be(bank, 2);
    be(bank, 0x51525332);
    be(bank, 7);
    be(bank, 3);
    be(bank, 2);
    zeros(bank, 124);
    // A chunk size of zero. Neither the chunk nor the stored program 2 may then reach the plug-in,
    // though the two brackets still do.
    be(bank, 0);
    write(file("empty.fxb"), bank);
    int from = chunks.state->callCount;
    chunkInstance->loadPreset(String(file("empty.fxb").c_str()));
    EXPECT_EQ(chunks.opcodes(from), (std::vector<int32_t>{effBeginSetProgram, effBeginLoadBank, effEndSetProgram}));

    Recorder parameters("parameters");
    Vst2PluginInstance* instance = create(parameters.path, 2);
    parameters.state->program = 2;
    instance->savePreset(String(file("v1.fxb").c_str()));
    Bytes v1 = read(file("v1.fxb"));
    // The version is the fourth big-endian word, bytes 12 to 15, so its low byte is at 15. This
    // turns a version 2 file into version 1 and leaves the rest alone.
    v1[15] = 1;
    write(file("v1.fxb"), v1);
    from = parameters.state->callCount;
    instance->loadPreset(String(file("v1.fxb").c_str()));
    // Programs 0, 1 and 2 are loaded in turn; version 1 does not go back to the stored one.
    std::vector<int32_t> programs;
    // Collects the selected programs in order. The stored program is 2, which is also the last one
    // loaded, so just an extra fourth entry would reveal a return to it.
    for (int i = from; i < parameters.state->callCount; ++i) {
        if (parameters.state->calls[i].opcode == effSetProgram)
            programs.push_back(static_cast<int32_t>(parameters.state->calls[i].value));
    }
    EXPECT_EQ(programs, (std::vector<int32_t>{0, 1, 2}));
}

// Loads broken files and checks the message, that no chunk reached the plug-in and that the
// instance is left ready for use.
TEST_F(Vst2PresetFileTest, BadFilesFailWithTheirTextsAndTheProgramBracketIsClosed) {
    Recorder recorder("chunks");
    Vst2PluginInstance* instance = create(recorder.path);
    // Takes the claimed chunk size and the number of bytes really present separately, so that the
    // two can disagree.
    auto chunkProgram = [](uint32_t id, int32_t size, size_t present) {
        Bytes bytes;
        text(bytes, "CcnK");
        be(bytes, 52);
        text(bytes, "FPCh");
        be(bytes, 1);
        be(bytes, id);
        be(bytes, 7);
        be(bytes, 4);
        zeros(bytes, 28);
        be(bytes, static_cast<uint32_t>(size));
        zeros(bytes, present);
        return bytes;
    };
    // The last field tells whether the error is found after effBeginSetProgram was sent. If so,
    // effEndSetProgram must follow in spite of the exception; the last two files are refused
    // before that. The number in the format message is the bytes "XcnK" read as a big-endian word,
    // 0x58636E4B.
    struct Case {
        char const* what;
        Bytes bytes;
        std::string message;
        bool bracketed;
    } const cases[] = {
        {"wrong id", chunkProgram(0x12345678, 4, 4), "Incorrect device id in program", true},
        {"negative chunk", chunkProgram(0x51525332, -1, 4), "Data size is negative", true},
        {"chunk beyond the file", chunkProgram(0x51525332, 1000000, 4),
         "Data size 1000000 is beyond the end of the file", true},
        {"no magic", Bytes{'X', 'c', 'n', 'K', 0, 0, 0, 0}, "Invalid format id: 1482911307", false},
        {"parameter program for a chunk plug-in", Bytes{'C', 'c', 'n', 'K', 0, 0, 0, 0, 'F', 'x', 'C', 'k', 0, 0, 0, 1},
         "Error loading vst2 bank/preset: " + file("bad.fxp"), false},
    };
    for (Case const& c : cases) {
        write(file("bad.fxp"), c.bytes);
        int const from = recorder.state->callCount;
        // A value no chunk can have: any chunk handed to the plug-in would replace it.
        recorder.state->lastSetChunkSize = -7;
        EXPECT_EQ(failure([&] { instance->loadPreset(String(file("bad.fxp").c_str())); }), c.message) << c.what;
        EXPECT_EQ(recorder.state->lastSetChunkSize, -7) << c.what;
        std::vector<int32_t> const bracket{effBeginSetProgram, effEndSetProgram};
        EXPECT_EQ(recorder.opcodes(from), c.bracketed ? bracket : std::vector<int32_t>{}) << c.what;
        EXPECT_FALSE(instance->isIgnoringUpdatesFromPlugin()) << c.what;
    }
    EXPECT_EQ(failure([&] { instance->loadPreset(String(file("missing.fxp").c_str())); }).empty(), false);
    // No such file was written, and still the complaint is about the type, so the extension is
    // judged before the file is opened.
    EXPECT_EQ(failure([&] { instance->loadPreset(String(file("p.aupreset").c_str())); }),
              "Preset file type not understood");
}

// A chunk of size 0 is an error, and it must leave the directory as it was.
TEST_F(Vst2PresetFileTest, SavingAnEmptyChunkCreatesNoFileAndKeepsTheOldOne) {
    Recorder recorder("chunks");
    Vst2PluginInstance* instance = create(recorder.path);
    write(file("old.fxp"), Bytes{1, 2, 3});
    recorder.state->chunkSize = 0;
    EXPECT_EQ(failure([&] { instance->savePreset(String(file("new.fxp").c_str())); }),
              "The plug-in returned a data size of 0");
    EXPECT_EQ(failure([&] { instance->savePreset(String(file("old.fxp").c_str())); }),
              "The plug-in returned a data size of 0");
    // The list is exact: neither the new preset nor a temporary file may be left over.
    EXPECT_EQ(entries(), std::vector<std::string>{"old.fxp"});
    EXPECT_EQ(read(file("old.fxp")), (Bytes{1, 2, 3}));
    // A directory in the way: the write fails, the temporary goes.
    std::filesystem::create_directory(file("taken.fxb"));
    EXPECT_NE(failure([&] { instance->savePreset(String(file("taken.fxb").c_str())); }), "no IOException");
    EXPECT_EQ(entries(), (std::vector<std::string>{"old.fxp", "taken.fxb"}));
}

// Presets that are not VST 2 files are handed to a plug-in that supports the host's own extension
// calls.
TEST_F(Vst2PresetFileTest, OtherFormatsGoThroughTheHostExtensions) {
    Recorder recorder("presets");
    Vst2PluginInstance* instance = create(recorder.path);
    // A newline parts the container from the preset name. With both parts filled the container
    // call is used; with either one empty, or with no newline at all, the plain file call.
    struct Case {
        std::string path;
        int32_t index;
    } const cases[] = {{"c\nn", Vst2PluginInstance::PRESET_CONTAINER_FILE_LOADING_INDEX},
                       {"c\n", Vst2PluginInstance::PRESET_FILE_LOADING_INDEX},
                       {"\nn", Vst2PluginInstance::PRESET_FILE_LOADING_INDEX},
                       {dir + "/x.nksf", Vst2PluginInstance::PRESET_FILE_LOADING_INDEX}};
    for (Case const& c : cases) {
        int const from = recorder.state->callCount;
        instance->loadPreset(String(c.path.c_str()));
        // Stays -1 if no vendor-specific call was made, so that a silent failure is not taken for
        // an index.
        int found = -1;
        for (int i = from; i < recorder.state->callCount; ++i) {
            if (recorder.state->calls[i].opcode == effVendorSpecific)
                found = recorder.state->calls[i].index;
        }
        EXPECT_EQ(found, c.index) << c.path;
    }
    // An answer of 0 means the load failed, and the plug-in's own message becomes the text of the
    // exception.
    recorder.state->presetAnswer = 0;
    std::strcpy(recorder.state->presetMessage, "No such preset");
    EXPECT_EQ(failure([&] { instance->loadPreset(String("c\nn")); }), "No such preset");
    // The plug-in would still answer 0 with its message, but support is checked first, so the
    // host's text is the one seen.
    recorder.state->canPresetContainerFileLoading = 0;
    EXPECT_EQ(failure([&] { instance->loadPreset(String("c\nn")); }), "Preset container file loading not supported");
}

// The recorder used here stores its state as parameters, yet it is given the file's content as a
// program chunk.
TEST_F(Vst2PresetFileTest, AnH2pFileReachesThePlugInAsAChunkWithItsScaleLineBlanked) {
    Recorder recorder("parameters");
    Vst2PluginInstance* instance = create(recorder.path);
    // The scale line is overwritten with spaces of the same length, 20 for "GScale=/home/a/b.tun"
    // and 15 for "GScale=/end.tun", so the size and the text after it do not move. It may end at a
    // newline or at the end of the file. On the very first line it has no newline before it and is
    // left as it is.
    struct Case {
        std::string content;
        std::string delivered;
    } const cases[] = {
        {"#name=x\nGScale=/home/a/b.tun\nVCF1=2\n", "#name=x\n" + std::string(20, ' ') + "\nVCF1=2\n"},
        {"#name=x\nGScale=/end.tun", "#name=x\n" + std::string(15, ' ')},
        {"GScale=/home/a/b.tun\nVCF1=2\n", "GScale=/home/a/b.tun\nVCF1=2\n"},
    };
    for (Case const& c : cases) {
        write(file("u.h2p"), Bytes(c.content.begin(), c.content.end()));
        instance->loadPreset(String(file("u.h2p").c_str()));
        EXPECT_EQ(recorder.state->lastSetChunkIndex, 1);
        // Checked with ASSERT because the next line reads this many bytes from the recorded chunk.
        ASSERT_EQ(recorder.state->lastSetChunkSize, static_cast<int32_t>(c.content.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(recorder.state->lastSetChunk), c.content.size()), c.delivered);
    }
}

} // namespace
