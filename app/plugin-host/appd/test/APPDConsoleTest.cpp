// "appd-list" and "appd-scan" on our scripted APPD library, each run as the program runs it (a forked
// child calling the action): the printed declarations and scan word for word, the checks of the order
// of a parse's reports, and the exit status (the number of error records).
#include "app/plugin-host/appd/test/APPDTestSupport.h"
#include "app/plugin-host/metadata/MetadataActions.h"
#include "app/plugin-host/metadata/test/ForkedAction.h"

#include <gtest/gtest.h>

#include <filesystem>

using appd_test::ScriptedLibrary;
using metadata_test::ForkedAction;
using quenda_test::ChildResult;

namespace {

// Serves both as the action's argument and inside the expected texts, so the path must be printed
// just as it was given.
std::string const LIBRARY = QUENDA_TEST_APPD_LIBRARY;

// Runs one action in a forked child and returns its output and exit status; any name other than
// "appd-scan" selects the list action. The child inherits the environment, so the test's
// ScriptedLibrary must already be alive here: it sets the variable that names the script.
ChildResult runAppd(char const* action, std::string const& library = LIBRARY) {
    ForkedAction child(std::string(action) == "appd-scan" ? plugin_host::runAppdScanAction
                                                          : plugin_host::runAppdListAction,
                       {"plugin-host32", action, library});
    return child.wait();
}

// The lines of `text` from the first that starts with `first`.
std::vector<std::string> linesFrom(std::string const& text, std::string const& first) {
    // A line matches only at its very start, since rfind with position 0 looks nowhere else.
    // Without a match the result is empty, which a caller sees as a difference from its expected
    // lines.
    auto lines = quenda_test::splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(first, 0) == 0)
            return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end());
    return {};
}

// The script file exists but holds no lines, so appd_init declares nothing, and the headings of
// the three sections must be left out as well.
TEST(APPDConsoleTest, ListOfEmptyLibraryPrintsTheSuccessLineOnly) {
    ScriptedLibrary script("");
    ChildResult const result = runAppd("appd-list");
    EXPECT_TRUE(result.exitedWith(0)) << result.status << result.err;
    EXPECT_EQ(result.out, "Successfully loaded APPD library " + LIBRARY + "\n");
}

TEST(APPDConsoleTest, ListPrintsEveryDeclaration) {
    // Numbers are creation indices: "default 0 3" acts on the first id set and "link 0 1" joins
    // the first location to the second type. Format 7 has no APPD_PLUGIN_FORMAT constant, so it
    // must print as unknown, and "~" gives the second type an empty name.
    ScriptedLibrary script(appd_test::joinLines(
        {"idset Vendor Name", "default 0 3", "pluginid 0 1 ABCD", "pluginid 0 7 Q", "type t1 One pre parse",
         "type t2 ~ fxb noparse", "location /presets", "user 0 1", "link 0 0", "link 0 1", "location /other"}));
    ChildResult const result = runAppd("appd-list");
    EXPECT_TRUE(result.exitedWith(0)) << result.status << result.err;
    // The whole text is compared, so the order counts too: id sets, file types, then locations,
    // each followed by the ids of its linked types.
    EXPECT_EQ(result.out, "Successfully loaded APPD library " + LIBRARY +
                              "\n"
                              "\n\nPlug-in id sets:\n"
                              "   vendor: \"Vendor\" name: \"Name\" default device type: Note Detector\n"
                              "      VST 3: \"ABCD\"\n"
                              "      unknown: \"Q\"\n"
                              "\n\nFile types:\n"
                              "   id: \"t1\" name: \"One\" extensions: [\"pre\"]"
                              "   id: \"t2\" name: \"\" extensions: [\"fxb\" (no parse function)]"
                              "\n\nPreset locations:\n"
                              "   path: \"/presets\" (user-presets)\n"
                              "      File type: t1\n"
                              "      File type: t2\n"
                              "   path: \"/other\"\n");
}

TEST(APPDConsoleTest, LibraryThatFailsToLoadEndsWithStatus1) {
    // Both types claim the id a, so the second declaration is rejected and the load fails. The
    // differing names and extensions do not help.
    ScriptedLibrary script("type a N e parse\ntype a M f parse\n");
    ChildResult const result = runAppd("appd-scan");
    EXPECT_TRUE(result.exitedWith(1)) << result.status;
    // A failed load must not leave the success line on standard output; its message goes to
    // standard error, where other text may stand around it.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Error loading APPD library " + LIBRARY +
                              ": Preset file type id a already used: The id must be unique\n"),
              std::string::npos)
        << result.err;
}

