// The parts of the VST 3 host interfaces through which a plug-in asks its host for objects and its parts
// exchange data, declared from the published interface description: the host application, messages and
// attribute lists. Slots are in published order.
#pragma once

#include "src/main/cpp/vst3/Vst3ProcessInterfaces.h"

namespace Steinberg::Vst {

using String128 = TChar[128];
using AttrID = char8 const*;

class IAttributeList : public FUnknown {
public:
    virtual tresult setInt(AttrID id, int64 value) = 0;
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, TChar const* string) = 0;
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, void const* data, uint32 sizeInBytes) = 0;
    virtual tresult getBinary(AttrID id, void const*& data, uint32& sizeInBytes) = 0;
};

class IMessage : public FUnknown {
public:
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;
};

class IHostApplication : public FUnknown {
public:
    virtual tresult getName(String128 name) = 0;
    virtual tresult createInstance(TUID cid, TUID iid, void** object) = 0;
};

} // namespace Steinberg::Vst
