/*
 * Turns a stream of mono blocks into time-stamped onsets. process() keeps the last three blocks in
 * a ring of slots and analyses the one before the newest, so the band filters can read samples on
 * both sides; getRemainingFeatures() does the same for the last block with silence after it. The
 * detector's envelopes, averagers and trough carry over from block to block, so blocks must arrive
 * in order. initialise() must succeed first, because it allocates the slots and designs the
 * filters.
 */
#include "analysis/OnsetFinder.h"

#include "base/core/StandardStreams.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

// Must exceed the oldest value the half-rise search reads, 100 + 1000 steps back.
constexpr unsigned RING_CAPACITY = 65536;
// Steps by which the 24-step mean is read late, beside a curve that the long averaging delays; 100
// steps are 400 samples.
constexpr unsigned HISTORY_DELAY = 100;
constexpr unsigned HALF_RISE_SEARCH = 1000;
constexpr unsigned TIME_OFFSET_STEPS = 100 + 16;

unsigned integerRate(float rate) {
    return unsigned(rate);
}

float lane(__m128 v, int i) {
    alignas(16) float values[4];
    _mm_store_ps(values, v);
    return values[i];
}

} // namespace

// mLastOnset starts one frame before zero, so an onset at exactly time zero passes the strict
// comparison in detectorStep() and one dated before the start is dropped.
OnsetFinder::OnsetFinder(float inputSampleRate)
    : Vamp::Plugin(inputSampleRate), mInputSampleRate(inputSampleRate),
      mLastOnset(-Vamp::RealTime::frame2RealTime(1, integerRate(inputSampleRate))), mSlow(_mm_setzero_ps()),
      mFast(_mm_setzero_ps()), mAverage200(4096, 200), mAverage24(4096, 24), mAverage24History(RING_CAPACITY, 1),
      mCurveHistory(RING_CAPACITY, 1) {
    mAverage24History.setDelayTime(HISTORY_DELAY);
}

OnsetFinder::~OnsetFinder() = default;

OnsetFinder::ParameterList OnsetFinder::getParameterDescriptors() const {
    ParameterList list;
    ParameterDescriptor threshold;
    threshold.identifier = "RaiseThreshold";
    threshold.name = "Attack Threshold";
    threshold.description = "";
    threshold.unit = "%";
    threshold.minValue = 0.0f;
    threshold.maxValue = 100.0f;
    threshold.defaultValue = 12.0f;
    threshold.isQuantized = false;
    list.push_back(threshold);

    ParameterDescriptor floor;
    floor.identifier = "NoiseFloor";
    floor.name = "Noise Floor";
    floor.description = "Level in decibels required for an onset to be considered as detected.";
    floor.unit = "dB";
    floor.minValue = -100.0f;
    floor.maxValue = -20.0f;
    floor.defaultValue = -60.0f;
    floor.isQuantized = false;
    list.push_back(floor);
    return list;
}

float OnsetFinder::getParameter(std::string identifier) const {
    if (identifier == "RaiseThreshold")
        return mRaiseThreshold;
    if (identifier == "NoiseFloor")
        return mNoiseFloor;
    return 0.0f;
}

void OnsetFinder::setParameter(std::string identifier, float value) {
    if (identifier == "RaiseThreshold") {
        mRaiseThreshold = value;
    } else if (identifier == "NoiseFloor") {
        mNoiseFloor = value;
        // Decibels to amplitude: -60 dB gives 10^(-3) = 0.001, the member's initial value.
        mNoiseFloorAmplitude = float(std::pow(10.0, double(value) * 0.05));
    }
}

bool OnsetFinder::initialise(size_t channels, size_t stepSize, size_t blockSize) {
    reset();
    if (channels < getMinChannelCount() || channels > getMaxChannelCount())
        return false;
    // The first filter segment takes BandSplitter::MIN_BLOCK samples from the block itself; the slots
    // are addressed with 32-bit sizes.
    if (blockSize < BandSplitter::MIN_BLOCK || blockSize > size_t(INT32_MAX))
        return false;
    mChannels = int32_t(channels);
    mBlockSize = int32_t(blockSize);
    mProcessingLength = std::min(stepSize, blockSize);
    for (auto& slot : mSlots)
        slot = new engine::SampleData(blockSize, 1, 1, false);
    mBandOutput = new engine::SampleData(blockSize, 1, BandSplitter::BANDS, false);
    mSplitter.design(mInputSampleRate);
    return true;
}

