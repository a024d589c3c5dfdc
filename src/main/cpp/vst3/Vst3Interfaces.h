// The parts of the VST 3 component model the host uses, declared from the published interface
// description: the base interface, the three factory versions and their records, result codes and the
// 16-byte identifiers. Plug-ins are foreign code: these layouts must match theirs byte for byte (pinned
// below); on Linux the identifiers are stored as four 32-bit numbers, most significant byte first, and
// the result codes are the non-COM values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Steinberg {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using char8 = char;
using char16 = char16_t;
using tresult = int32;
using FIDString = char8 const*;
using TUID = char[16];

enum : tresult {
    kNoInterface = -1,
    kResultOk = 0,
    kResultTrue = kResultOk,
    kResultFalse = 1,
    kInvalidArgument = 2,
    kNotImplemented = 3,
    kInternalError = 4,
    kNotInitialized = 5,
    kOutOfMemory = 6,
};

// A 16-byte interface or class identifier.
class FUID {
public:
    constexpr FUID() noexcept = default;
    constexpr FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4) noexcept {
        uint32 const words[4] = {l1, l2, l3, l4};
        for (int w = 0; w < 4; ++w) {
            for (int b = 0; b < 4; ++b)
                mData[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xff);
        }
    }
    static FUID fromTUID(char const* tuid) noexcept {
        FUID id;
        for (int i = 0; i < 16; ++i)
            id.mData[i] = tuid[i];
        return id;
    }

    // For the interfaces' TUID arguments.
    char const* data() const noexcept { return mData; }
    bool equals(char const* tuid) const noexcept {
        for (int i = 0; i < 16; ++i) {
            if (mData[i] != tuid[i])
                return false;
        }
        return true;
    }
    bool operator==(FUID const& other) const noexcept { return equals(other.mData); }
    // 32 upper-case hexadecimal digits, byte 0 first.
    std::string toString() const;
    static std::string toString(char const* tuid);
    // Reads 32 hexadecimal digits (either case), byte 0 first; any other text leaves the id as it was
    // and answers false.
    bool fromString(char const* text) noexcept;

private:
    char mData[16] = {};
};

// The component model's base: no destructor in the table, so that the slots match the plug-ins'.
class FUnknown {
public:
    virtual tresult queryInterface(TUID const iid, void** object) = 0;
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
};

struct PFactoryInfo {
    static constexpr int kURLSize = 256;
    static constexpr int kEmailSize = 128;
    static constexpr int kNameSize = 64;
    char8 vendor[kNameSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;
};
static_assert(sizeof(PFactoryInfo) == 452);

struct PClassInfo {
    static constexpr int kCategorySize = 32;
    static constexpr int kNameSize = 64;
    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
};
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, category) == 20);

struct PClassInfo2 {
    static constexpr int kVendorSize = 64;
    static constexpr int kVersionSize = 64;
    static constexpr int kSubCategoriesSize = 128;
    TUID cid;
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    char8 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 sdkVersion[kVersionSize];
};
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, subCategories) == 120);

struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[PClassInfo::kCategorySize];
    char16 name[PClassInfo::kNameSize];
    uint32 classFlags;
    char8 subCategories[PClassInfo2::kSubCategoriesSize];
    char16 vendor[PClassInfo2::kVendorSize];
    char16 version[PClassInfo2::kVersionSize];
    char16 sdkVersion[PClassInfo2::kVersionSize];
};
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, classFlags) == 180);

class IPluginFactory : public FUnknown {
public:
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    virtual tresult createInstance(FIDString cid, FIDString iid, void** object) = 0;
};

class IPluginFactory2 : public IPluginFactory {
public:
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};

// The exported entry of a module.
using GetFactoryProc = IPluginFactory* (*)();

} // namespace Steinberg
