#include "src/main/cpp/processor/NoteMergeProcessor.h"
#include "src/main/cpp/test/EngineTestSupport.h"
#include "src/main/cpp/test/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

using namespace engine;
using namespace engine::test;

namespace {

// (type, time in samples, key)
using Note = std::tuple<int, int, int>;
using Notes = std::vector<Note>;

constexpr int ON = NoteEvent::NOTE_ON;
constexpr int OFF = NoteEvent::NOTE_OFF;

void fill(EventOutport& port, Notes const& notes) {
    auto* buffer = static_cast<EventBuffer<NoteEvent>*>(port.getEventBuffer());
    buffer->clear();
    for (auto [type, sample, key] : notes) {
        NoteEvent e;
        e.type = type;
        e.time = sample * 256;
        e.key = key;
        e.transition.value = 0.6f;
        buffer->addEvent(e);
    }
}

struct MergeRig {
    MergeRig() {
        processor->connectInport(0, &a);
        processor->connectInport(1, &b);
        processor->configureProcessFunc();
    }
    Notes run(Notes const& inA, Notes const& inB) {
        fill(a, inA);
        fill(b, inB);
        processor->process(engine.context());
        Notes out;
        auto const* port = static_cast<EventOutport const*>(processor->getOutport(0));
        for (unsigned i = 0; i < port->getNumEvents(); ++i) {
            NoteEvent const* e = port->getEventAt<NoteEvent>(i);
            out.emplace_back(e->type, e->time / 256, e->key);
        }
        return out;
    }
    TestEngine engine{256};
    EventOutport a{12, 64};
    EventOutport b{12, 64};
    std::unique_ptr<NoteMergeProcessor<NoteEvent>> processor =
        makeProcessor<NoteMergeProcessor<NoteEvent>>(portList(12, 12), portList(12));
};

TEST(NoteMerge, InputsMergeInTimeOrderFirstInputWinsTies) {
    MergeRig rig;
    EXPECT_EQ(rig.run({{ON, 0, 60}, {ON, 10, 62}}, {{ON, 5, 61}, {ON, 10, 63}}),
              (Notes{{ON, 0, 60}, {ON, 5, 61}, {ON, 10, 62}, {ON, 10, 63}}));
}

TEST(NoteMerge, NoteOffGoesBeforeANoteOnAtTheSameTime) {
    MergeRig rig;
    rig.run({{ON, 0, 60}}, {});
    EXPECT_EQ(rig.run({{ON, 4, 64}}, {{OFF, 4, 60}}), (Notes{{OFF, 4, 60}, {ON, 4, 64}}));
}

TEST(NoteMerge, RetriggeredKeyIsPrecededByANoteOffMarkedAsSynthetic) {
    MergeRig rig;
    EXPECT_EQ(rig.run({{ON, 1, 60}}, {{ON, 3, 60}}), (Notes{{ON, 1, 60}, {OFF, 3, 60}, {ON, 3, 60}}));
    auto const* port = static_cast<EventOutport const*>(rig.processor->getOutport(0));
    NoteEvent const* off = port->getEventAt<NoteEvent>(1);
    uint16_t last = 0;
    std::memcpy(&last, &off->flagA, sizeof last);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(off->transition.value, 0.6f);
    EXPECT_EQ(off->transition.transitionTimeInSamples, 0);
    EXPECT_TRUE(rig.processor->isPlaying(0, 60));
    rig.run({{OFF, 0, 60}}, {});
    EXPECT_FALSE(rig.processor->isPlaying(0, 60));
}

TEST(NoteMerge, OneInputIsCopiedAndNoInputGivesNothing) {
    TestEngine engine{256};
    EventOutport a{12, 64};
    auto single = makeProcessor<NoteMergeProcessor<NoteEvent>>(portList(12), portList(12));
    single->connectInport(0, &a);
    single->configureProcessFunc();
    fill(a, {{ON, 2, 50}, {ON, 1, 51}});
    single->process(engine.context());
    EXPECT_EQ(single->getOutport(0)->getNumEvents(), 2);

    auto none = makeProcessor<NoteMergeProcessor<NoteEvent>>(portList(12, 12), portList(12));
    none->configureProcessFunc();
    ASSERT_TRUE(none->getProcessFunc().hasFunction());
    none->process(engine.context());
    EXPECT_EQ(none->getOutport(0)->getNumEvents(), 0);
}

} // namespace