TEST(APPDConsoleTest, ScanParsesThePresetFilesOfItsTypesOnly) {
    // Neither type's parse names an id set in this test, so "Plug-in: V / N" in the summary can
    // only come from the location, through "locidset 0 0".
    ScriptedLibrary script(appd_test::joinLines({"idset V N", "type t One preset parse", "type u Two txt noparse",
                                                 "location $DIR/presets", "link 0 0", "link 0 1", "locidset 0 0"}));
    std::string const presets = script.file("presets");
    // The one valid preset lies a level below the location, so finding it shows that the scan
    // descends into subdirectories.
    std::filesystem::create_directories(presets + "/sub");
    quenda_test::writeWholeFile(presets + "/sub/p1.preset", "tag A\ndevice 1\ncreator Ann\ndescription Soft\n");
    // Not presets of this location: no extension, another extension, a type that cannot parse.
    quenda_test::writeWholeFile(presets + "/readme", "tag X\n");
    // The extension is compared with its case: PRESET does not match the declared preset.
    quenda_test::writeWholeFile(presets + "/p2.PRESET", "tag X\n");
    // The extension txt is declared and linked, but by a type without a parse function, so the
    // file must not even be listed as found.
    quenda_test::writeWholeFile(presets + "/notes.txt", "tag X\n");
    ChildResult const result = runAppd("appd-scan");
    EXPECT_TRUE(result.exitedWith(0)) << result.status << result.err;
    EXPECT_EQ(result.err, "");
    std::string const scanned = "\n\nScanning preset location \"" + presets +
                                "\"...\n"
                                "\n   Found preset file \"" +
                                presets +
                                "/sub/p1.preset\"\n"
                                "      Plug-in: V / N\n"
                                "      Device Type: Audio Effect\n"
                                "      Creators: \"Ann\"\n"
                                "      Tags: \"A\"\n"
                                "      Description: \"Soft\"\n"
                                "\n1 preset files succussfully parsed\n"
                                "0 preset files had errors\n";
    // Only the end of the output is compared, as the text printed ahead of the scan is not this
    // test's subject. The size check must stop the test first: with a shorter output the unsigned
    // subtraction below would wrap and substr would throw.
    ASSERT_GE(result.out.size(), scanned.size());
    EXPECT_EQ(result.out.substr(result.out.size() - scanned.size()), scanned) << result.out;
}

TEST(APPDConsoleTest, ScanOfAMissingLocationSaysSoAndFindsNothing) {
    // The directory is never created. The scan says so on standard error but adds no error record,
    // which is why the status stays 0.
    ScriptedLibrary script(appd_test::joinLines({"type t One preset parse", "location $DIR/missing", "link 0 0"}));
    ChildResult const result = runAppd("appd-scan");
    EXPECT_TRUE(result.exitedWith(0)) << result.status;
    EXPECT_EQ(result.err, script.file("missing") + " is not a file or directory\n");
    EXPECT_NE(result.out.find("\n0 preset files succussfully parsed\n0 preset files had errors\n"), std::string::npos);
}

TEST(APPDConsoleTest, ScanStatusIsTheNumberOfErrorRecords) {
    // The early tag is an error that every later preset of the file carries too: two error records. The
    // tag itself is still recorded, for the first preset.
    ScriptedLibrary script(appd_test::joinLines(
        {"idset V N", "type t One preset parse", "location $DIR/presets", "link 0 0", "locidset 0 0"}));
    std::filesystem::create_directories(script.file("presets"));
    std::string const container = script.file("presets/c.preset");
    // The tag comes before the first begin, which is an error in a container. "begin two" closes
    // the first preset, and the end of the parse closes the second; each is counted with the
    // file's error, giving 1 + 1 = 2.
    quenda_test::writeWholeFile(container, "container\ntag early\nbegin one 1\ndevice 0\nbegin two 2\ndevice 0\n");
    ChildResult const result = runAppd("appd-scan");
    EXPECT_TRUE(result.exitedWith(2)) << result.status << result.err;
    // The message is printed once, when the error occurs, although two records carry it.
    EXPECT_EQ(result.err,
              container + ": Must call begin_contained_preset before setting any preset metadata for a preset\n");
    // The second preset shows no Tags line, so the tags must be cleared once the first preset's
    // summary is out. The path and message then appear twice in the closing list, once for each
    // record.
    EXPECT_EQ(
        linesFrom(result.out, "    Begin Preset"),
        (std::vector<std::string>{"    Begin Preset: path=\"one\" loadId=\"1\"", "      Plug-in: V / N",
                                  "      Device Type: Instrument", "      Tags: \"early\"",
                                  "    Begin Preset: path=\"two\" loadId=\"2\"", "      Plug-in: V / N",
                                  "      Device Type: Instrument", "", "2 preset files had errors:", "", container,
                                  "   Must call begin_contained_preset before setting any preset metadata for "
                                  "a preset",
                                  "", container,
                                  "   Must call begin_contained_preset before setting any preset metadata for "
                                  "a preset",
                                  "", "0 preset files succussfully parsed", "2 preset files had errors"}));
}

