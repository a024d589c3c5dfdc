// The host object a VST 3 plug-in sees: one per instance, created by the Vst3PluginInstance and handed
// to its component and controller. It is the host application, the component handler (1 to 3), the
// editor's frame, the Linux run loop and the system's remote-controls listener, and turns the
// plug-in's calls into operations of its instance, answered with VST 3 result codes.
//
// Threads: plug-ins call from any thread. A spin lock guards the instance pointer: a forwarding call
// holds it while it uses the instance, so that beforeDeleteInstance (main thread) cannot detach the
// instance in the middle of a call; resizeView and createContextMenu hold a reference on the instance
// instead of the lock while they call back into the plug-in or wait for the main thread, which may call
// the host again (taken only while the instance still has one, so that an instance whose last reference
// just went is never revived). The edit calls are accepted on the plug-in host's main thread only.
// Life: made with one reference (the instance's); the instance detaches itself before it goes and
// releases its reference; the plug-in's last release deletes the host and its attribute list.
#pragma once

#include "base/core/Mutex.h"
#include "base/core/Object.h"
#include "src/main/cpp/vst3/Vst3ExtensionInterfaces.h"

#include <atomic>

class Vst3AttributeList;
class Vst3PluginInstance;

class Vst3Host final : public Steinberg::Vst::IHostApplication,
                       public Steinberg::Vst::IComponentHandler,
                       public Steinberg::Vst::IComponentHandler2,
                       public Steinberg::Vst::IComponentHandler3,
                       public Steinberg::IPlugFrame,
                       public Quenda::Vst3::IRemoteControlsListener,
                       public Quenda::Vst3::ITransportControl,
                       public Steinberg::Linux::IRunLoop {
public:
    static constexpr char const* NAME = "Quenda Studio";
    static constexpr Steinberg::int32 MINIMUM_VIEW_SIZE = 10;
    static constexpr Steinberg::int32 MAXIMUM_VIEW_SIZE = 16000;

    explicit Vst3Host(Vst3PluginInstance* instance);
    Vst3Host(Vst3Host const&) = delete;
    Vst3Host& operator=(Vst3Host const&) = delete;

    // FUnknown, shared by every face. The identifier object Vst::IAttributeList_iid itself (its address,
    // not merely its value) answers the host's own attribute list, for the system's code.
    Steinberg::tresult queryInterface(Steinberg::TUID const iid, void** object) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    // IHostApplication
    Steinberg::tresult getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** object) override;

    // IComponentHandler
    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult restartComponent(Steinberg::int32 flags) override;

    // IComponentHandler2
    Steinberg::tresult setDirty(Steinberg::TBool state) override;
    Steinberg::tresult requestOpenEditor(Steinberg::FIDString name) override;
    Steinberg::tresult startGroupEdit() override { return Steinberg::kResultOk; }
    Steinberg::tresult finishGroupEdit() override { return Steinberg::kResultOk; }

    // IComponentHandler3
    Steinberg::Vst::IContextMenu* createContextMenu(Steinberg::IPlugView* plugView,
                                                    Steinberg::Vst::ParamID const* paramID) override;

    // IPlugFrame
    Steinberg::tresult resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // IRemoteControlsListener
    void beginRemoteControls() override;
    void beginRemoteControlsPageGroup(char const* name) override;
    void beginRemoteControlsPage(char const* name) override;
    void addRemoteControlPageTag(char const* tag) override;
    void addRemoteControl(Steinberg::uint32 slot, Steinberg::uint32 parameterId) override;
    void setRemoteControlName(char const* name) override;
    void endRemoteControlsPage() override;
    void endRemoteControlsPageGroup() override;
    void endRemoteControls() override;
    void setSelectedRemoteControlsPageIndex(Steinberg::uint32 pageIndex) override;

    // ITransportControl (never handed out)
    void transportPlay() override;

    // IRunLoop
    Steinberg::tresult registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                            Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                     Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // For the system's own code.
    // Every later call from the plug-in finds no instance (main thread).
    void beforeDeleteInstance();
    Steinberg::FUnknown* getFUnknown() noexcept { return static_cast<Steinberg::Vst::IHostApplication*>(this); }
    Steinberg::Vst::IHostApplication* getHostApplication() noexcept { return this; }
    Steinberg::Vst::IComponentHandler* getComponentHandler() noexcept { return this; }
    Steinberg::IPlugFrame* getPlugFrame() noexcept { return this; }
    Quenda::Vst3::ITransportControl* getTransportControl() noexcept { return this; }
    Vst3AttributeList* getAttributeList() const noexcept { return mAttributeList; }
    bool isMainThread() const;
    bool isAudioThread() const;
    static bool hasAnyFlags(Steinberg::int32 flags, Steinberg::int32 mask) noexcept { return (flags & mask) != 0; }
    Steinberg::uint32 getReferenceCount() const noexcept { return mReferences.load(); }

private:
    ~Vst3Host();

    // The checks the three edit calls share: the index of a known id on the main thread, else -1 with the
    // result to answer.
    int editIndex(Vst3PluginInstance* instance, char const* call, Steinberg::Vst::ParamID id,
                  Steinberg::tresult& result) const;

    Vst3PluginInstance* instance() const noexcept { return mInstance.load(std::memory_order_relaxed); }
    // A reference of the caller's own on the attached instance, taken under the lock; null when none is
    // attached or its last reference already went.
    base::core::SmartPtr<Vst3PluginInstance> referencedInstance() const;

    std::atomic<Steinberg::uint32> mReferences{1};
    std::atomic<Vst3PluginInstance*> mInstance;
    Vst3AttributeList* mAttributeList;
    mutable base::core::SpinMutex mLock{64};
};
