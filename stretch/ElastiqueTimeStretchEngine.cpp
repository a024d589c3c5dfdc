#include "stretch/ElastiqueTimeStretchEngine.h"

#include "stretch/ElastiqueInstanceCache.h"
#include "stretch/ElastiqueKit.h"
#include "stretch/TimeStretchReader.h"
#include "stretch/TimeStretchWriter.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

namespace mvr::core {

ElastiqueTimeStretchEngine::ElastiqueTimeStretchEngine(int channels, int sourceRate, int engineRate, int kitMode,
                                                       int envelopeOrder)
    : TimeStretchWorker(channels, sourceRate, engineRate) {
    if (ElastiqueInstanceCache* cache = ElastiqueInstanceCache::getInstance())
        mInstance = cache->allocate(channels, kitMode);
    if (mInstance != nullptr)
        mKitInstance = mInstance->kitInstance;
    if (mKitInstance != nullptr) {
        mKitInstance->Reset();
        mKitInstance->SetEnvelopeOrder(envelopeOrder);
    }
}

ElastiqueTimeStretchEngine::~ElastiqueTimeStretchEngine() {
    if (mInstance == nullptr)
        return;
    if (ElastiqueInstanceCache* cache = ElastiqueInstanceCache::getInstance())
        cache->free(mInstance);
    else
        delete mInstance; // the cache went first: nothing to return the instance to
}

int ElastiqueTimeStretchEngine::kitModeOf(int32_t warpMode) {
    switch (warpMode) {
    case 10:
        return 0;
    case 11:
        return 1;
    case 12:
        return 2;
    case 13:
        return 3;
    default:
        return -1;
    }
}

void ElastiqueTimeStretchEngine::process(TimeStretchReader& reader, TimeStretchWriter& writer, unsigned frames,
                                         engine::SampleTime rate, float pitchFactor, float formantShift,
                                         engine::BeatTime) {
    if (frames == 0)
        return;
    if (mKitInstance == nullptr) {
        writer.writeZero(int(frames));
        return;
    }
    int64_t const halfRate = (rate < 0 ? -rate : rate) >> 1;
    float const baseStretch = float(4294967296.0 / double(rate));
    float const envelopeExponent = formantShift * -0.083333336f;
    // The pitch factor carries the source-to-engine rate ratio, and the kit keeps the formants of what it
    // is given across its pitch shift. A sample at another rate is played at its own speed by that shift,
    // so its formants belong where they move with it: the envelope is read at the rate ratio as well
    // (a sample at the engine's rate gets the factor as it is).
    float const rateRatio = mSourceRate > 0 && mEngineRate > 0 ? float(mEngineRate) / float(mSourceRate) : 1.0f;
    float out0[2 * CHUNK_FRAMES];
    float out1[2 * CHUNK_FRAMES];
    for (unsigned remaining = frames; remaining > 0;) {
        unsigned const n = std::min(remaining, CHUNK_FRAMES);
        float stretch = baseStretch;
        if (mExpectedSourcePosition > 0) {
            int64_t drift = (int64_t(mKitInstance->GetCurrentTimePos()) * 4294967296LL - mExpectedSourcePosition) >> 15;
            drift = std::clamp(drift, -halfRate, halfRate);
            stretch = std::max(0.0f, float(4294967296.0 / double(rate - drift)));
        }
        float const envelope = std::clamp(std::pow(2.0f, envelopeExponent), 0.25f, 4.0f);
        float pitch = std::clamp(pitchFactor, 0.25f, 4.0f);
        if (stretch * pitch < 0.125f) {
            pitch = std::clamp(0.125f / stretch, 0.25f, 4.0f);
            stretch = std::max(stretch, 0.125f / pitch);
        }
        if (stretch > 100.0f) { // a rate of 0 gives an infinite stretch
            mKitInstance->SetStretchPitchQFactor(6.0f, pitch, false);
            mKitInstance->SetHold(true, false);
        } else {
            mKitInstance->SetStretchPitchQFactor(stretch, pitch, false);
        }
        mKitInstance->SetEnvelopeFactor(envelope * rateRatio);
        int const m = mKitInstance->GetFramesNeeded(int(n));
        float const* left = nullptr;
        float const* right = nullptr;
        if (m > 0 && !reader.read(m, left, right))
            reader.skip(m); // an underrun: what came back is used all the same
        float* inputs[2] = {const_cast<float*>(left), const_cast<float*>(mChannels > 1 ? right : left)};
        float* outputs[2] = {out0, out1};
        // Denormals flushed and read as zero, all exceptions masked, round to nearest; restored after.
        unsigned const saved = _mm_getcsr();
        _mm_setcsr((saved | 0x9FC0u) & ~0x6000u);
        int const result = mKitInstance->ProcessData(inputs, m, outputs);
        _mm_setcsr(saved);
        if (result == 0)
            writer.write(int(n), out0, mChannels > 1 ? out1 : out0);
        else
            writer.writeZero(int(n));
        mExpectedSourcePosition += int64_t(n) * rate;
        remaining -= n;
    }
}

} // namespace mvr::core
