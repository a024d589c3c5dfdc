// The sequencers' block processing at 48 kHz, 120 beats per minute, 1024 frames per chunk: the clip
// sequencer over a chunk with nothing to do, the clip sequencer playing an arrangement of 10,000 clips
// of a sixteenth each, and four note sequencers playing a note every sixteenth into their stereo
// outports; each against a naive reference that looks at every sample for the next event. Not run by CI.
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorEnvironment.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/model-cpp/sequencer/ClipSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/NoteSequencer.h"
#include "src/main/model-cpp/timeline/AudioNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipEventNode.h"
#include "src/main/model-cpp/timeline/ClipEventTimelineNode.h"
#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/PlaybackEventList.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Drives processors and plain loops through the same succession of chunks: a Clock rewrites one
// engine context for a given start beat, the code under test consumes it, and start advances by
// one chunk. Each benchmark with a finite length jumps back to beat 0 near its end, and whatever
// remembers a position (sequencer or index) must be restarted at that moment. Items are counted in
// frames, so items per second read as samples per second.
constexpr unsigned FRAMES = 1024;
constexpr engine::BeatTime QUARTER = engine::BEAT_TIME_ONE_QUARTER;
// 120 beats per minute at 48 kHz: 2 quarters per second.
constexpr engine::BeatTime PER_SAMPLE = QUARTER * 2 / 48000;
// At 24,000 samples per quarter a sixteenth lasts 6,000 samples, so 10,000 clips span 2,500
// quarters, about 58,594 chunks; a clip boundary falls in roughly one chunk of six.
constexpr int CLIPS = 10000;

// A playing chunk at beat time start, with the per-sample tables the transport fills.
class Clock {
public:
    // The per-sample differences are constant, so they are filled once here; only the beats change
    // from chunk to chunk.
    Clock() : beats(FRAMES), diffs(FRAMES, PER_SAMPLE) {
        context.setSampleRate(48000.0);
        context.setLen(FRAMES);
        context.setIsPlaying(true);
    }
    // The result points at the one context member, which the next call overwrites, so a caller
    // must finish with one chunk before asking for another. Filling the table happens inside the
    // timed loops of the sequencers and the references alike, so it adds the same cost to both
    // sides.
    engine::Context const* at(engine::BeatTime start) {
        for (unsigned s = 0; s < FRAMES; ++s)
            beats[s] = start + engine::BeatTime(s) * PER_SAMPLE;
        context.setBeatTime(start, start);
        // One table serves for all three beat arrays. The vectors keep their size after
        // construction, so the addresses passed here stay valid as long as the Clock lives.
        context.setBeatTimeArray(beats.data(), beats.data(), beats.data());
        context.setBeatTimeDiffArray(diffs.data(), engine::BeatTime(FRAMES) * PER_SAMPLE);
        return &context;
    }

    engine::Context context;
    std::vector<engine::BeatTime> beats, diffs;
};

engine::ProcessorSpecification const& specification() {
    // Static, so the specification is built once and outlives every processor constructed from it.
    static engine::ProcessorSpecification const spec(engine::ProcessorCreator(), engine::PortList(), engine::PortList(), 0);
    return spec;
}

