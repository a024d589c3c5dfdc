// What the timeline and sequencer tests share: a sequencer that writes down what its timelines tell it.
#pragma once

#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/sequencer/EventSequencerProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace timelinetest {

// One 38-byte playback record, field by field (a and b as their bits).
struct PlaybackRecord {
    int64_t time;
    uint8_t kind, channel, key, expression;
    uint16_t flags;
    uint32_t a, b;
    int32_t media, onset;
};

inline void pack(std::vector<unsigned char>& bytes, PlaybackRecord const& r) {
    size_t const at = bytes.size();
    bytes.resize(at + 38, 0);
    unsigned char* p = bytes.data() + at;
    std::memcpy(p + 0, &r.time, 8);
    p[8] = r.kind;
    p[9] = r.channel;
    p[10] = r.key;
    p[11] = r.expression;
    std::memcpy(p + 12, &r.flags, 2);
    std::memcpy(p + 14, &r.a, 4);
    std::memcpy(p + 18, &r.b, 4);
    std::memcpy(p + 22, &r.media, 4);
    std::memcpy(p + 30, &r.onset, 4);
}

inline uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// An event sequencer without ports, for what the framework does on its own.
class PortlessSequencer : public mvr::core::EventSequencerProcessor {
public:
    PortlessSequencer() : EventSequencerProcessor(specification()) {}

    engine::Outport* getOutport(unsigned int) override { return nullptr; }
    engine::Inport* getInport(unsigned int) override { return nullptr; }
    unsigned int numInports() const override { return 0; }
    unsigned int numOutports() const override { return 0; }

private:
    static engine::ProcessorSpecification const& specification() {
        static engine::ProcessorSpecification const spec(engine::ProcessorCreator(), engine::PortList(), engine::PortList(), 0);
        return spec;
    }
};

// Registers with timeline nodes like a sequencer does and keeps every notification as a line.
class RecordingSequencer : public PortlessSequencer {
public:

    void timelineDeleted() override { notes.push_back("deleted"); }
    void eventAdded(size_t index, mvr::core::EventNode*) override { notes.push_back("added " + std::to_string(index)); }
    void eventRemoved(size_t index, mvr::core::EventNode*) override {
        notes.push_back("removed " + std::to_string(index));
    }
    void eventsCleared() override { notes.push_back("cleared"); }
    void eventChanged(mvr::core::EventNode*, bool valueChanged) override {
        notes.push_back(valueChanged ? "changed value" : "changed time");
    }
    void loopRegionChanged(mvr::core::CueMarkerTimelineNode*) override { notes.push_back("loop"); }

    std::vector<std::string> take() {
        std::vector<std::string> taken;
        taken.swap(notes);
        return taken;
    }

    std::vector<std::string> notes;
};

} // namespace timelinetest
