#include "src/main/model-cpp/hardware/HardwareControlledParameter.h"

namespace mvr::core {

HardwareControlledParameter::HardwareControlledParameter() : mLink(new ControlledParameterLink(this)) {}

// A node destroyed without a delete record (one that never reached the audio thread) lets go here too.
HardwareControlledParameter::~HardwareControlledParameter() {
    releaseControllers();
    releaseLink(mLink);
}

ControlledParameterLink* HardwareControlledParameter::acquireLink() {
    mLink->mReferences.fetch_add(1, std::memory_order_relaxed);
    return mLink;
}

void HardwareControlledParameter::releaseLink(ControlledParameterLink* link) {
    if (link != nullptr && link->mReferences.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete link;
}

void HardwareControlledParameter::releaseControllers() {
    mLink->mTarget.store(nullptr, std::memory_order_release);
}

} // namespace mvr::core
