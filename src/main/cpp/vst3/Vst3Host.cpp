/*
 * Stands between one plug-in and its Vst3PluginInstance: calls arriving on the VST 3 interfaces
 * are checked here, passed to the instance and answered with a result code. The shared state is
 * the instance pointer, which beforeDeleteInstance clears while holding mLock. Most forwarding
 * calls take that lock first and keep it until the instance has returned, while resizeView and
 * createContextMenu go through referencedInstance and work on a counted reference. Once the
 * instance is detached the host object can live on, kept by the references still held on it, and
 * its calls then do nothing but answer a fixed result.
 */
#include "src/main/cpp/vst3/Vst3Host.h"

#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "src/main/cpp/vst3/Vst3AttributeList.h"
#include "src/main/cpp/vst3/Vst3PluginInstance.h"

#include <cstdio>

using base::core::SmartPtr;
using base::core::SpinLockGuard;
using base::core::String;
using namespace Steinberg;

Vst3Host::Vst3Host(Vst3PluginInstance* instance) : mInstance(instance), mAttributeList(new Vst3AttributeList) {}

Vst3Host::~Vst3Host() {
    // Releases rather than deletes: queryInterface may have handed out further references to this
    // list, and the list has to outlast the host for as long as one is held.
    mAttributeList->release();
}

// Finds the face by comparing identifier values and hands it out with one added reference, which
// the receiver must release. Each interface base has its own address within the object, so the
// cast to the exact base matters: a plain this stored through the void pointer would lead the
// plug-in into the wrong method table.
tresult Vst3Host::queryInterface(TUID const iid, void** object) {
    if (object == nullptr)
        return kInvalidArgument;
    // The system's own road to the host's attribute list: the identifier object itself, not its value.
    if (static_cast<char const*>(iid) == Vst::IAttributeList_iid.data()) {
        mAttributeList->addRef();
        *object = static_cast<Vst::IAttributeList*>(mAttributeList);
        return kResultOk;
    }
    void* face = nullptr;
    // FUnknown is a base of several faces, so one has to be chosen. It is the same face that
    // getFUnknown returns, which keeps the host's identity pointer equal on both roads.
    if (FUnknown_iid.equals(iid) || Vst::IHostApplication_iid.equals(iid))
        face = static_cast<Vst::IHostApplication*>(this);
    else if (Vst::IComponentHandler_iid.equals(iid))
        face = static_cast<Vst::IComponentHandler*>(this);
    else if (Vst::IComponentHandler2_iid.equals(iid))
        face = static_cast<Vst::IComponentHandler2*>(this);
    else if (Vst::IComponentHandler3_iid.equals(iid))
        face = static_cast<Vst::IComponentHandler3*>(this);
    else if (IPlugFrame_iid.equals(iid))
        face = static_cast<IPlugFrame*>(this);
    else if (Quenda::Vst3::IRemoteControlsListener_iid.equals(iid))
        face = static_cast<Quenda::Vst3::IRemoteControlsListener*>(this);
    else if (Linux::IRunLoop_iid.equals(iid))
        face = static_cast<Linux::IRunLoop*>(this);
    // A copy of the attribute list identifier with equal bytes ends here as well, as no value
    // comparison above accepts it.
    if (face == nullptr) {
        *object = nullptr;
        return kNoInterface;
    }
    addRef();
    *object = face;
    return kResultOk;
}

