// Remote-control pages: slots 0 to 8 with one control each, the stream form, and the cleaning against an
// instance's parameter list.
#include "src/main/cpp/plugin/RemoteControls.h"
#include "src/main/cpp/plugin/test/PluginProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using base::core::SmartPtr;
using base::core::String;
using namespace plugin_protocol_test;

namespace {

// Hands out a raw pointer; each caller passes it straight to addRemoteControl and does not delete
// it.
RemoteControl* control(uint32_t slot, uint32_t parameterId, char const* name = "") {
    auto* made = new RemoteControl(slot, parameterId);
    made->setName(String(name));
    return made;
}

TEST(RemoteControlsTest, ARepeatedSlotAndSlotNineAreLeftOutWithTheirLines) {
    SmartPtr<RemoteControlsPage> page(new RemoteControlsPage(String("A")));
    // Capturing has to start before the controls are added, because the messages are written
    // during those calls.
    testing::internal::CaptureStderr();
    page->addRemoteControl(control(2, 100, "first"));
    page->addRemoteControl(control(2, 101, "second"));
    // Slots run from 0 to 8, so 9 is the first one refused.
    page->addRemoteControl(control(9, 102));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ignoring multiple remote controls in the same slot\n"
                                                      "Ignoring remote control in slot >= 9\n");
    ASSERT_EQ(1u, page->getControls().size());
    // The first control in a slot wins; the later one is dropped instead of replacing it.
    EXPECT_EQ("first", page->getRemoteControlInSlot(2)->getName().getStdString());
    EXPECT_EQ(nullptr, page->getRemoteControlInSlot(0));
    // The index stays -1 until cleanUp looks the parameter id up.
    EXPECT_EQ(-1, page->getControls()[0]->getParameterIndex());
}

TEST(RemoteControlsTest, NoPagesIsOneZeroCountAndPagesStreamNameTagsAndControls) {
    SmartPtr<RemoteControls> none(new RemoteControls);
    EXPECT_EQ(written([&](auto* out) { none->write(out); }), "00000000");

    SmartPtr<RemoteControls> controls(new RemoteControls);
    SmartPtr<RemoteControlsPage> page(new RemoteControlsPage(String("A")));
    page->addTag(String("t"));
    page->addRemoteControl(control(3, 100, "Cut"));
    // Slot 0 is added after slot 3 on purpose, so that a writer sorting by slot would fail the
    // comparison.
    page->addRemoteControl(control(0, 7));
    controls->addPage(page.get());
    // Controls in the order added, not in slot order.
    std::string const bytes = "01000000 01000000 41 01000000 01000000 74 02000000"
                              "03000000 64000000 FFFFFFFF 03000000 437574"
                              "00000000 07000000 FFFFFFFF 00000000";
    // Numbers are four bytes, low byte first, and each string follows its length. A control is
    // slot, parameter id, parameter index and name: id 100 shows as 64000000 and the unresolved
    // index -1 as FFFFFFFF.
    EXPECT_EQ(written([&](auto* out) { controls->write(out); }), norm(bytes));
    Bytes const data = hex(bytes);
    auto in = reading(data);
    SmartPtr<RemoteControls> read(new RemoteControls(in.get()));
    // Shows that reading takes exactly as many bytes as writing produced.
    EXPECT_TRUE(in->isEndOfStream());
    ASSERT_EQ(1u, read->getPages().size());
    RemoteControlsPage* readPage = read->getPages()[0].get();
    EXPECT_EQ("A", readPage->getName().getStdString());
    EXPECT_EQ(std::vector<String>{String("t")}, readPage->getTags());
    ASSERT_EQ(2u, readPage->getControls().size());
    EXPECT_EQ(3u, readPage->getControls()[0]->getSlot());
    EXPECT_EQ(7u, readPage->getControls()[1]->getParameterId());
}

TEST(RemoteControlsTest, CleaningDropsUnlistedParametersAndPagesLeftEmpty) {
    SmartPtr<RemoteControls> controls(new RemoteControls);
    SmartPtr<RemoteControlsPage> kept(new RemoteControlsPage(String("kept")));
    kept->addTag(String("t"));
    kept->addRemoteControl(control(1, 30, "b"));
    // Id 999 is not in the list and stands between two listed ones, so its removal also shows that
    // the others keep their order.
    kept->addRemoteControl(control(0, 999));
    kept->addRemoteControl(control(2, 10, "a"));
    SmartPtr<RemoteControlsPage> gone(new RemoteControlsPage(String("gone")));
    // The only control of this page is unlisted, so cleaning empties the page and then removes it.
    gone->addRemoteControl(control(0, 555));
    controls->addPage(kept.get());
    controls->addPage(gone.get());
    std::vector<uint32_t> const listed{10, 20, 30};
    // Answers the position of the id in the list, or -1 for an id that is not there, which is what
    // makes cleanUp drop the control.
    controls->cleanUp([&](uint32_t id) {
        for (size_t i = 0; i < listed.size(); ++i) {
            if (listed[i] == id)
                return static_cast<int32_t>(i);
        }
        return -1;
    });
    ASSERT_EQ(1u, controls->getPages().size());
    RemoteControlsPage* page = controls->getPages()[0].get();
    EXPECT_EQ("kept", page->getName().getStdString());
    EXPECT_EQ(1u, page->getTags().size());
    ASSERT_EQ(2u, page->getControls().size());
    // Id 30 stands at position 2 of the list and id 10 at position 0; the controls remain in page
    // order, not list order.
    EXPECT_EQ(2, page->getControls()[0]->getParameterIndex());
    EXPECT_EQ("b", page->getControls()[0]->getName().getStdString());
    EXPECT_EQ(0, page->getControls()[1]->getParameterIndex());
}

TEST(RemoteControlsTest, CountsOfZeroOrLessReadNothingAndLargeOnesRunIntoTheEnd) {
    // Reads as a page count of -1, which gives an empty list and no exception.
    Bytes const negative = hex("FFFFFFFF");
    EXPECT_TRUE(SmartPtr<RemoteControls>(new RemoteControls(reading(negative).get()))->getPages().empty());
    // One page with an empty name and a tag count of 2147483647, with no data after it: reading
    // the first tag hits the end of the stream and throws.
    Bytes const tooMany = hex("01000000 00000000 FFFFFF7F");
    EXPECT_THROW(SmartPtr<RemoteControls>(new RemoteControls(reading(tooMany).get())), base::core::IOException);
}

} // namespace
