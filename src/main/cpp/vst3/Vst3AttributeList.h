// The host's attribute list and message, which a plug-in obtains from its host to pass data between its
// own parts, and which the host uses to hand track information to plug-ins. Each object carries exactly
// the references it hands over, so the last release frees it. No lock: one thread at a time uses one.
#pragma once

#include "src/main/cpp/vst3/Vst3HostInterfaces.h"

#include <atomic>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

class Vst3Host;

class Vst3AttributeList : public Steinberg::Vst::IAttributeList {
public:
    // The value kinds, in the order of the alternatives of Value.
    enum Type : Steinberg::uint32 { Integer = 0, Float = 1, String = 2, Binary = 3 };

    Vst3AttributeList() = default;
    virtual ~Vst3AttributeList() = default;

    Steinberg::tresult queryInterface(Steinberg::TUID const iid, void** object) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    Steinberg::tresult setInt(Steinberg::Vst::AttrID id, Steinberg::int64 value) override;
    // A float value comes rounded to the nearest integer, halves away from zero; texts and data as 0.
    Steinberg::tresult getInt(Steinberg::Vst::AttrID id, Steinberg::int64& value) override;
    Steinberg::tresult setFloat(Steinberg::Vst::AttrID id, double value) override;
    Steinberg::tresult getFloat(Steinberg::Vst::AttrID id, double& value) override;
    // Copies up to the terminating 0; null stores an empty text.
    Steinberg::tresult setString(Steinberg::Vst::AttrID id, Steinberg::Vst::TChar const* string) override;
    // At most sizeInBytes / 2 - 1 units and a terminating 0; below 2 bytes nothing is written.
    Steinberg::tresult getString(Steinberg::Vst::AttrID id, Steinberg::Vst::TChar* string,
                                 Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult setBinary(Steinberg::Vst::AttrID id, void const* data, Steinberg::uint32 sizeInBytes) override;
    // The list's own copy, valid while the value stays in the list.
    Steinberg::tresult getBinary(Steinberg::Vst::AttrID id, void const*& data, Steinberg::uint32& sizeInBytes) override;

    void removeAttrID(Steinberg::Vst::AttrID id);
    // The type of the value under `id`, or -1 when there is none.
    int getType(Steinberg::Vst::AttrID id) const;

private:
    using Value = std::variant<Steinberg::int64, double, std::u16string, std::vector<Steinberg::uint8>>;

    Value const* find(Steinberg::Vst::AttrID id) const;
    void store(Steinberg::Vst::AttrID id, Value value);

    std::atomic<Steinberg::uint32> mReferences{1};
    std::unordered_map<std::string, Value> mValues;
};

class Vst3Message : public Steinberg::Vst::IMessage {
public:
    // Holds a reference of its own on `attributes` when given one.
    Vst3Message(Vst3Host* host, Vst3AttributeList* attributes);
    virtual ~Vst3Message();

    Steinberg::tresult queryInterface(Steinberg::TUID const iid, void** object) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    Steinberg::FIDString getMessageID() override { return mMessageId.c_str(); }
    // Null makes the id empty.
    void setMessageID(Steinberg::FIDString id) override;
    // No reference for the caller: the message keeps the list. A message without one makes an empty one.
    Steinberg::Vst::IAttributeList* getAttributes() override;

    Vst3Host* getHost() const noexcept { return mHost; }

private:
    std::atomic<Steinberg::uint32> mReferences{1};
    Vst3Host* mHost;
    std::string mMessageId;
    Vst3AttributeList* mAttributes;
};
