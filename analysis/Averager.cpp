/*
 * Delays the ring by the averaging length and scales by its reciprocal.
 */
#include "analysis/Averager.h"

namespace analysis {

Averager::Averager(unsigned capacity, unsigned length) : mRing(capacity, 1), mScale(1.0f / float(length)) {
    mRing.setDelayTime(length);
}

} // namespace analysis
