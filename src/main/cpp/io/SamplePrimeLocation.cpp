#include "src/main/cpp/io/SamplePrimeLocation.h"

#include "src/main/cpp/io/SampleStream.h"

namespace engine {

SamplePrimeLocation::~SamplePrimeLocation() = default;

void SamplePrimeLocation::assignStream(SampleStream* s) {
    if (s == mStream.get())
        return;
    if (mStream) {
        mStream->removeReferrer(this);
    }
    mStream = s;
    if (s)
        s->addReferrer(this);
}

bool SamplePrimeLocation::postUpdate() {
    if (!mStream)
        return true;
    return mStream->updateReferrer(this);
}

void SamplePrimeLocation::invalidateRange() {
    postUpdate();
}

void SamplePrimeLocation::deleteFromOwner() {
    base::core::SpinLockGuard guard(mMutex);
    mDeleted = true;
}

bool SamplePrimeLocation::isStillAlive() {
    base::core::SpinLockGuard guard(mMutex);
    return !mDeleted;
}

void deletePrimeLocation(void* location) {
    delete static_cast<SamplePrimeLocation*>(location);
}

} // namespace engine
