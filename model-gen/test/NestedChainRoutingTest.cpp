// Chain containers: note routing by filter and override channel, the frame-ordered merge of note-effect
// chains, and feeding plug-in output pairs.
#include "src/main/model-cpp/device/NestedChainRouting.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioOutport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

namespace nc = mvr::core::nestedchains;

// In the table a filter of -1 accepts any channel and an override of -1 keeps the note's own. The
// last case shows that 0 is a real override: the channel 3 note leaves on channel 0.
TEST(NestedChainRouting, AChannelThreeNoteReachesOnlyChainsFilteringAnyOrThreeOnTheirOverride) {
    engine::NoteEvent on;
    on.channel = 3;
    on.key = 60;
    struct {
        int32_t filter;
        int32_t override;
        bool delivered;
        int32_t channel;
    } const cases[] = {{-1, -1, true, 3}, {3, -1, true, 3}, {2, -1, false, 0}, {-1, 9, true, 9}, {3, 0, true, 0}};
    for (auto const& c : cases) {
        engine::NoteEvent routed;
        ASSERT_EQ(nc::routeToChain(on, c.filter, c.override, &routed), c.delivered) << c.filter << " " << c.override;
        if (c.delivered) {
            EXPECT_EQ(routed.channel, c.channel);
        }
    }
    // Wrapped MIDI also carries its channel in the low four bits of the status byte, the lowest
    // byte of the packed value. An override of 5 turns 0x93 into 0x95 and must leave the two bytes
    // above it alone.
    engine::NoteEvent wrapped;
    wrapped.type = engine::NoteEvent::WRAPPED_MIDI;
    wrapped.channel = 3;
    wrapped.midi = 0x7F3C93; // note-on, channel 3
    engine::NoteEvent routed;
    ASSERT_TRUE(nc::routeToChain(wrapped, -1, 5, &routed));
    EXPECT_EQ(routed.midi, 0x7F3C95);
}

TEST(NestedChainRouting, NoteEffectOutputsMergeFrameByFrame) {
    engine::EventBuffer<engine::NoteEvent> first(8), second(8), out(8);
    // The frame sits above the low eight bits, and the 10 is a fraction of a frame: frame 7 gives
    // 1802.
    auto at = [](int frame, int key) {
        engine::NoteEvent e;
        e.time = frame * 256 + 10;
        e.key = key;
        return e;
    };
    first.addEvent(at(5, 1));
    first.addEvent(at(7, 3));
    second.addEvent(at(2, 2));
    second.addEvent(at(7, 4));
    second.addEvent(at(300, 5)); // past the block: kept at the end
    engine::EventBufferBase const* outputs[] = {&first, &second};
    // Both chains have an event in frame 7, and the tie goes to the earlier chain, so key 3 comes
    // before key 4.
    nc::mergeByFrame(outputs, 2, 256, out);
    std::vector<int> keys;
    for (unsigned i = 0; i < out.getCount(); ++i)
        keys.push_back(out.getEvent(i)->key);
    EXPECT_EQ(keys, (std::vector<int>{2, 1, 3, 4, 5}));
}

TEST(NestedChainRouting, OutputPairsInsideThePluginsOutputsAreFedAndLimited) {
    constexpr uint32_t FRAMES = 16;
    std::vector<std::vector<float>> data(4, std::vector<float>(FRAMES, 0.0f));
    float const* channels[4] = {data[0].data(), data[1].data(), data[2].data(), data[3].data()};
    engine::AudioOutport port(FRAMES, 2);
    engine::AudioBuffer& input = *port.getBuffer();

    EXPECT_FALSE(nc::feedOutputPair(channels, 4, 4, 5, FRAMES, input));
    EXPECT_FALSE(nc::feedOutputPair(channels, 4, -1, -1, FRAMES, input));

    data[2][3] = 6.0f;
    data[3][4] = -0.5f;
    // The pair is interleaved, so frame 3 left is sample 6 and frame 4 right is sample 9. The 6.0
    // is limited to 4.0, while -0.5 passes unchanged.
    ASSERT_TRUE(nc::feedOutputPair(channels, 4, 2, 3, FRAMES, input));
    EXPECT_FALSE(input.isCompressed());
    EXPECT_EQ(input.data()[3 * 2], 4.0f);
    EXPECT_EQ(input.data()[4 * 2 + 1], -0.5f);

    // The same buffer is fed again: a peak of 1e-8 counts as silence, and the samples of the
    // previous feed must not remain.
    data[2][3] = 1e-8f;
    data[3][4] = 0.0f;
    ASSERT_TRUE(nc::feedOutputPair(channels, 4, 2, 3, FRAMES, input));
    EXPECT_TRUE(input.isSilent());
    EXPECT_TRUE(input.isCompressed());
}

} // namespace
