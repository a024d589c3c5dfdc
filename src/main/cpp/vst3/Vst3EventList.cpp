#include "src/main/cpp/vst3/Vst3EventList.h"

#include "src/main/cpp/vst3/Vst3InterfaceIds.h"

using namespace Steinberg;

tresult Vst3EventList::queryInterface(TUID const iid, void** object) {
    if (FUnknown_iid.equals(iid) || Vst::IEventList_iid.equals(iid)) {
        addRef();
        *object = static_cast<Vst::IEventList*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32 Vst3EventList::addRef() {
    return mReferences.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 Vst3EventList::release() {
    uint32 left = mReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult Vst3EventList::getEvent(int32 index, Vst::Event& e) {
    if (index < 0 || index >= getEventCount())
        return kResultFalse;
    e = mEvents[static_cast<size_t>(index)];
    return kResultOk;
}

tresult Vst3EventList::addEvent(Vst::Event& e) {
    mEvents.push_back(e);
    return kResultOk;
}
