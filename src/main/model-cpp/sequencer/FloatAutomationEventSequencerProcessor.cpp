/*
 * Turns a timeline of decimal values into jump and ramp records. A start or an interpolated
 * position at the iterator's event goes to sendRamp, which sends a limited piece of the curve
 * towards the next point; other cases jump to a value. mRampEnd holds the end of the current piece
 * relative to the chunk start, so clearAdditionalOutputsImpl shifts it each chunk. When a piece is
 * over, rampEndedImpl sends the next one.
 */
#include "src/main/model-cpp/sequencer/FloatAutomationEventSequencerProcessor.h"

#include "src/main/cpp/dsp/SharedConstants.h"
#include "src/main/model-cpp/timeline/DecimalValueEventNode.h"

#include <algorithm>
#include <cmath>

namespace mvr::core {

namespace {

// A null event or one of another type counts as 0, because dynamic_cast then gives null.
double valueOf(EventNode const* event) {
    auto const* decimal = dynamic_cast<DecimalValueEventNode const*>(event);
    return decimal != nullptr ? decimal->getValue() : 0.0;
}

double curvatureOf(EventNode const* event) {
    auto const* decimal = dynamic_cast<DecimalValueEventNode const*>(event);
    return decimal != nullptr ? decimal->getCurvature() : 0.0;
}

double curve(double x, double k) {
    return engine::shared_constants::getPowerCurvature(x, k);
}

} // namespace

FloatAutomationEventSequencerProcessor::FloatAutomationEventSequencerProcessor(
    engine::ProcessorSpecification const& specification, engine::ProcessorEnvironment const& /*environment*/)
    : Base(specification, PORT_TYPE) {}

int32_t FloatAutomationEventSequencerProcessor::getRemainingRamp() const {
    if (mRampEnd == NO_RAMP_END)
        return -1;
    // The samples left after this chunk: an end at sample 200 in a chunk of 128 gives 72, an end
    // inside the chunk 0.
    return int32_t(std::max<int64_t>(0, (mRampEnd - mChunkEnd) >> 8));
}

double FloatAutomationEventSequencerProcessor::valueWhileStopped(double a, double b, double k, double x) {
    if (a == b)
        return a;
    // Without curvature this is a straight line. Outside 0 to 1 it is used too, and continues the
    // line past the points.
    if (!(x > 0.0 && x < 1.0) || k == 0.0)
        return a * (1.0 - x) + x * b;
    constexpr int64_t FULL = int64_t(63) << 20;
    // The position along 63 table segments, with 20 fraction bits: x = 0.5 gives 31.5, so column
    // 31 and fraction 0.5.
    auto const g = int64_t(std::floor(double(FULL) * x));
    if (g <= 0)
        return a;
    // Below FULL the column is at most 62, so entry[1] reads column 63 at most.
    if (g >= FULL)
        return b;
    // Curvature picks the row: 0 gives 511, and values beyond about 0.9 either way are held at the
    // outer rows.
    int const row = std::clamp(int(std::floor((0.5 + k * 0.5555555555555556) * 1023.0)), 0, 1023);
    float const* entry =
        &engine::shared_constants::CURVATURE_TABLE[size_t(row) * engine::shared_constants::CURVATURE_POINTS +
                                                   size_t(g >> 20)];
    double const h = double(entry[0]) + (double(entry[1]) - double(entry[0])) * double(g & 0xFFFFF) * 0x1p-20;
    return a * (1.0 - h) + h * b;
}

// Audio thread from here on.

void FloatAutomationEventSequencerProcessor::clearAdditionalOutputsImpl() {
    Base::clearAdditionalOutputsImpl();
    if (mRampEnd != NO_RAMP_END) {
        // Uses the length of the previous chunk, so it has to run before mChunkEnd is replaced. An
        // end of exactly 0 is kept, as that ramp ends on the new chunk's first sample.
        mRampEnd -= mChunkEnd;
        if (mRampEnd < 0)
            mRampEnd = NO_RAMP_END;
    }
    mChunkEnd = int64_t(mContext->getLen()) << 8;
}

void FloatAutomationEventSequencerProcessor::jump(engine::time_fx1616 time, double value, bool automated) {
    write(Record{time, float(value), static_cast<unsigned char>(automated), float(value), Record::JUMP});
}

void FloatAutomationEventSequencerProcessor::send(engine::time_fx1616 time, EventNode const* event, bool automated) {
    // Drops the running ramp, so that no continuation follows the jump.
    mRampEnd = NO_RAMP_END;
    jump(time, valueOf(event), automated);
}

// Sends the piece of the curve from the point at index to the next one, beginning at position,
// with c the fraction already covered. index has to be valid. rampOnly leaves out the jump to the
// starting value when a ramp follows.
void FloatAutomationEventSequencerProcessor::sendRamp(engine::time_fx1616 time, int32_t index,
                                                      engine::BeatTime position, double c, bool rampOnly) {
    EventNode const* e0 = eventAt(index);
    EventNode const* e1 = size_t(index) + 1 < eventCount() ? eventAt(index + 1) : nullptr;
    double const a = valueOf(e0);
    double const k = curvatureOf(e0);
    double const b = e1 != nullptr ? valueOf(e1) : a;
    mRampEnd = NO_RAMP_END;
    // The last point, equal values and points at the same time have nothing to ramp over, so the
    // value is held.
    if (e1 == nullptr || a == b || e1->getTime() == e0->getTime()) {
        jump(time, a, true);
        return;
    }
    double s = a;
    if (c > 0.0 && c < 1.0)
        s = a + (b - a) * curve(c, k);
    else if (c >= 1.0)
        s = b;
    engine::BeatTime const t0 = e0->getTime();
    engine::BeatTime const t1 = e1->getTime();
    // A long segment goes out in pieces of at most MAX_RAMP.
    engine::BeatTime const r = std::min(t1 - position, MAX_RAMP);
    double tempo = mContext->getTempoAt(0);
    // Without a tempo the engine counts 120 bpm.
    if (!(tempo > 0.0))
        tempo = 120.0;
    // A beat is 2^32 units: one beat at 120 bpm and 48000 Hz gives 24000 samples.
    double const samples = 60.0 * mContext->getSampleRate() * (double(r) * 0x1p-32) / tempo;
    // Less than one sample means no ramp. The cap of 4194303 keeps the length within 32 bits after
    // the shift to time units.
    int32_t const length = samples >= 1.0 ? int32_t(std::min(std::floor(samples), double(INT32_MAX >> 9))) : 0;
    double target = s;
    if (length > 0) {
        // The fraction at the end of the piece: one beat of a four-beat segment begun at 0.25
        // reaches 0.5.
        double const reached = double(r) / double(t1 - t0) + c;
        if (reached >= 1.0)
            target = b;
        else if (reached <= 0.0)
            target = a + (b - a) * reached;
        else
            target = a + (b - a) * curve(reached, k);
    }
    // A continuation starts where the last piece ended, so a jump there would be redundant.
    if (!(length > 0 && rampOnly))
        jump(time, s, true);
    if (length > 0) {
        if (float(target) != float(s))
            write(Record{time, float(target), 1, float(target), length});
        // Set even if both values round to the same float, so that the later part of the curve is
        // still sent.
        mRampEnd = int64_t(time) + (int64_t(length) << 8);
    }
}

void FloatAutomationEventSequencerProcessor::doSendStartEventImpl(engine::time_fx1616 time, engine::BeatTime,
                                                                  EventNode const* event, engine::BeatTime offset,
                                                                  unsigned, bool) {
    // A ramp needs the next point, which is found through the iterator; an event the iterator is
    // not on can only be sent as a jump.
    if (mJumpWhileStopped || mIterator.index < 0 || eventAt(mIterator.index) != event) {
        send(time, event, true);
        return;
    }
    sendRamp(time, mIterator.index, event->getTime() + offset, 0.0, false);
}

void FloatAutomationEventSequencerProcessor::sendInterpolatedEventImpl(engine::time_fx1616 time, engine::BeatTime,
                                                                       EventNode const* from, EventNode const* to,
                                                                       double fraction, bool, bool) {
    bool const known = mIterator.index >= 0 && eventAt(mIterator.index) == from;
    if (!mJumpWhileStopped && known && to != nullptr) {
        // Turns the fraction into a timeline position, from which sendRamp derives the remaining
        // length.
        auto const position = from->getTime() + engine::BeatTime(std::llround(double(to->getTime() - from->getTime()) * fraction));
        sendRamp(time, mIterator.index, position, fraction, false);
        return;
    }
    mRampEnd = NO_RAMP_END;
    // With one point missing nothing can be interpolated: from alone is held, and without from no
    // record is written.
    if (from == nullptr || to == nullptr) {
        if (from != nullptr)
            jump(time, valueOf(from), true);
        return;
    }
    jump(time, valueWhileStopped(valueOf(from), valueOf(to), curvatureOf(from), fraction), true);
}

void FloatAutomationEventSequencerProcessor::startedPlayingBeforeFirstEventImpl(engine::time_fx1616 time,
                                                                                engine::BeatTime,
                                                                                EventNode const* first) {
    send(time, first, true);
}

void FloatAutomationEventSequencerProcessor::startedPlayingAfterLastEventImpl(engine::time_fx1616 time,
                                                                              engine::BeatTime,
                                                                              EventNode const* last) {
    send(time, last, true);
}

void FloatAutomationEventSequencerProcessor::sendNoEventsImpl(engine::time_fx1616 time) {
    mRampEnd = NO_RAMP_END;
    write(Record{time, 0.0f, 0, 0.0f, Record::NO_VALUE});
}

bool FloatAutomationEventSequencerProcessor::sendOverrideImpl(engine::time_fx1616 time) {
    if (!mUseOverrideValue)
        return false;
    mRampEnd = NO_RAMP_END;
    jump(time, mOverrideValue, true);
    return true;
}

void FloatAutomationEventSequencerProcessor::rampEndedImpl(engine::time_fx1616 time, engine::BeatTime position) {
    // Cleared before the checks, so an early return leaves no ramp pending.
    mRampEnd = NO_RAMP_END;
    int32_t const index = mIterator.index;
    if (!mIsPlaying || index < 0 || size_t(index) + 1 >= eventCount())
        return;
    engine::BeatTime const t0 = eventAt(index)->getTime();
    engine::BeatTime const t1 = eventAt(index + 1)->getTime();
    // Outside the segment there is nothing to continue.
    if (position < t0 || position >= t1)
        return;
    sendRamp(time, index, position, fractionAt(index, position), true);
}

} // namespace mvr::core