uint32 Vst3Host::addRef() {
    // Relaxed order is enough, since whoever adds a reference already holds one and nothing is
    // published by the count itself.
    return mReferences.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 Vst3Host::release() {
    // The acquire and release order makes the writes of threads that released earlier visible to
    // the thread that deletes. The new count is kept in a local because the members are gone after
    // the delete.
    uint32 left = mReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult Vst3Host::getName(Vst::String128 name) {
    if (name == nullptr)
        return kResultOk;
    int i = 0;
    // Stops at index 126 at the latest, so the closing zero fits into the 128 characters of
    // String128. The present NAME has 13 characters, which puts the zero at index 13.
    for (; NAME[i] != 0 && i < 127; ++i)
        name[i] = static_cast<Vst::TChar>(NAME[i]);
    name[i] = 0;
    return kResultOk;
}

// Makes an object only when class and interface identifier both name IMessage or both name
// IAttributeList. The output is cleared before the identifiers are looked at, so a refusal leaves
// null there.
tresult Vst3Host::createInstance(TUID cid, TUID iid, void** object) {
    if (object == nullptr)
        return kInvalidArgument;
    *object = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kResultFalse;
    // Each new object carries exactly the one reference it hands over.
    if (Vst::IMessage_iid.equals(cid) && Vst::IMessage_iid.equals(iid)) {
        *object = static_cast<Vst::IMessage*>(new Vst3Message(this, mAttributeList));
        return kResultOk;
    }
    if (Vst::IAttributeList_iid.equals(cid) && Vst::IAttributeList_iid.equals(iid)) {
        *object = static_cast<Vst::IAttributeList*>(new Vst3AttributeList);
        return kResultOk;
    }
    return kResultFalse;
}

// Runs with mLock held by the edit call, which is why the instance comes in as an argument. The
// thread is checked before the id is looked up, so a call from another thread gets kInternalError
// even when its id is unknown too.
int Vst3Host::editIndex(Vst3PluginInstance* instance, char const* call, Vst::ParamID id, tresult& result) const {
    if (!instance->isMainThread()) {
        base::core::getError()->writeLine(String(base::core::StringBuilder("error: IComponentHandler::") + call +
                                                 "() must be called from the main thread!"));
        result = kInternalError;
        return -1;
    }
    int index = instance->getParameterIndexForId(id);
    if (index < 0) {
        char text[64];
        // The id is printed as a signed number: 0xFFFFFFFF appears as -1. The fixed text of 31
        // characters and at most 11 for the number fit into the 64 bytes.
        std::snprintf(text, sizeof text, "Received invalid parameter ID: %d", static_cast<int>(id));
        base::core::getError()->writeLine(String(text));
        result = kInvalidArgument;
        return -1;
    }
    result = kResultOk;
    return index;
}

tresult Vst3Host::beginEdit(Vst::ParamID id) {
    SpinLockGuard guard(mLock);
    Vst3PluginInstance* target = instance();
    if (target == nullptr)
        return kResultOk;
    tresult result = kResultOk;
    int index = editIndex(target, "beginEdit", id, result);
    if (index >= 0)
        target->pluginBeginEditParameter(index, id);
    return result;
}

tresult Vst3Host::performEdit(Vst::ParamID id, Vst::ParamValue valueNormalized) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused along with values such as 1.5. It comes before the instance test, so a detached host
    // refuses such values too.
    if (!(valueNormalized >= 0.0 && valueNormalized <= 1.0))
        return kInvalidArgument;
    SpinLockGuard guard(mLock);
    Vst3PluginInstance* target = instance();
    if (target == nullptr)
        return kResultOk;
    tresult result = kResultOk;
    int index = editIndex(target, "performEdit", id, result);
    if (index >= 0)
        target->pluginChangedNormalizedValue(index, id, valueNormalized);
    return result;
}

tresult Vst3Host::endEdit(Vst::ParamID id) {
    SpinLockGuard guard(mLock);
    Vst3PluginInstance* target = instance();
    if (target == nullptr)
        return kResultOk;
    tresult result = kResultOk;
    int index = editIndex(target, "endEdit", id, result);
    if (index >= 0)
        target->pluginEndEditParameter(index, id);
    return result;
}

// Tests each group of flags on its own, so one call can report several changes: latency and bus
// titles together call latencyChanged and then ioBusNamesChanged. kReloadComponent is part of
// every mask and therefore triggers all five reports. The pointer may be read again for each step
// because it cannot be cleared while the lock is held.
tresult Vst3Host::restartComponent(int32 flags) {
    SpinLockGuard guard(mLock);
    if (instance() == nullptr)
        return kResultFalse;
    if (hasAnyFlags(flags, Vst::kReloadComponent | Vst::kIoChanged))
        instance()->ioBusesChanged();
    if (hasAnyFlags(flags, Vst::kReloadComponent | Vst::kLatencyChanged))
        instance()->latencyChanged();
    if (hasAnyFlags(flags, Vst::kReloadComponent | Vst::kIoTitlesChanged))
        instance()->ioBusNamesChanged();
    if (hasAnyFlags(flags, Vst::kReloadComponent | Vst::kParamValuesChanged | Vst::kParamTitlesChanged))
        instance()->parameterValuesChanged();
    if (hasAnyFlags(flags, Vst::kReloadComponent | Vst::kMidiCCAssignmentChanged))
        instance()->parameterListChanged();
    return kResultOk;
}

tresult Vst3Host::setDirty(TBool) {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->modified();
    return kResultOk;
}

tresult Vst3Host::requestOpenEditor(FIDString) {
    return kResultFalse;
}

SmartPtr<Vst3PluginInstance> Vst3Host::referencedInstance() const {
    SmartPtr<Vst3PluginInstance> instance;
    SpinLockGuard guard(mLock);
    // Read from the member directly, as the local variable hides the method instance().
    Vst3PluginInstance* attached = mInstance.load(std::memory_order_relaxed);
    // An instance whose last reference went is being destroyed (it detaches as soon as it gets the
    // lock): it is not revived, which would destroy it a second time.
    if (attached == nullptr || !attached->incrementRefCountUnlessReleased())
        return instance;
    instance = attached;
    // Gives back the count taken by the test above once the smart pointer has its own: starting
    // from 1, the count goes to 2, then 3, and back to 2.
    attached->decrementRefCount();
    return instance;
}

Vst::IContextMenu* Vst3Host::createContextMenu(IPlugView*, Vst::ParamID const* paramID) {
    if (paramID == nullptr)
        return nullptr;
    // A reference rather than the lock, as the menu's own calls come back into the host (and off the main
    // thread the menu waits for the main thread, where the instance may be going meanwhile).
    SmartPtr<Vst3PluginInstance> target = referencedInstance();
    if (target == nullptr)
        return nullptr;
    return target->createParameterContextMenu(*paramID);
}

// Accepts a new size only for the view the instance holds and only from 10 to 16000 in each
// direction. A rectangle from (20, 30) to (820, 630) gives 800 by 600: the window is asked for
// that size first, then the view is told (0, 0, 800, 600), without the original offset. A width of
// 9 is refused before either step.
tresult Vst3Host::resizeView(IPlugView* view, ViewRect* newSize) {
    SmartPtr<Vst3PluginInstance> instance = referencedInstance();
    if (instance == nullptr)
        return kResultOk;
    // The plug-in is called without the lock: its onSize may ask for a size again.
    if (view == nullptr || newSize == nullptr || view != instance->getHeldPluginView())
        return kInvalidArgument;
    int32 width = newSize->getWidth();
    int32 height = newSize->getHeight();
    if (width < MINIMUM_VIEW_SIZE || width > MAXIMUM_VIEW_SIZE || height < MINIMUM_VIEW_SIZE ||
        height > MAXIMUM_VIEW_SIZE)
        return kInvalidArgument;
    instance->requestWindowResize(width, height);
    ViewRect size{0, 0, width, height};
    view->onSize(&size);
    return kResultOk;
}

void Vst3Host::beginRemoteControls() {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->beginRemoteControls();
}

// The begin, add and end calls are passed on one by one in the order they arrive; their nesting is
// not checked here. The lock is taken anew for each call, so it does not span a whole page or
// group.
void Vst3Host::beginRemoteControlsPageGroup(char const* name) {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->beginRemoteControlsPageGroup(String(name != nullptr ? name : ""));
}

void Vst3Host::beginRemoteControlsPage(char const* name) {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->beginRemoteControlsPage(String(name != nullptr ? name : ""));
}

void Vst3Host::addRemoteControlPageTag(char const* tag) {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->addRemoteControlPageTag(String(tag != nullptr ? tag : ""));
}

void Vst3Host::addRemoteControl(uint32 slot, uint32 parameterId) {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->addRemoteControl(slot, parameterId);
}

void Vst3Host::setRemoteControlName(char const* name) {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->setRemoteControlName(String(name != nullptr ? name : ""));
}

void Vst3Host::endRemoteControlsPage() {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->endRemoteControlsPage();
}

void Vst3Host::endRemoteControlsPageGroup() {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->endRemoteControlsPageGroup();
}

void Vst3Host::endRemoteControls() {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->endRemoteControls();
}

void Vst3Host::setSelectedRemoteControlsPageIndex(uint32 pageIndex) {
    SpinLockGuard guard(mLock);
    if (instance() != nullptr)
        instance()->setSelectedRemoteControlsPageIndex(pageIndex);
}

void Vst3Host::transportPlay() {
    SpinLockGuard guard(mLock);
    // The instance's request sends the one TransportPlayRequest itself.
    if (instance() != nullptr)
        instance()->requestTransportPlay();
}

tresult Vst3Host::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    SpinLockGuard guard(mLock);
    return instance() != nullptr ? instance()->registerEventHandler(handler, fd) : kResultOk;
}

