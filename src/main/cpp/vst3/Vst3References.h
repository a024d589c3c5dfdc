// The reference counting and interface query that the host's own VST 3 objects share: each answers
// FUnknown and its one interface, and an object that owns itself deletes itself at its last release.
#pragma once

#include "src/main/cpp/vst3/Vst3InterfaceIds.h"

#include <atomic>

namespace vst3 {

// `self` as `Interface` with a reference added for FUnknown or `own`, else null and kNoInterface.
template <typename Interface, typename Object>
Steinberg::tresult queryOwnInterface(Object* self, Steinberg::FUID const& own, Steinberg::TUID const iid,
                                     void** object) {
    if (Steinberg::FUnknown_iid.equals(iid) || own.equals(iid)) {
        self->addRef();
        *object = static_cast<Interface*>(self);
        return Steinberg::kResultOk;
    }
    *object = nullptr;
    return Steinberg::kNoInterface;
}

inline Steinberg::uint32 addReference(std::atomic<Steinberg::uint32>& references) noexcept {
    return references.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The count left; at 0 `self` is deleted.
template <typename Object>
Steinberg::uint32 releaseReference(Object* self, std::atomic<Steinberg::uint32>& references) {
    Steinberg::uint32 left = references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete self;
    return left;
}

} // namespace vst3
