/*
 * Copies events in and out by value, so a later addEvent cannot disturb one already fetched.
 * addEvent appends at the index getEventCount gave before the call, and getEvent checks its index
 * against that same count.
 */
#include "src/main/cpp/vst3/Vst3EventList.h"

#include "src/main/cpp/vst3/Vst3References.h"

using namespace Steinberg;

tresult Vst3EventList::queryInterface(TUID const iid, void** object) {
    return vst3::queryOwnInterface<Vst::IEventList>(this, Vst::IEventList_iid, iid, object);
}

uint32 Vst3EventList::addRef() {
    return vst3::addReference(mReferences);
}

uint32 Vst3EventList::release() {
    return vst3::releaseReference(this, mReferences);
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