void OnsetFinder::reset() {
    mBlocksReceived = 0;
    mSlotIndex = 0;
    mSlow = _mm_setzero_ps();
    mFast = _mm_setzero_ps();
    mTroughValue = 0.0f;
    mStepsSinceTrough = 0;
}

OnsetFinder::OutputList OnsetFinder::getOutputDescriptors() const {
    OutputDescriptor d;
    d.identifier = "transients";
    d.name = "Transients";
    d.description = "The locations of transients";
    d.unit = "";
    d.hasFixedBinCount = true;
    d.binCount = 1;
    d.hasKnownExtents = false;
    d.minValue = 0.0f;
    d.maxValue = 2.0f;
    d.isQuantized = false;
    d.sampleType = OutputDescriptor::VariableSampleRate;
    d.sampleRate = mInputSampleRate;
    d.hasDuration = false;
    return {d};
}

OnsetFinder::FeatureSet OnsetFinder::process(float const* const* inputBuffers, Vamp::RealTime timestamp) {
    FeatureSet features;
    // The length is zero until initialise() gets that far, and the slots used below are not
    // allocated before then.
    if (mProcessingLength == 0) {
        base::core::OutputStream* error = base::core::getError();
        error->writeString("ERROR: OnsetFinder::process: ");
        error->writeString("OnsetFinder has not been initialised");
        error->writeLine();
        error->flush();
        return features;
    }
    int const index = mSlotIndex;
    std::copy(inputBuffers[0], inputBuffers[0] + mBlockSize, mSlots[index]->data(0));
    mSlotTimes[index] = timestamp;
    if (mBlocksReceived >= 1) {
        // Adding SLOTS before subtracting keeps the index from going below zero: index 0 gives
        // current 2 and previous 1.
        int const current = (index + SLOTS - 1) % SLOTS;
        int const previous = mBlocksReceived >= 2 ? int((index + SLOTS - 2) % SLOTS) : -1;
        analyse(previous, current, index, features);
    }
    ++mBlocksReceived;
    mSlotIndex = int32_t((index + 1) % SLOTS);
    return features;
}

OnsetFinder::FeatureSet OnsetFinder::getRemainingFeatures() {
    FeatureSet features;
    if (mProcessingLength == 0 || mBlocksReceived == 0)
        return features;
    int const current = int((mSlotIndex + SLOTS - 1) % SLOTS);
    int const previous = mBlocksReceived >= 2 ? int((mSlotIndex + SLOTS - 2) % SLOTS) : -1;
    analyse(previous, current, -1, features);
    return features;
}

void OnsetFinder::analyse(int previous, int current, int next, FeatureSet& features) {
    float* bands[BandSplitter::BANDS];
    for (unsigned b = 0; b < BandSplitter::BANDS; ++b)
        bands[b] = mBandOutput->data(0, b);
    mSplitter.process(previous >= 0 ? mSlots[previous]->data(0) : nullptr, mSlots[current]->data(0),
                      next >= 0 ? mSlots[next]->data(0) : nullptr, unsigned(mBlockSize), bands);

    Vamp::RealTime const blockStart = mSlotTimes[current];
    __m128 const floor = _mm_set1_ps(mNoiseFloorAmplitude);
    for (uint64_t i = 0; i < mProcessingLength; i += STEP_SAMPLES) {
        __m128 const x = _mm_setr_ps(bands[0][i], bands[1][i], bands[2][i], bands[3][i]);
        detectorStep(x, floor, i, blockStart, features);
    }
}