tresult Vst3Host::unregisterEventHandler(Linux::IEventHandler* handler) {
    SpinLockGuard guard(mLock);
    return instance() != nullptr ? instance()->unregisterEventHandler(handler) : kResultOk;
}

tresult Vst3Host::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    SpinLockGuard guard(mLock);
    return instance() != nullptr ? instance()->registerTimer(handler, milliseconds) : kResultOk;
}

tresult Vst3Host::unregisterTimer(Linux::ITimerHandler* handler) {
    SpinLockGuard guard(mLock);
    return instance() != nullptr ? instance()->unregisterTimer(handler) : kResultOk;
}

// Waits for a forwarding call in progress to give up the lock, then clears the pointer. The
// relaxed store suffices because readers use the pointer under the same lock, which provides the
// ordering.
void Vst3Host::beforeDeleteInstance() {
    SpinLockGuard guard(mLock);
    mInstance.store(nullptr, std::memory_order_relaxed);
}

// False also when no instance is attached, so a false answer does not prove that the caller is on
// another thread. The same holds for isAudioThread.
bool Vst3Host::isMainThread() const {
    SpinLockGuard guard(mLock);
    return instance() != nullptr && instance()->isMainThread();
}

bool Vst3Host::isAudioThread() const {
    SpinLockGuard guard(mLock);
    return instance() != nullptr && instance()->isAudioThread();
}
