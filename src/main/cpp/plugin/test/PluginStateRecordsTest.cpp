// The records in which an instance describes itself: parameter metadata, the instance state with its key
// names, the buses and latency, the context-menu items; their exact bytes on a little-endian stream and
// what a reader makes of them.
#include "src/main/cpp/plugin/ContextMenuItemInfo.h"
#include "src/main/cpp/plugin/PluginIOState.h"
#include "src/main/cpp/plugin/PluginInstanceState.h"
#include "src/main/cpp/plugin/PluginParameterInfo.h"
#include "src/main/cpp/plugin/test/PluginProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using base::core::SmartPtr;
using base::core::String;
using namespace plugin_protocol_test;

namespace {

TEST(PluginStateRecordsTest, StringsCountUtf16UnitsWithBit31ForAnythingAbove127) {
    struct Case {
        char const* text;
        char const* bytes;
    } const cases[] = {
        {"ab", "02000000 6162"},
        {"\xC3\xA9", "01000080 00E9"},
        // A character outside the basic plane counts two units, as the stream's writer has it.
        {"\xF0\x9F\x98\x80", "02000080 D83DDE00"},
        {"", "00000000"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(written([&](auto* out) { out->writeBinaryString(String(c.text)); }), norm(c.bytes)) << c.text;
        Bytes const bytes = hex(c.bytes);
        EXPECT_EQ(reading(bytes)->readBinaryString().getStdString(), c.text);
    }
}

TEST(PluginStateRecordsTest, AParameterGoesOutIdFirstAndReadsBackWithoutPositionEditingOrInstance) {
    SmartPtr<PluginParameterInfo> info(new PluginParameterInfo(nullptr, 2, 7));
    EXPECT_EQ(-1, info->getListPosition());
    info->setMetadata(String(), String(), String(), String("Hz"), false, true, false, true, 0, 10, 0.5);
    EXPECT_EQ("Param 7", info->getName().getStdString());
    info->setListPosition(4);
    info->setBeingEdited(true);
    std::string const bytes = "07000000 02000000"       // id, then index
                              "07000000 506172616D2037" // "Param 7"
                              "00000000 00000000"       // short name, group
                              "02000000 487A"           // units "Hz"
                              "00 01 00 01"             // read-only, automatable, toggle, stepped
                              "00000000 0A000000"       // integer bounds
                              "000000000000E03F";       // default 0.5
    EXPECT_EQ(written([&](auto* out) { info->write(out); }), norm(bytes));

    Bytes const data = hex(bytes);
    SmartPtr<PluginParameterInfo> read(new PluginParameterInfo(reading(data).get()));
    EXPECT_EQ(7u, read->getId());
    EXPECT_EQ(2, read->getIndex());
    EXPECT_EQ(-1, read->getListPosition());
    EXPECT_FALSE(read->isBeingEdited());
    EXPECT_EQ(nullptr, read->getInstance());
    EXPECT_FALSE(read->isMainThread());
    EXPECT_EQ("Hz", read->getUnits().getStdString());
    EXPECT_TRUE(read->isAutomatable());
    EXPECT_TRUE(read->isStepped());
    EXPECT_EQ(10, read->getIntegerMaximum());
    EXPECT_EQ(0.5, read->getDefaultValue());
    // A read-only parameter is never automatable.
    info->setMetadata(String("Gain"), String(), String(), String(), true, true, false, false, 0, 0, -1);
    EXPECT_FALSE(info->isAutomatable());
    EXPECT_EQ("Gain", info->getName().getStdString());
}

// Header of a state with no parameters and one program "P" and no values outside automation.
constexpr char const* STATE_START = "00000000 00 01000000 01000000 50";

SmartPtr<PluginInstanceState> stateWithOneProgram() {
    SmartPtr<PluginInstanceState> state(new PluginInstanceState);
    state->addProgram(new Program(String("P")));
    state->setSupportsMPE(true);
    return state;
}

TEST(PluginStateRecordsTest, AStateWithoutKeyNamesWritesOneFalseByteForTheTable) {
    SmartPtr<PluginInstanceState> state = stateWithOneProgram();
    std::string const bytes = std::string(STATE_START) + "00" + "01 00";
    EXPECT_EQ(written([&](auto* out) { state->write(out); }), norm(bytes));
    Bytes const data = hex(bytes);
    SmartPtr<PluginInstanceState> read(new PluginInstanceState(reading(data).get()));
    EXPECT_FALSE(read->hasKeyNames());
    ASSERT_EQ(1u, read->getPrograms().size());
    EXPECT_EQ("P", read->getPrograms()[0]->getName().getStdString());
    EXPECT_TRUE(read->supportsMPE());
    EXPECT_FALSE(read->supportsNoteExpressions());
    EXPECT_EQ(nullptr, read->getNotAutomatableParameterValues());
}

TEST(PluginStateRecordsTest, OneNamedKeyWritesAll2048NamesChannelByChannel) {
    SmartPtr<PluginInstanceState> state = stateWithOneProgram();
    state->setKeyName(1, 60, String("C"));
    state->setKeyName(0, 1, String());
    std::string bytes = std::string(STATE_START) + "01";
    for (int i = 0; i < 2048; ++i)
        bytes += i == 128 + 60 ? "01000000 43" : "00000000";
    bytes += "01 00";
    EXPECT_EQ(written([&](auto* out) { state->write(out); }), norm(bytes));
    Bytes const data = hex(bytes);
    SmartPtr<PluginInstanceState> read(new PluginInstanceState(reading(data).get()));
    EXPECT_TRUE(read->hasKeyNames());
    EXPECT_EQ("C", read->getKeyName(1, 60).getStdString());
    EXPECT_TRUE(read->getKeyName(0, 60).isEmpty());
}

TEST(PluginStateRecordsTest, ParameterStatesAndValuesOutsideAutomationTravelInOrder) {
    SmartPtr<PluginInstanceState> state(new PluginInstanceState);
    SmartPtr<PluginParameterInfo> info(new PluginParameterInfo(nullptr, 0, 1));
    info->setMetadata(String("A"), String(), String(), String(), false, true, false, false, 0, 0, 0);
    state->addParameterState(new PluginParameterState(0.25, String("x"), info.get()));
    SmartPtr<NotAutomatableParameterValues> values(new NotAutomatableParameterValues);
    values->add(3, 0.5f);
    state->setNotAutomatableParameterValues(values.get());
    std::string const bytes = "01000000"                     // one parameter state
                              "000000000000D03F 01000000 78" // 0.25, "x"
                              "01000000 00000000 01000000 41 00000000 00000000 00000000"
                              "00 01 00 00 00000000 00000000 0000000000000000"
                              "01 01000000 03000000 0000003F" // one pair: key 3, 0.5f
                              "00000000 00 00 00";
    EXPECT_EQ(written([&](auto* out) { state->write(out); }), norm(bytes));
    Bytes const data = hex(bytes);
    SmartPtr<PluginInstanceState> read(new PluginInstanceState(reading(data).get()));
    ASSERT_EQ(1u, read->getParameterStates().size());
    EXPECT_EQ(0.25, read->getParameterStates()[0]->getValue());
    EXPECT_EQ("A", read->getParameterStates()[0]->getInfo()->getName().getStdString());
    ASSERT_NE(nullptr, read->getNotAutomatableParameterValues());
    EXPECT_EQ((std::vector<std::pair<int32_t, float>>{{3, 0.5f}}),
              read->getNotAutomatableParameterValues()->getValues());
}

TEST(PluginStateRecordsTest, BusesHoldTheirChannelIndicesAndWriteExactCounts) {
    SmartPtr<PluginAudioBus> stereo(PluginAudioBus::createStereo(String("In"), 2));
    EXPECT_EQ((std::vector<int32_t>{2, 3}), stereo->getChannelIndices());
    EXPECT_TRUE(SmartPtr<PluginAudioBus>(new PluginAudioBus(String("Z"), 4, 0))->getChannelIndices().empty());
    EXPECT_EQ((std::vector<int32_t>{5}),
              SmartPtr<PluginAudioBus>(new PluginAudioBus(String("M"), 5))->getChannelIndices());
    EXPECT_EQ((std::vector<int32_t>{4, 5, 6}),
              SmartPtr<PluginAudioBus>(new PluginAudioBus(String("S"), 4, 3))->getChannelIndices());

    SmartPtr<PluginIOState> io(new PluginIOState);
    io->addInputBus(stereo.get());
    io->addOutputBus(new PluginAudioBus(String("Z"), 4, 0));
    io->setHasNoteInput(true);
    io->setLatency(64);
    std::string const bytes = "01000000 02000000 496E 02000000 02000000 03000000" // "In": 2, 3
                              "01000000 01000000 5A 00000000"                     // "Z": no channel
                              "01 00 40000000";
    EXPECT_EQ(written([&](auto* out) { io->write(out); }), norm(bytes));
    Bytes const data = hex(bytes);
    SmartPtr<PluginIOState> read(new PluginIOState(reading(data).get()));
    ASSERT_EQ(1u, read->getInputBuses().size());
    EXPECT_EQ((std::vector<int32_t>{2, 3}), read->getInputBuses()[0]->getChannelIndices());
    EXPECT_EQ("Z", read->getOutputBuses()[0]->getName().getStdString());
    EXPECT_TRUE(read->hasNoteInput());
    EXPECT_EQ(64, read->getLatency());
}

SmartPtr<PluginIOState> ioState(char const* inName, int32_t firstIn, bool noteIn, bool noteOut, int32_t latency,
                                int outputs = 1) {
    SmartPtr<PluginIOState> io(new PluginIOState);
    io->addInputBus(PluginAudioBus::createStereo(String(inName), firstIn));
    for (int i = 0; i < outputs; ++i)
        io->addOutputBus(new PluginAudioBus(String("Out"), 2 * i, 2));
    io->setHasNoteInput(noteIn);
    io->setHasNoteOutput(noteOut);
    io->setLatency(latency);
    return io;
}

TEST(PluginStateRecordsTest, SameBusesIgnoresNamesAndLatencyButNotNotesOrChannels) {
    SmartPtr<PluginIOState> const base = ioState("In", 0, true, false, 0);
    struct Case {
        char const* what;
        SmartPtr<PluginIOState> other;
        bool same;
    } const cases[] = {
        {"renamed bus, other latency", ioState("Side", 0, true, false, 512), true},
        {"note input gone", ioState("In", 0, false, false, 0), false},
        {"note output added", ioState("In", 0, true, true, 0), false},
        {"other channels", ioState("In", 2, true, false, 0), false},
        {"one more output bus", ioState("In", 0, true, false, 0, 2), false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.same, base->hasSameBusesAs(c.other.get())) << c.what;
}

class KindRecorder : public ContextMenuItemInfoVisitor {
public:
    void visitAction(ActionContextMenuItemInfo* item) override {
        seen += "action " + item->getText().getStdString() + ";";
    }
    void visitToggle(ToggleContextMenuItemInfo* item) override {
        seen += std::string("toggle ") + (item->isChecked() ? "on" : "off") + ";";
    }
    void visitSeparator(SeparatorContextMenuItemInfo*) override { seen += "separator;"; }
    void visitTitle(TitleContextMenuItemInfo* item) override {
        seen += "title " + item->getText().getStdString() + ";";
    }
    std::string seen;
};

TEST(PluginStateRecordsTest, MenuItemsAreAKindCodeAndTheKindsFields) {
    SmartPtr<ContextMenuInfo> menu(new ContextMenuInfo);
    menu->addItem(new TitleContextMenuItemInfo(String("T")));
    menu->addItem(new ActionContextMenuItemInfo(String("A"), true, 7));
    menu->addItem(new SeparatorContextMenuItemInfo);
    menu->addItem(new ToggleContextMenuItemInfo(String("B"), false, 8, true));
    std::string const bytes = "04000000"
                              "03000000 01000000 54"
                              "00000000 01000000 41 01 07000000"
                              "02000000" // a separator is its code alone
                              "01000000 01000000 42 00 08000000 01";
    EXPECT_EQ(written([&](auto* out) { menu->write(out); }), norm(bytes));
    Bytes const data = hex(bytes);
    SmartPtr<ContextMenuInfo> read(new ContextMenuInfo(reading(data).get()));
    KindRecorder recorder;
    for (auto const& item : read->getItems())
        item->visit(&recorder);
    EXPECT_EQ(recorder.seen, "title T;action A;separator;toggle on;");
    auto* action = static_cast<ActionContextMenuItemInfo*>(read->getItems()[1].get());
    EXPECT_EQ(7, action->getTag());
    EXPECT_TRUE(action->isEnabled());
}

TEST(PluginStateRecordsTest, DamagedRecordsEndInAnIOException) {
    struct Case {
        char const* what;
        char const* bytes;
        std::function<void(base::core::InputStream*)> read;
        char const* message;
    } const cases[] = {
        {"menu item kind 4", "04000000", [](auto* in) { SmartPtr<ContextMenuItemInfo>(ContextMenuItemInfo::read(in)); },
         "Unknown context menu item info kind"},
        // Counts are no reason to reserve: the end of the data comes first.
        {"a state claiming 2^31-1 parameters", "FFFFFF7F",
         [](auto* in) { SmartPtr<PluginInstanceState>(new PluginInstanceState(in)); }, "End of stream"},
        {"a bus claiming 2^31-1 channels", "00000000 01000000 00000000 FFFFFF7F 00000000",
         [](auto* in) { SmartPtr<PluginIOState>(new PluginIOState(in)); }, "End of stream"},
        {"a menu claiming 2^31-1 items", "FFFFFF7F 02000000",
         [](auto* in) { SmartPtr<ContextMenuInfo>(new ContextMenuInfo(in)); }, "End of stream"},
        {"a bool of 2", "00000000 00000000 02", [](auto* in) { SmartPtr<PluginIOState>(new PluginIOState(in)); },
         "Unexpected value for bool"},
    };
    for (Case const& c : cases) {
        Bytes const data = hex(c.bytes);
        try {
            c.read(reading(data).get());
            ADD_FAILURE() << c.what << " was read";
        } catch (base::core::IOException const& e) {
            EXPECT_EQ(e.getMessage().getStdString(), c.message) << c.what;
        }
    }
}

} // namespace
