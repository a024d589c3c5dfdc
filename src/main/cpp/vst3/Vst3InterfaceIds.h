// The identifiers of the VST 3 interfaces the system knows, defined once: the published values of the
// standard's interfaces, the vendors' extensions and the system's own. All VST 3 code compares against
// these objects. They are constant-initialised, so they hold their values before any code runs; the
// process-start order calls initVst3InterfaceIds() at its plug-in hosting step, which keeps this unit
// linked into every program and answers how many identifiers there are.
#pragma once

#include "src/main/cpp/vst3/Vst3Interfaces.h"

namespace vst3 {

struct InterfaceId {
    char const* name;
    Steinberg::FUID const* id;
};

// Every identifier with its qualified name, FObject's all-zero one first. Any thread.
InterfaceId const* getInterfaceIds(int& count) noexcept;
// The process-start hook: returns the number of identifiers.
int initVst3InterfaceIds() noexcept;

} // namespace vst3

namespace Steinberg {

extern FUID const FObject_iid;
extern FUID const IString_iid;
extern FUID const IStringResult_iid;
extern FUID const IPersistent_iid;
extern FUID const IAttributes_iid;
extern FUID const IAttributes2_iid;
extern FUID const FUnknown_iid;
extern FUID const ICloneable_iid;
extern FUID const IDependent_iid;
extern FUID const IUpdateHandler_iid;
extern FUID const IBStream_iid;
extern FUID const ISizeableStream_iid;
extern FUID const IPluginBase_iid;
extern FUID const IPlugView_iid;
extern FUID const IPlugFrame_iid;
extern FUID const IPluginFactory_iid;
extern FUID const IPluginFactory2_iid;
extern FUID const IPluginFactory3_iid;
extern FUID const IPlugViewContentScaleSupport_iid;

namespace Linux {
extern FUID const IEventHandler_iid;
extern FUID const ITimerHandler_iid;
extern FUID const IRunLoop_iid;
} // namespace Linux

namespace Vst {
extern FUID const IComponent_iid;
extern FUID const IAudioProcessor_iid;
extern FUID const IUnitData_iid;
extern FUID const IProgramListData_iid;
extern FUID const IEditController_iid;
extern FUID const IUnitInfo_iid;
extern FUID const IConnectionPoint_iid;
extern FUID const IComponentHandler_iid;
extern FUID const IUnitHandler_iid;
extern FUID const IParamValueQueue_iid;
extern FUID const IParameterChanges_iid;
extern FUID const IEventList_iid;
extern FUID const IMessage_iid;
extern FUID const IHostApplication_iid;
extern FUID const IAttributeList_iid;
extern FUID const IMidiMapping_iid;
extern FUID const IParameterFinder_iid;
extern FUID const IComponentHandler2_iid;
extern FUID const IEditController2_iid;
extern FUID const IAudioPresentationLatency_iid;
extern FUID const IVst3ToVst2Wrapper_iid;
extern FUID const IVst3ToAUWrapper_iid;
extern FUID const INoteExpressionController_iid;
extern FUID const IKeyswitchController_iid;
extern FUID const IContextMenuTarget_iid;
extern FUID const IContextMenu_iid;
extern FUID const IComponentHandler3_iid;
extern FUID const IEditControllerHostEditing_iid;
extern FUID const IXmlRepresentationController_iid;
extern FUID const IInterAppAudioHost_iid;
extern FUID const IInterAppAudioConnectionNotification_iid;
extern FUID const IInterAppAudioPresetManager_iid;
extern FUID const IStreamAttributes_iid;
extern FUID const IPrefetchableSupport_iid;
extern FUID const IUnitHandler2_iid;
extern FUID const IAutomationState_iid;
extern FUID const IComponentHandlerBusActivation_iid;
extern FUID const IVst3ToAAXWrapper_iid;
extern FUID const INoteExpressionPhysicalUIMapping_iid;
namespace ChannelContext {
extern FUID const IInfoListener_iid;
} // namespace ChannelContext
} // namespace Vst

} // namespace Steinberg

namespace Presonus {
extern Steinberg::FUID const IPlugInViewScaling_iid;
} // namespace Presonus

namespace Waves::Vst3 {
extern Steinberg::FUID const IRecordListener_iid;
extern Steinberg::FUID const IAudioInterfaceListener_iid;
} // namespace Waves::Vst3

namespace Quenda::Vst3 {
extern Steinberg::FUID const IPresetFileLoading_iid;
extern Steinberg::FUID const IPresetContainerFileLoading_iid;
extern Steinberg::FUID const IRemoteControlsListener_iid;
} // namespace Quenda::Vst3
