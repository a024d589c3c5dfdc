// The host's VST 3 attribute lists and messages: values of every kind asked for as every kind, text
// truncation, replacement and removal, and references (the last release frees the object, which
// AddressSanitizer checks).
#include "src/main/cpp/vst3/Vst3AttributeList.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Steinberg;

namespace {

// Checks the conversions of Vst3AttributeList and the lifetimes of Vst3Message and its list. The
// fixture fills one list with four kinds of value and reads it mostly through the interface
// reference `plugin`, which names the same object, so a write through either is seen by both.
// Getters answer a missing id with kResultFalse, while an id of another kind gives kResultOk with
// a converted, zero or empty value. The message test uses no fixture and follows the reference
// counts.
class Vst3AttributeListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.setInt("int", 7);
        list.setFloat("float", 2.5);
        list.setString("text", u"hello");
        // This array ends with SetUp, so later reads of the three bytes rely on the list holding
        // its own copy.
        uint8 const bytes[] = {1, 2, 3};
        list.setBinary("data", bytes, sizeof bytes);
    }

    Vst3AttributeList list;
    Vst::IAttributeList& plugin = list;
};

TEST_F(Vst3AttributeListTest, EveryKindAskedForAsEveryKind) {
    struct Case {
        char const* id;
        int64 asInt;
        double asFloat;
        std::u16string asText;
        uint32 binarySize;
    };
    Case const cases[] = {
        {"int", 7, 7.0, u"", 0},
        {"float", 3, 2.5, u"", 0},
        {"text", 0, 0.0, u"hello", 0},
        {"data", 0, 0.0, u"", 3},
    };
    for (Case const& c : cases) {
        // Each output starts with a value no case expects, so a getter that reports success
        // without writing is caught.
        int64 integer = -99;
        double real = -99;
        Vst::TChar text[16];
        std::fill(std::begin(text), std::end(text), u'x');
        void const* data = &integer;
        uint32 size = 99;
        ASSERT_EQ(kResultOk, plugin.getInt(c.id, integer)) << c.id;
        ASSERT_EQ(kResultOk, plugin.getFloat(c.id, real)) << c.id;
        ASSERT_EQ(kResultOk, plugin.getString(c.id, text, sizeof text)) << c.id;
        ASSERT_EQ(kResultOk, plugin.getBinary(c.id, data, size)) << c.id;
        EXPECT_EQ(c.asInt, integer) << c.id;
        EXPECT_EQ(c.asFloat, real) << c.id;
        EXPECT_EQ(c.asText, std::u16string(text)) << c.id;
        EXPECT_EQ(c.binarySize, size) << c.id;
        // An empty result must come with a null pointer, not the one passed in.
        EXPECT_EQ(c.binarySize == 0, data == nullptr) << c.id;
    }
    void const* data = nullptr;
    uint32 size = 0;
    plugin.getBinary("data", data, size);
    EXPECT_EQ(0, std::memcmp(data, "\x01\x02\x03", 3));
}

TEST_F(Vst3AttributeListTest, FloatsRoundHalvesAwayFromZero) {
    struct Case {
        double value;
        int64 expected;
    };
    // 2.5 to 3 rules out rounding halves to even, -2.5 to -3 rules out adding 0.5 and flooring,
    // and the last value needs more than 32 bits.
    Case const cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-0.5, -1}, {0.49, 0}, {1e12 + 0.5, 1000000000001}};
    for (Case const& c : cases) {
        plugin.setFloat("x", c.value);
        int64 got = 0;
        ASSERT_EQ(kResultOk, plugin.getInt("x", got));
        EXPECT_EQ(c.expected, got) << c.value;
    }
}

TEST_F(Vst3AttributeListTest, TextsAreCutToTheBuffer) {
    plugin.setString("long", u"abcdefghijklmnopqrst"); // 20 units
    struct Case {
        uint32 bytes;
        std::u16string written; // followed by a 0
    };
    // The size counts bytes, two to a unit, with the closing 0 included: 10 bytes are 5 units, so
    // 4 letters and the 0; the odd byte of 11 is dropped; 42 is the exact fit for 20 letters.
    Case const cases[] = {
        {10, u"abcd"}, {11, u"abcd"}, {2, u""}, {42, u"abcdefghijklmnopqrst"}, {100, u"abcdefghijklmnopqrst"}};
    for (Case const& c : cases) {
        Vst::TChar buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        ASSERT_EQ(kResultOk, plugin.getString("long", buffer, c.bytes)) << c.bytes;
        EXPECT_EQ(c.written, std::u16string(buffer, c.written.size())) << c.bytes;
        EXPECT_EQ(0, buffer[c.written.size()]) << c.bytes;
        // Nothing past the closing 0 is touched, even when the stated size is larger.
        EXPECT_EQ(u'#', buffer[c.written.size() + 1]) << c.bytes;
    }
    // Less than one unit leaves no room even for the 0: the call still succeeds but writes
    // nothing.
    for (uint32 tooSmall : {0u, 1u}) {
        Vst::TChar buffer[2] = {u'#', u'#'};
        EXPECT_EQ(kResultOk, plugin.getString("long", buffer, tooSmall));
        EXPECT_EQ(u'#', buffer[0]) << tooSmall;
    }
}

