// A prime location that wants the blocks of one range of frames, forward or mirrored for reverse play.
#pragma once

#include "src/main/cpp/io/SampleDescription.h"
#include "src/main/cpp/io/SamplePrimeLocation.h"

#include <cstdint>

namespace engine {

class SimpleSamplePrimeLocation : public SamplePrimeLocation {
public:
    static constexpr unsigned PRIME_RANGE = 1; // flags bit 0

    bool wantsBlockPrimed(int b) override;
    // As the base; without a stream the range is unset.
    bool assignStream(SampleStream* s) override;
    // Reversed mirrors r over the stream's length L to (L - 1 - r.end, L - 1 - r.start) (needs a stream).
    // Posts the new wishes only when the flags or the blocks change, or when the last entry posted was
    // refused (a join's too); kept leaves are posted first.
    void setSampleDataRange(SampleRange r, bool reversed, unsigned flags);
    // Leaves the stream and deletes this location on the media thread, after its removal has run. The
    // location must not be used afterwards.
    void deleteOnMediaManagerThread();

    SampleRange getRange() const { return mRange; }
    int32_t getFirstBlock() const { return mFirstBlock; }
    int32_t getLastBlock() const { return mLastBlock; }
    unsigned getFlags() const { return mFlags; }

private:
    unsigned mFlags = 0;
    SampleRange mRange;
    int32_t mFirstBlock = -1;
    int32_t mLastBlock = -1;
};

} // namespace engine