// One preset file and what its scan must report.
struct OrderCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits or underscores.
    char const* name;
    char const* preset;
    char const* errors; // standard error, each line prefixed by the file's path
    // Counts error records, not messages: a preset with three messages still gives 1.
    int status;
};

class APPDScanOrderTest : public ::testing::TestWithParam<OrderCase> {};

// With an id set on the location, the cases that expect "No plug-in id set defined" could not
// occur. The default device type lets a preset that names the id set do without a device line.
TEST_P(APPDScanOrderTest, ReportsTheOrderErrors) {
    // The location has no id set; the id set has a default device type (Note Effect).
    ScriptedLibrary script(appd_test::joinLines(
        {"idset V N", "default 0 2", "type t One preset parse", "location $DIR/presets", "link 0 0"}));
    std::filesystem::create_directories(script.file("presets"));
    std::string const preset = script.file("presets/a.preset");
    quenda_test::writeWholeFile(preset, GetParam().preset);
    ChildResult const result = runAppd("appd-scan");
    EXPECT_TRUE(result.exitedWith(GetParam().status)) << result.status << result.out;
    // Each message must come out as a line of its own after the file's path, in the order in which
    // the errors arise.
    std::string expected;
    for (auto const& line : quenda_test::splitLines(GetParam().errors))
        expected += preset + ": " + line + "\n";
    EXPECT_EQ(result.err, expected);
}

// Some errors come at once and others only when the preset ends. In BankPresetWithoutIdSet, begin
// reports that the bank has no id set, and the end adds the two messages on the missing id set and
// device type. In IdSetOnPresetInBank the first idset belongs to the bank and is accepted; the
// second follows begin and is refused. The last case shows that a tag with bad UTF-8 counts as an
// error in a scan.
INSTANTIATE_TEST_SUITE_P(
    Presets, APPDScanOrderTest,
    ::testing::Values(
        OrderCase{"DefaultDeviceTypeOfTheIdSet", "idset 0\n", "", 0},
        OrderCase{"NoIdSet", "device 1\n", "No plug-in id set defined", 1},
        OrderCase{"NoIdSetNoDeviceType", "", "No plug-in id set defined\ndevice type was not specified", 1},
        OrderCase{"BeginOutsideContainer", "idset 0\nbegin a 1\n",
                  "begin_contained_preset should only be called if the file has been marked as a container file "
                  "using set_file_flags",
                  1},
        OrderCase{"BankPresetWithoutIdSet", "container\nbank\nbegin a 1\n",
                  "set_plugin_id_set should be called before defining the presets within a bank\nNo plug-in id set "
                  "defined\ndevice type was not specified",
                  1},
        OrderCase{"IdSetOnPresetInBank", "container\nbank\nidset 0\nbegin a 1\nidset 0\n",
                  "Cannot set the plug-in id set on a preset within a bank", 1},
        OrderCase{"ReportedErrorAndBadTag", "idset 0\nerror broken\ntag %FF\n",
                  "broken\nInvalid argument tag: Invalid UTF8 encoding", 1}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(APPDConsoleTest, SecondPresetOfABankPrintsTheFirstOnesSummaryFirst) {
    // The default device type 0 is Instrument, which both presets take over because neither has a
    // device line.
    ScriptedLibrary script(appd_test::joinLines(
        {"idset V N", "default 0 0", "type t One preset parse", "location $DIR/presets", "link 0 0"}));
    std::filesystem::create_directories(script.file("presets"));
    quenda_test::writeWholeFile(script.file("presets/b.preset"),
                                "container\nbank\nidset 0\nbegin a 1\ntag x\nbegin b 2\ntag y\n");
    ChildResult const result = runAppd("appd-scan");
    EXPECT_TRUE(result.exitedWith(0)) << result.status << result.err;
    // The bank's id set holds for both presets, while the tags x and y stay with their own. The
    // summary of a appears before the heading of b because begin ends the open preset. Both are
    // counted, so one file gives 2 in the totals.
    EXPECT_EQ(linesFrom(result.out, "      Bank for"),
              (std::vector<std::string>{"      Bank for Plug-in: V / N", "    Begin Preset: path=\"a\" loadId=\"1\"",
                                        "      Plug-in: V / N", "      Device Type: Instrument", "      Tags: \"x\"",
                                        "    Begin Preset: path=\"b\" loadId=\"2\"", "      Plug-in: V / N",
                                        "      Device Type: Instrument", "      Tags: \"y\"", "",
                                        "2 preset files succussfully parsed", "0 preset files had errors"}));
}

} // namespace
