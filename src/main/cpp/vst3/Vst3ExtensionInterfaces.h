// Extension interfaces outside the standard's own set: the system's remote-controls listener, transport
// control and preset loading, and the vendors' view scaling, record listener and audio-interface
// listener. Slots are in their published order; where a vendor's names are not ours to know, an
// operation is named by what the host passes it.
#pragma once

#include "src/main/cpp/vst3/Vst3ComponentInterfaces.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"

namespace Quenda::Vst3 {

// Texts are zero-terminated UTF-8.
class IRemoteControlsListener : public Steinberg::FUnknown {
public:
    virtual void beginRemoteControls() = 0;
    virtual void beginRemoteControlsPageGroup(char const* name) = 0;
    virtual void beginRemoteControlsPage(char const* name) = 0;
    virtual void addRemoteControlPageTag(char const* tag) = 0;
    virtual void addRemoteControl(Steinberg::uint32 slot, Steinberg::uint32 parameterId) = 0;
    virtual void setRemoteControlName(char const* name) = 0;
    virtual void endRemoteControlsPage() = 0;
    virtual void endRemoteControlsPageGroup() = 0;
    virtual void endRemoteControls() = 0;
    virtual void setSelectedRemoteControlsPageIndex(Steinberg::uint32 pageIndex) = 0;
};

// Implemented by the host but never handed out: it has no identifier of its own.
class ITransportControl : public Steinberg::FUnknown {
public:
    virtual void transportPlay() = 0;
};

// Implemented by plug-ins. Texts are zero-terminated UTF-16; the error text has 128 units.
class IPresetFileLoading : public Steinberg::FUnknown {
public:
    virtual Steinberg::TBool loadPresetFile(Steinberg::Vst::TChar const* path, Steinberg::Vst::String128 error) = 0;
};

class IPresetContainerFileLoading : public Steinberg::FUnknown {
public:
    virtual Steinberg::TBool loadPresetFromContainerFile(Steinberg::Vst::TChar const* containerPath,
                                                         Steinberg::Vst::TChar const* presetName,
                                                         Steinberg::Vst::String128 error) = 0;
};

} // namespace Quenda::Vst3

namespace Presonus {

// Shares its identifier and its one operation with IPlugViewContentScaleSupport.
class IPlugInViewScaling : public Steinberg::FUnknown {
public:
    virtual Steinberg::tresult setContentScaleFactor(float factor) = 0;
};

} // namespace Presonus

namespace Waves::Vst3 {

// Told of recording starts and stops.
class IRecordListener : public Steinberg::FUnknown {
public:
    // The sample of the block at which recording starts or stops.
    virtual Steinberg::tresult recordingStateChanged(Steinberg::TBool recording, Steinberg::int32 sampleOffset) = 0;
};

class IAudioInterfaceListener : public Steinberg::FUnknown {
public:
    // (interface type code, interface identifier as UTF-8, 0, interface name as UTF-8)
    virtual Steinberg::tresult setAudioInterface(Steinberg::int32 type, char const* identifier,
                                                 Steinberg::int32 reserved, char const* name) = 0;
    // (hardware channels of the inputs, their count, of the outputs, their count)
    virtual Steinberg::tresult setHardwareChannelMapping(Steinberg::int32 const* inputs, Steinberg::int32 inputCount,
                                                         Steinberg::int32 const* outputs,
                                                         Steinberg::int32 outputCount) = 0;
};

} // namespace Waves::Vst3
