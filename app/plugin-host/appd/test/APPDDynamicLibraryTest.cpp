// The APPD library loader against our scripted APPD library: the declarations message byte for byte,
// the rejected declarations with their texts, and the preset metadata records of parses.
#include "app/plugin-host/appd/APPDDynamicLibrary.h"
#include "app/plugin-host/appd/test/APPDTestSupport.h"

#include "base/core/Exception.h"
#include "base/core/OutputStream.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using appd_test::Bytes;
using appd_test::ScriptedLibrary;
using base::core::SmartPtr;
using base::core::String;
using plugin_host::APPDDynamicLibrary;

namespace {

// Needs a live ScriptedLibrary, since appd_init reads the script during load. A rejected
// declaration makes load throw, so a library that is returned has accepted its whole script.
SmartPtr<APPDDynamicLibrary> loadTestLibrary() {
    SmartPtr<APPDDynamicLibrary> library(new APPDDynamicLibrary);
    library->load(String(QUENDA_TEST_APPD_LIBRARY));
    return library;
}

// Collects in memory what sendLibraryInfo writes, so that a test can compare every byte.
std::vector<uint8_t> declarationsOf(APPDDynamicLibrary const& library) {
    std::vector<uint8_t> bytes;
    base::core::VectorOutputStream out(&bytes);
    library.sendLibraryInfo(&out);
    return bytes;
}

// The failure of a load, or "" when it loaded.
std::string loadFailure() {
    // Only an IOException counts as a load failure; another exception passes through and fails the
    // test. The loaded library is not kept, as only the message matters.
    try {
        loadTestLibrary();
    } catch (base::core::IOException const& e) {
        return e.getMessage().getStdString();
    }
    return std::string();
}

// Calls a counter function exported by the test library. RTLD_NOLOAD opens the module only if this
// process already has it, so the value comes from the copy that the test loaded and not from a
// fresh one with its counters at zero.
int32_t testLibraryCounter(char const* name) {
    void* handle = dlopen(QUENDA_TEST_APPD_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    auto const counter = reinterpret_cast<int32_t (*)()>(handle ? dlsym(handle, name) : nullptr);
    // No counter can be -1, so a missing module or symbol cannot pass for a real value.
    int32_t const value = counter ? counter() : -1;
    // Even with RTLD_NOLOAD, a successful dlopen adds a reference, which must be given back.
    if (handle)
        dlclose(handle);
    return value;
}

TEST(APPDDeclarationsTest, LocationOfTwoFileTypesIsWrittenOnceThenAsBackReference) {
    ScriptedLibrary script(appd_test::joinLines(
        {"type t1 One pre1 parse", "type t2 Two pre2 noparse", "location /presets", "link 0 0", "link 0 1"}));
    auto const library = loadTestLibrary();
    Bytes expected;
    // The number of file types comes first; locations have no list of their own and are written
    // inside the types that link to them.
    expected.int32(2);
    // A leading 1 marks a file type. Its id and name follow, then one extension with its text and
    // a byte for whether it can parse, then the number of locations.
    expected.int32(1).text("t1").text("One").int32(1).text("pre1").byte(1).int32(1);
    // A leading 2 marks a location: its path, the user flag and a byte that tells whether an id
    // set follows.
    expected.int32(2).text("/presets").byte(0).byte(0);
    expected.int32(1).text("t2").text("Two").int32(1).text("pre2").byte(0).int32(1);
    // -1 announces an object already written, followed by its number. Objects are numbered from 0
    // as they are first written: t1 is 0, /presets is 1 and t2 is 2, so the reference is to 1.
    expected.int32(-1).int32(1);
    EXPECT_EQ(declarationsOf(*library), expected.get());
}

TEST(APPDDeclarationsTest, IdSetIsWrittenInsideItsFirstLocationAndReferredToAfterwards) {
    // The third location reaches no file type: neither it nor the id set only it names is written.
    ScriptedLibrary script(
        appd_test::joinLines({"idset Vendor Name", "pluginid 0 1 ABCD", "default 0 1", "type t1 One p1 parse",
                              "location /a", "location /b", "locidset 0 0", "locidset 1 0", "link 0 0", "link 1 0",
                              "user 1 0x1FF", "idset Other Set", "location /unlinked", "locidset 2 1"}));
    auto const library = loadTestLibrary();
    Bytes expected;
    expected.int32(1);
    expected.int32(1).text("t1").text("One").int32(1).text("p1").byte(1).int32(2);
    // The last byte is 1 here, so the id set follows directly inside the location.
    expected.int32(2).text("/a").byte(0).byte(1);
    // A leading 0 marks an id set: vendor, name, a byte for a default device type and its value 1,
    // then one plug-in id with format 1 and its text. Its number is 2, after t1 and /a, and that
    // is what /b refers to below.
    expected.int32(0).text("Vendor").text("Name").byte(1).int32(1).int32(1).int32(1).text("ABCD");
    // The low byte of the library's flag argument, unchanged.
    expected.int32(2).text("/b").byte(0xFF).byte(1).int32(-1).int32(2);
    EXPECT_EQ(declarationsOf(*library), expected.get());
}

TEST(APPDDeclarationsTest, SameFileTypeLinkedTwiceStaysLinkedOnceEachWay) {
    // The link is kept on both sides, in the type and in the location, so the repeated call must
    // add nothing to either list.
    ScriptedLibrary script(appd_test::joinLines({"type t1 One p1 parse", "location /a", "link 0 0", "link 0 0"}));
    auto const library = loadTestLibrary();
    ASSERT_EQ(library->getFileTypes().size(), 1u);
    EXPECT_EQ(library->getFileTypes()[0]->getPresetLocations().size(), 1u);
    EXPECT_EQ(library->getPresetLocations()[0]->getFileTypes().size(), 1u);
}

TEST(APPDDeclarationsTest, EmptyLibraryDeclaresNoFileTypes) {
    ScriptedLibrary script("");
    // The count of zero file types is still sent, as four zero bytes.
    EXPECT_EQ(declarationsOf(*loadTestLibrary()), Bytes().int32(0).get());
}

// A script with a declaration the host must reject, and the complete text of the resulting
// exception.
struct RejectedDeclaration {
    char const* script;
    char const* message;
};

class APPDRejectedDeclarationTest : public ::testing::TestWithParam<RejectedDeclaration> {};

TEST_P(APPDRejectedDeclarationTest, LoadFailsWithTheHostMessage) {
    ScriptedLibrary script(GetParam().script);
    EXPECT_EQ(loadFailure(), GetParam().message);
}

// "~" is an empty text and "!" a null pointer; both give the same message, as a null text counts
// as empty. The two decoder texts differ by cause: the byte FF can occur nowhere in UTF-8, while
// C3 opens a two-byte sequence that the text then ends without completing.
INSTANTIATE_TEST_SUITE_P(
    Declarations, APPDRejectedDeclarationTest,
    ::testing::Values(
        RejectedDeclaration{"idset ~ Name\n", "Plug-in id set vendor name cannot be empty"},
        RejectedDeclaration{"idset ! Name\n", "Plug-in id set vendor name cannot be empty"},
        RejectedDeclaration{"idset Vendor ~\n", "Plug-in id set name cannot be empty"},
        RejectedDeclaration{"type ~ N e parse\n", "Preset file type id cannot be empty"},
        RejectedDeclaration{"type a N e parse\ntype a M f parse\n",
                            "Preset file type id a already used: The id must be unique"},
        RejectedDeclaration{"type a N ~ parse\n", "Preset file type extension cannot be empty"},
        RejectedDeclaration{"location ~\n", "Preset location path cannot be empty"},
        RejectedDeclaration{"location /x\nlocation /x\n", "Preset location with path /x already defined"},
        RejectedDeclaration{"idset %FF N\n", "Invalid UTF-8 string for argument pluginVendor: Invalid UTF8 encoding"},
        RejectedDeclaration{"idset V %C3\n", "Invalid UTF-8 string for argument pluginName: Unexpected end of string"},
        RejectedDeclaration{"idset V N\npluginid 0 0 %FF\n",
                            "Invalid UTF-8 string for argument id: Invalid UTF8 encoding"},
        RejectedDeclaration{"type %FF N e parse\n", "Invalid UTF-8 string for argument id: Invalid UTF8 encoding"},
        RejectedDeclaration{"type a %FF e parse\n", "Invalid UTF-8 string for argument name: Invalid UTF8 encoding"},
        RejectedDeclaration{"type a N %FF parse\n",
                            "Invalid UTF-8 string for argument extension: Invalid UTF8 encoding"},
        RejectedDeclaration{"location %FF\n", "Invalid UTF-8 string for argument location: Invalid UTF8 encoding"}));

TEST(APPDLoadTest, CallsAfterARejectionDoNothing) {
    // The rejected type and everything after it come back as null handles; nothing more is declared.
    ScriptedLibrary script(
        appd_test::joinLines({"type a N e parse", "type a M f parse", "location /x", "idset V N", "link 0 0"}));
    // Created here and not through loadTestLibrary, because the object must outlive the failed
    // load to be examined.
    SmartPtr<APPDDynamicLibrary> library(new APPDDynamicLibrary);
    EXPECT_THROW(library->load(String(QUENDA_TEST_APPD_LIBRARY)), base::core::IOException);
    // The second type, the location and the id set each come back null, which makes 3. The link
    // returns no handle and is not counted.
    EXPECT_EQ(testLibraryCounter("quenda_test_appd_null_handle_count"), 3);
    // What was declared before the rejection stays in the object.
    EXPECT_EQ(library->getFileTypes().size(), 1u);
    EXPECT_TRUE(library->getPresetLocations().empty());
    EXPECT_TRUE(library->getPluginIdSets().empty());
    EXPECT_TRUE(library->getFileTypes()[0]->getPresetLocations().empty());
}

TEST(APPDLoadTest, LibraryWithoutEntryPointFailsToLoad) {
    SmartPtr<APPDDynamicLibrary> library(new APPDDynamicLibrary);
    try {
        // This is a loadable module without appd_init, so the load gets as far as the symbol
        // lookup.
        library->load(String(QUENDA_TEST_PLUGIN_DIR "vst2_effect.so"));
        // FAIL returns from the test and throws nothing, so the handler below does not catch it.
        FAIL() << "loaded";
    } catch (base::core::IOException const& e) {
        // Only the start of the message is fixed; the detail after the colon is left open.
        EXPECT_EQ(e.getMessage().getStdString().rfind("Could not find symbol with name appd_init: ", 0), 0u)
            << e.getMessage().getStdString();
    }
}

TEST(APPDLoadTest, MissingFileFailsToLoad) {
    SmartPtr<APPDDynamicLibrary> library(new APPDDynamicLibrary);
    EXPECT_THROW(library->load(String("/nonexistent/TestAPPDLibrary.so")), base::core::DynamicLibraryNotFoundException);
}

// The lines of a preset file and the exact records its parse must write; name becomes part of the
// test's name.
struct ParseCase {
    char const* name;
    char const* preset;
    std::vector<uint8_t> records;
};

class APPDPresetRecordsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(APPDPresetRecordsTest, ParseWritesTheRecords) {
    // The id set has a default device type and one plug-in id, so that the record of a bank's id
    // set shows all its fields.
    ScriptedLibrary script(
        appd_test::joinLines({"idset V N", "default 0 2", "pluginid 0 0 X", "type t One preset parse"}));
    auto const library = loadTestLibrary();
    std::string const preset = script.file("a.preset");
    quenda_test::writeWholeFile(preset, GetParam().preset);
    std::vector<uint8_t> bytes;
    base::core::VectorOutputStream out(&bytes);
    library->getFileType(String("t"))->sendPresetMetadata(String(preset.c_str()), &out);
    EXPECT_EQ(bytes, GetParam().records);
}

// Each record opens with a byte for its kind, and byte 3 closes the parse. Bad UTF-8 is treated by
// call: an error text is replaced by the decoder's message, so the error still arrives, while a
// tag or creator is left out and the parse goes on. The device type 0x100000003 keeps its low 32
// bits, which is 3. The bank's id set is written in place, without the leading kind number it has
// among the declarations.
INSTANTIATE_TEST_SUITE_P(
    Records, APPDPresetRecordsTest,
    ::testing::Values(
        ParseCase{"NothingReported", "", Bytes().byte(3)},
        ParseCase{"Tag", "tag Warm\n", Bytes().byte(7).text("Warm").byte(3)},
        ParseCase{"DeviceTypeKeepsLow32Bits", "device 0x100000003\n", Bytes().byte(8).int32(3).byte(3)},
        ParseCase{
            "ErrorWithBadUtf8BecomesTheDecoderText", "error %FF\n",
            Bytes().byte(1).text("Invalid UTF-8 string for argument error_message: Invalid UTF8 encoding").byte(3)},
        ParseCase{"BadUtf8TagIsDropped", "tag %FF\ncreator %E2%82\ntag ok\n", Bytes().byte(7).text("ok").byte(3)},
        ParseCase{"ContainedPreset", "container\nbegin a.fxp 7\ncreator Ann\ndescription Soft\n",
                  Bytes().byte(14).byte(12).text("a.fxp").text("7").byte(9).text("Ann").byte(11).text("Soft").byte(3)},
        ParseCase{"BankIdSetInPlace", "bank\nidset 0\n",
                  Bytes().byte(13).byte(10).text("V").text("N").byte(1).int32(2).int32(1).int32(0).text("X").byte(3)}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(APPDParseTest, RejectedPresetPathFailsTheParseAndLaterCallsDoNothing) {
    ScriptedLibrary script("type t One preset parse\n");
    auto const library = loadTestLibrary();
    std::string const preset = script.file("a.preset");
    // Unlike a bad tag, a bad path for a contained preset makes the whole parse fail. The tag
    // after it shows that the later calls have no effect.
    quenda_test::writeWholeFile(preset, "begin %FF x\ntag after\n");
    std::vector<uint8_t> bytes;
    base::core::VectorOutputStream out(&bytes);
    try {
        library->getFileType(String("t"))->sendPresetMetadata(String(preset.c_str()), &out);
        FAIL() << "parsed";
    } catch (base::core::IOException const& e) {
        EXPECT_EQ(e.getMessage().getStdString(), "Invalid UTF-8 string for argument path: Invalid UTF8 encoding");
    }
    // Nothing may be written at all: neither the tag nor the end record that closes a successful
    // parse.
    EXPECT_TRUE(bytes.empty());
}

TEST(APPDParseTest, FileTypeWithoutParseFunctionGivesTheEndRecordAlone) {
    ScriptedLibrary script("type t One preset noparse\n");
    auto const library = loadTestLibrary();
    std::vector<uint8_t> bytes;
    base::core::VectorOutputStream out(&bytes);
    // The preset file is never created, which does not matter here: without a parse function
    // nothing opens it.
    library->getFileType(String("t"))->sendPresetMetadata(String(script.file("a.preset").c_str()), &out);
    EXPECT_EQ(bytes, Bytes().byte(3).get());
}

} // namespace
