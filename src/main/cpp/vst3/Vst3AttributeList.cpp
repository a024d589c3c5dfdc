/*
 * Keeps typed values under text ids and wraps such a list in a message with an id of its own. The
 * setters go through store, which owns a copy of what it is given, and the getters through find,
 * which yields null for an absent or null id. The getters answer kResultFalse only then; a value
 * of another kind is converted, or comes back as zero or empty, with kResultOk. A message holds
 * one counted reference on its list, from construction or from the first getAttributes, until its
 * destructor.
 */
#include "src/main/cpp/vst3/Vst3AttributeList.h"

#include "src/main/cpp/vst3/Vst3References.h"

#include <cmath>
#include <cstring>

using namespace Steinberg;

tresult Vst3AttributeList::queryInterface(TUID const iid, void** object) {
    return vst3::queryOwnInterface<Vst::IAttributeList>(this, Vst::IAttributeList_iid, iid, object);
}

uint32 Vst3AttributeList::addRef() {
    return vst3::addReference(mReferences);
}

uint32 Vst3AttributeList::release() {
    return vst3::releaseReference(this, mReferences);
}

Vst3AttributeList::Value const* Vst3AttributeList::find(Vst::AttrID id) const {
    if (id == nullptr)
        return nullptr;
    auto found = mValues.find(id);
    return found == mValues.end() ? nullptr : &found->second;
}

// A second value under the same id replaces the first, even one of another kind, and so ends the
// life of a block getBinary returned for it.
void Vst3AttributeList::store(Vst::AttrID id, Value value) {
    mValues.insert_or_assign(std::string(id == nullptr ? "" : id), std::move(value));
}

tresult Vst3AttributeList::setInt(Vst::AttrID id, int64 value) {
    store(id, value);
    return kResultOk;
}

tresult Vst3AttributeList::getInt(Vst::AttrID id, int64& value) {
    Value const* stored = find(id);
    if (stored == nullptr)
        return kResultFalse;
    if (auto const* integer = std::get_if<int64>(stored))
        value = *integer;
    else if (auto const* real = std::get_if<double>(stored))
        value = std::llround(*real);
    else
        value = 0;
    return kResultOk;
}

tresult Vst3AttributeList::setFloat(Vst::AttrID id, double value) {
    store(id, value);
    return kResultOk;
}

tresult Vst3AttributeList::getFloat(Vst::AttrID id, double& value) {
    Value const* stored = find(id);
    if (stored == nullptr)
        return kResultFalse;
    if (auto const* real = std::get_if<double>(stored))
        value = *real;
    else if (auto const* integer = std::get_if<int64>(stored))
        value = static_cast<double>(*integer);
    else
        value = 0.0;
    return kResultOk;
}

tresult Vst3AttributeList::setString(Vst::AttrID id, Vst::TChar const* string) {
    store(id, std::u16string(string == nullptr ? u"" : string));
    return kResultOk;
}

tresult Vst3AttributeList::getString(Vst::AttrID id, Vst::TChar* string, uint32 sizeInBytes) {
    Value const* stored = find(id);
    if (stored == nullptr)
        return kResultFalse;
    if (string == nullptr || sizeInBytes < 2)
        return kResultOk;
    // Stays 0 when the stored value is no text, so the caller then gets an empty string rather
    // than an untouched buffer.
    size_t units = 0;
    if (auto const* text = std::get_if<std::u16string>(stored)) {
        // One unit is kept back for the terminator: 10 bytes hold 5 units, so at most 4 are
        // copied, while 2 bytes leave 0 and give the terminator alone.
        units = std::min<size_t>(text->size(), sizeInBytes / 2 - 1);
        std::memcpy(string, text->data(), units * sizeof(Vst::TChar));
    }
    string[units] = 0;
    return kResultOk;
}

tresult Vst3AttributeList::setBinary(Vst::AttrID id, void const* data, uint32 sizeInBytes) {
    auto const* bytes = static_cast<uint8 const*>(data);
    // A null block is stored empty rather than read.
    store(id, bytes == nullptr ? std::vector<uint8>() : std::vector<uint8>(bytes, bytes + sizeInBytes));
    return kResultOk;
}

tresult Vst3AttributeList::getBinary(Vst::AttrID id, void const*& data, uint32& sizeInBytes) {
    Value const* stored = find(id);
    if (stored == nullptr)
        return kResultFalse;
    if (auto const* bytes = std::get_if<std::vector<uint8>>(stored)) {
        data = bytes->data();
        sizeInBytes = static_cast<uint32>(bytes->size());
    } else {
        data = nullptr;
        sizeInBytes = 0;
    }
    return kResultOk;
}

void Vst3AttributeList::removeAttrID(Vst::AttrID id) {
    if (id != nullptr)
        mValues.erase(id);
}

int Vst3AttributeList::getType(Vst::AttrID id) const {
    Value const* stored = find(id);
    // The variant's index doubles as the Type value, so reordering the alternatives or the enum
    // alone would make this report the wrong kind.
    return stored == nullptr ? -1 : static_cast<int>(stored->index());
}

Vst3Message::Vst3Message(Vst3Host* host, Vst3AttributeList* attributes) : mHost(host), mAttributes(attributes) {
    if (mAttributes != nullptr)
        mAttributes->addRef();
}

Vst3Message::~Vst3Message() {
    if (mAttributes != nullptr)
        mAttributes->release();
}

tresult Vst3Message::queryInterface(TUID const iid, void** object) {
    return vst3::queryOwnInterface<Vst::IMessage>(this, Vst::IMessage_iid, iid, object);
}

uint32 Vst3Message::addRef() {
    return vst3::addReference(mReferences);
}

uint32 Vst3Message::release() {
    return vst3::releaseReference(this, mReferences);
}

void Vst3Message::setMessageID(FIDString id) {
    mMessageId = id == nullptr ? "" : id;
}

Vst::IAttributeList* Vst3Message::getAttributes() {
    // A new list starts with a count of 1, which becomes the message's own reference. That is why
    // no addRef follows here, unlike in the constructor.
    if (mAttributes == nullptr)
        mAttributes = new Vst3AttributeList;
    return mAttributes;
}