void OnsetFinder::detectorStep(__m128 x, __m128 floor, uint64_t position, Vamp::RealTime const& blockStart,
                               FeatureSet& features) {
    ++mSteps;
    __m128 const absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    // Clearing the sign bit gives the magnitude. The floor keeps silence from driving the
    // envelopes towards zero, where the ratio and its logarithm would have no useful value.
    __m128 const a = _mm_max_ps(_mm_and_ps(x, absMask), floor);

    __m128 const slowRate = _mm_set1_ps(0.002f);
    mSlow = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.0f - 0.002f), mSlow), _mm_mul_ps(slowRate, a));
    // The fast envelope rises at twice the rate at which it falls.
    __m128 const rising = _mm_cmplt_ps(mFast, a);
    __m128 const c = _mm_or_ps(_mm_and_ps(rising, _mm_set1_ps(0.004f)), _mm_andnot_ps(rising, slowRate));
    mFast = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), c), mFast), _mm_mul_ps(c, a));

    // B / A as B * (2e - A e^2), e the approximate reciprocal of A: one Newton-Raphson step.
    __m128 const e = _mm_rcp_ps(mSlow);
    __m128 const q = _mm_mul_ps(mFast, _mm_sub_ps(_mm_add_ps(e, e), _mm_mul_ps(mSlow, _mm_mul_ps(e, e))));
    // The logarithm of the product equals the sum of the four logarithms at the cost of one call.
    // On the first step the envelopes are 0.002a and 0.004a, so each ratio is 2 and r is ln 16,
    // about 2.77.
    float const r = std::log((lane(q, 0) * lane(q, 2)) * (lane(q, 1) * lane(q, 3)));

    float const s24 = mAverage24.push(r);
    float const risen = mAverage24History.pushAndRead(s24);
    // One averager used twice: its ring holds r and m alternately, so each read is of the same kind.
    float const m = mAverage200.push(r);
    // Two pushes a step make the 200-value window cover 100 steps of r and m together; they share
    // one sum, so their order matters.
    float const g = mAverage200.push(m);
    // Read before g is pushed, so these are the curve's values one and two steps ago.
    float const g1 = mCurveHistory.readBack(0);
    float const g2 = mCurveHistory.readBack(1);
    mCurveHistory.pushAndRead(g);

    // A trough at the previous step; a flat bottom (digital silence holds the curve exactly constant)
    // counts as one where it ends, or no onset after a silent stretch would find its trough.
    if (g > g1 && g2 >= g1) {
        // The trough lay one step back, hence the count of 1; its level comes from the delayed
        // 24-step mean, not from g.
        mTroughValue = risen;
        mStepsSinceTrough = 1;
    } else {
        ++mStepsSinceTrough;
    }
    // Strict on both sides, so a flat top is no peak. At a peak the branch above has just
    // incremented the step count, so the division below never meets zero.
    if (!(g1 > g && g1 > g2))
        return;
    float const rise = risen - mTroughValue;
    // With the default of 12 the rise must exceed 0.12, and a rise of that size must take fewer
    // than 600 steps (0.12 / 600 = 0.0002). The negated form also rejects NaN.
    if (!(rise > 0.01f * mRaiseThreshold && rise / float(mStepsSinceTrough) > 0.0002f))
        return;

    // Back to where the 24-step mean crossed half the rise (age 0 is this step's value).
    float const half = risen - 0.5f * rise;
    unsigned k = 1;
    for (; k <= HALF_RISE_SEARCH; ++k) {
        float const v = mAverage24History.readBack(99 + k);
        float const before = mAverage24History.readBack(100 + k);
        // Being under half is not enough: the mean must also have climbed by at most 0.0001 into
        // that step, so the search follows a steep slope down to its foot.
        if (v <= half && before >= v - 0.0001f)
            break;
    }
    if (k > HALF_RISE_SEARCH)
        k = HALF_RISE_SEARCH;

    unsigned const rate = integerRate(mInputSampleRate);
    // For k = 84 the offset is 4 x (116 + 84) = 800 samples, so an onset can be dated before the
    // block it was found in.
    Vamp::RealTime const time = blockStart + Vamp::RealTime::frame2RealTime(long(position), rate) -
                                Vamp::RealTime::frame2RealTime(long(STEP_SAMPLES * (TIME_OFFSET_STEPS + k)), rate);
    // Keeps reported times strictly increasing; two peaks traced back to the same moment give one
    // onset.
    if (!(time > mLastOnset))
        return;
    Feature feature;
    feature.hasTimestamp = true;
    feature.timestamp = time;
    feature.hasDuration = false;
    feature.values.push_back(std::min(rise, 2.0f));
    feature.label = "";
    features[0].push_back(feature);
    mLastOnset = time;
}

} // namespace analysis