TEST_F(Vst3AttributeListTest, MissingIdsAreFalseAndLeaveTheArgumentsAlone) {
    list.removeAttrID("int");
    int64 integer = 5;
    double real = 5;
    Vst::TChar text[4] = {u'q', 0, 0, 0};
    void const* data = &integer;
    uint32 size = 5;
    // A removed id, one never set and an empty one must behave alike.
    for (char const* id : {"int", "missing", ""}) {
        EXPECT_EQ(kResultFalse, plugin.getInt(id, integer)) << id;
        EXPECT_EQ(kResultFalse, plugin.getFloat(id, real)) << id;
        EXPECT_EQ(kResultFalse, plugin.getString(id, text, sizeof text)) << id;
        EXPECT_EQ(kResultFalse, plugin.getBinary(id, data, size)) << id;
    }
    EXPECT_EQ(5, integer);
    EXPECT_EQ(5.0, real);
    EXPECT_EQ(u'q', text[0]);
    EXPECT_EQ(5u, size);
}

TEST_F(Vst3AttributeListTest, LaterValuesReplaceEarlierOnesOfAnyKind) {
    plugin.setString("int", u"now a text");
    EXPECT_EQ(Vst3AttributeList::String, list.getType("int"));
    // A null text reads back as an empty one; the id stays present, so getString still succeeds.
    plugin.setString("int", nullptr);
    Vst::TChar text[8] = {u'#'};
    ASSERT_EQ(kResultOk, plugin.getString("int", text, sizeof text));
    EXPECT_EQ(0, text[0]);
    plugin.setInt("text", -4);
    EXPECT_EQ(Vst3AttributeList::Integer, list.getType("text"));
    double real = 0;
    plugin.getFloat("text", real);
    EXPECT_EQ(-4.0, real);
    EXPECT_EQ(-1, list.getType("nothing"));
}

TEST(Vst3MessageTest, IdsAndAttributesAndReferences) {
    auto* shared = new Vst3AttributeList;
    auto* message = new Vst3Message(nullptr, shared);
    // The count is 1 after new, 2 after the message's constructor and 3 with this call.
    EXPECT_EQ(3u, shared->addRef()); // the message holds one of its own
    EXPECT_EQ(2u, shared->release());

    Vst::IMessage& plugin = *message;
    EXPECT_STREQ("", plugin.getMessageID());
    plugin.setMessageID("track info");
    EXPECT_STREQ("track info", plugin.getMessageID());
    plugin.setMessageID(nullptr);
    EXPECT_STREQ("", plugin.getMessageID());
    EXPECT_EQ(shared, plugin.getAttributes());

    void* object = nullptr;
    ASSERT_EQ(kResultOk, plugin.queryInterface(Vst::IMessage_iid.data(), &object));
    EXPECT_EQ(&plugin, object);
    // A refused query also clears the pointer, so the earlier answer can't be mistaken for a new
    // one.
    EXPECT_EQ(kNoInterface, plugin.queryInterface(Vst::IAttributeList_iid.data(), &object));
    EXPECT_EQ(nullptr, object);
    // Gives back the reference that the successful query added, leaving the one from new.
    EXPECT_EQ(1u, plugin.release());

    shared->release(); // the message's reference keeps the list
    plugin.getAttributes()->setInt("still", 1);
    // This drops the message's last reference, and with it the last one on the list.
    EXPECT_EQ(0u, plugin.release());

    // A message without a list makes one on the first ask and frees it with itself.
    auto* alone = new Vst3Message(nullptr, nullptr);
    // getAttributes only lends its pointer: the test never releases it.
    Vst::IAttributeList* made = alone->getAttributes();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(made, alone->getAttributes());
    made->setFloat("x", 1.0);
    EXPECT_EQ(0u, alone->release());
}

} // namespace