void BM_ClipSequencerIdleChunk(benchmark::State& state) {
    engine::ProcessorEnvironment environment;
    mvr::core::ClipSequencerProcessor sequencer(specification(), environment);
    engine::EventOutport commands(22, 16);
    // Nothing is ever added to this outport, so each chunk arrives without a command.
    sequencer.connectInport(0, &commands);
    Clock clock;
    engine::BeatTime start = 0;
    for (auto _ : state) {
        sequencer.processf(clock.at(start));
        start += engine::BeatTime(FRAMES) * PER_SAMPLE;
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
}
BENCHMARK(BM_ClipSequencerIdleChunk);

// The arrangement's clips: back to back, a sixteenth each, on a content without loop.
struct Arrangement {
    Arrangement() : content(nullptr), timeline(nullptr) {
        timeline.createChildContainers(1);
        for (int i = 0; i < CLIPS; ++i) {
            auto* clip = new mvr::core::InstrumentNoteClipEventNode(nullptr);
            clip->setTime(engine::BeatTime(i) * (QUARTER / 4));
            clip->setDuration(QUARTER / 4);
            // Has to follow setTime: the naive loop compares getEffectiveStartTime(), not the time
            // set above.
            clip->updateEffectiveStartTime();
            clip->setClipContentTimeline(&content);
            // Clips are added in ascending start time with i as their position; the naive loop
            // depends on that order because it only ever looks at the next clip. Clip 3, for
            // example, runs from 3 to 4 sixteenths, where clip 4 begins.
            timeline.addChildNode(0, clip, size_t(i));
        }
    }
    engine::BeatTime length() const { return engine::BeatTime(CLIPS) * (QUARTER / 4); }

    // Declared before the timeline and therefore destroyed after it, as the clips were given this
    // object's address.
    mvr::core::ClipContentTimelineNode content;
    mvr::core::ClipEventTimelineNode timeline;
};

void BM_ClipSequencerArrangement10k(benchmark::State& state) {
    Arrangement arrangement;
    engine::ProcessorEnvironment environment;
    mvr::core::ClipSequencerProcessor sequencer(specification(), environment);
    engine::EventOutport commands(22, 16);
    auto* buffer = static_cast<engine::EventBuffer<engine::ClipEvent>*>(commands.getEventBuffer());
    sequencer.connectInport(0, &commands);
    sequencer.setArrangementClipTimeline(&arrangement.timeline);
    Clock clock;
    engine::BeatTime start = 0;
    int64_t sent = 0;
    // Captures start by reference, so the command carries the value at the time of the call; start
    // must be set back to 0 before calling it on a wrap.
    auto restart = [&] {
        engine::ClipEvent command;
        command.type = engine::ClipEvent::START_ARRANGEMENT;
        command.beatTime = start;
        buffer->addEvent(command);
    };
    restart();
    for (auto _ : state) {
        sequencer.processf(clock.at(start));
        // Cleared after each chunk so that a start command is seen by one processf call and not
        // repeated in the next.
        buffer->clear();
        sent += sequencer.getOutport(0) ? static_cast<engine::EventOutport*>(sequencer.getOutport(0))
                                               ->getEventBuffer()
                                               ->getCount()
                                         : 0;
        start += engine::BeatTime(FRAMES) * PER_SAMPLE;
        // Wraps when the coming chunk would reach the arrangement's end, so the last partial chunk
        // is not played.
        if (start + engine::BeatTime(FRAMES) * PER_SAMPLE >= arrangement.length()) {
            engine::ClipEvent stop;
            stop.type = engine::ClipEvent::STOP_ARRANGEMENT;
            buffer->addEvent(stop);
            // The stop needs a processf call of its own before the buffer is cleared and the start
            // command queued. This extra call is timed but its events are not added to sent; it
            // occurs once in about 58,600 iterations.
            sequencer.processf(clock.at(start));
            buffer->clear();
            start = 0;
            restart();
        }
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
    state.counters["events/chunk"] = benchmark::Counter(double(sent) / double(state.iterations()));
}
BENCHMARK(BM_ClipSequencerArrangement10k);

// Per sample: compare the beat time with the next clip's start and end.
void BM_NaiveArrangement10k(benchmark::State& state) {
    Arrangement arrangement;
    Clock clock;
    engine::BeatTime start = 0;
    size_t next = 0;
    int64_t sent = 0;
    std::vector<engine::ClipEvent> out;
    // A chunk is shorter than a clip, so at most one clip starts in it and two events are pushed;
    // the reserve keeps allocation out of the timing.
    out.reserve(64);
    for (auto _ : state) {
        engine::Context const* ctx = clock.at(start);
        out.clear();
        for (unsigned s = 0; s < FRAMES; ++s) {
            engine::BeatTime beat = ctx->getBeatTimeAt(int(s));
            // The index carries over between samples and chunks, so each clip is reported once per
            // pass. Clip 1 becomes due around sample 6,000, which is sample 880 of the sixth
            // chunk.
            while (next < size_t(CLIPS) && arrangement.timeline.getEvent(next)->getEffectiveStartTime() <= beat) {
                engine::ClipEvent event;
                event.time = engine::time_fx1616(s << 8);
                event.beatTime = beat;
                event.node = arrangement.timeline.getEvent(next);
                out.push_back(event);
                // Two events per clip give about 2 * 1024 / 6000 = 0.34 events per chunk.
                out.push_back(event);
                ++next;
            }
        }
        sent += int64_t(out.size());
        benchmark::DoNotOptimize(out.data());
        start += engine::BeatTime(FRAMES) * PER_SAMPLE;
        if (start + engine::BeatTime(FRAMES) * PER_SAMPLE >= arrangement.length()) {
            start = 0;
            // Must go back together with start, or the loop would wait for a late clip while the
            // beats begin again at 0.
            next = 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
    state.counters["events/chunk"] = benchmark::Counter(double(sent) / double(state.iterations()));
}
BENCHMARK(BM_NaiveArrangement10k);

// A note on and off every sixteenth over 64 quarters.
mvr::core::PlaybackEventList* noteList() {
    std::vector<unsigned char> bytes;
    // Even records are note-ons and odd ones their note-offs, a thirty-second apart. Both halves
    // of a pair share i / 2 and so the key: records 26 and 27 give 60 + 13 % 12 = 61.
    for (int i = 0; i < 64 * 8; ++i) {
        // Zeroed first, so the bytes not written below are 0; the fields are copied with memcpy
        // because offset 14 need not be aligned for a float.
        unsigned char record[38] = {};
        engine::BeatTime time = engine::BeatTime(i) * (QUARTER / 8);
        std::memcpy(record, &time, 8);
        record[8] = i % 2 ? 2 : 1;
        record[10] = uint8_t(60 + (i / 2) % 12);
        float velocity = 0.75f;
        std::memcpy(record + 14, &velocity, 4);
        bytes.insert(bytes.end(), record, record + 38);
    }
    return mvr::core::PlaybackEventList::createFromArray(static_cast<mvr::core::MavroDocument const*>(nullptr),
                                                          bytes.data(), bytes.size());
}

void BM_FourNoteSequencers(benchmark::State& state) {
    mvr::core::NoteClipContentTimelineNode content(nullptr);
    mvr::core::PlaybackEventsArguments carried(noteList());
    content.onMessage(mvr::core::NoteClipContentTimelineNode::SET_PLAYBACK_EVENTS, &carried);
    mvr::core::InstrumentNoteClipEventNode clip(nullptr);
    clip.setClipContentTimeline(&content);
    // Declared after the clip and its content, so the sequencers are destroyed before the objects
    // they play.
    std::vector<std::unique_ptr<mvr::core::NoteSequencer>> sequencers;
    for (int i = 0; i < 4; ++i)
        sequencers.push_back(std::make_unique<mvr::core::NoteSequencer>(FRAMES));
    Clock clock;
    engine::BeatTime start = 0;
    // One quarter short of the list. The wrap comes after about 1,477 chunks, just past quarter
    // 63, so the note-on at 63 is still reached but its note-off at 63.125 is not.
    engine::BeatTime const length = 63 * QUARTER;
    auto begin = [&](engine::Context const* ctx) {
        for (auto& sequencer : sequencers)
            sequencer->startClip(ctx, 0, start, &clip, start, 0, false);
    };
    begin(clock.at(0));
    for (auto _ : state) {
        engine::Context const* ctx = clock.at(start);
        for (auto& sequencer : sequencers) {
            sequencer->beforeProcess(ctx);
            sequencer->process(ctx, 0, FRAMES);
            sequencer->afterProcess(ctx);
        }
        start += engine::BeatTime(FRAMES) * PER_SAMPLE;
        if (start >= length) {
            // Stops while ctx still describes the chunk just played; clock.at(0) below rewrites
            // that same context.
            for (auto& sequencer : sequencers)
                sequencer->stopClip(ctx, 0, false);
            start = 0;
            begin(clock.at(0));
        }
    }
    // Four sequencers each process every frame, hence the factor 4.
    state.SetItemsProcessed(state.iterations() * FRAMES * 4);
}
BENCHMARK(BM_FourNoteSequencers);

// Per sample and sequencer: play every record whose time the sample's beat has reached.
void BM_NaiveFourNoteSequencers(benchmark::State& state) {
    std::unique_ptr<mvr::core::PlaybackEventList> list(noteList());
    std::vector<engine::NoteEvent> out;
    out.reserve(256);
    Clock clock;
    engine::BeatTime start = 0;
    engine::BeatTime const length = 63 * QUARTER;
    // One read position per simulated sequencer, all over the same list.
    size_t next[4] = {};
    for (auto _ : state) {
        engine::Context const* ctx = clock.at(start);
        for (size_t& index : next) {
            out.clear();
            for (unsigned s = 0; s < FRAMES; ++s) {
                engine::BeatTime beat = ctx->getBeatTimeAt(int(s));
                // The size check must come first, as it guards the indexing.
                while (index < list->size() && (*list)[index].getTime() <= beat) {
                    engine::NoteEvent event;
                    event.time = engine::time_fx1616(s << 8);
                    // Kind 1, the note-on written by noteList(), becomes type 0; its kind 2
                    // becomes type 1.
                    event.type = (*list)[index].getKind() == 1 ? 0 : 1;
                    event.key = (*list)[index].getKey();
                    event.transition.value = (*list)[index].getFirstValue();
                    out.push_back(event);
                    ++index;
                }
            }
            benchmark::DoNotOptimize(out.data());
        }
        start += engine::BeatTime(FRAMES) * PER_SAMPLE;
        if (start >= length) {
            start = 0;
            for (size_t& index : next)
                index = 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * FRAMES * 4);
}
BENCHMARK(BM_NaiveFourNoteSequencers);

} // namespace
