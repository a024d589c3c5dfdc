// A VST 3 module for the module tests, built into the bundle TestBundle.vst3: its factory (versions 1
// and 2) lists two "Audio Module Class" classes and one controller class.
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"

#include <cstring>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Steinberg;

namespace {

// The strings are literals, so these pointers stay valid for as long as the module is loaded.
struct TestClass {
    FUID id;
    char const* category;
    char const* name;
    char const* subCategories;
    char const* version;
};

// A row's position is the index a host passes to getClassInfo and getClassInfo2. The number of
// rows is repeated as the literal 3 in countClasses and in both range checks, so a new row means
// changing all three.
TestClass const CLASSES[] = {
    {FUID(0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978), "Audio Module Class", "Test Delay", "Fx|Delay|Stereo",
     "1.2.3"},
    {FUID(0x11111111, 0x22222222, 0x33333333, 0x44444444), "Component Controller Class", "Test Controller", "", "1.0"},
    {FUID(0xFEDCBA98, 0x76543210, 0xA0B0C0D0, 0xE0F00001), "Audio Module Class", "Test Spatial", "Spatial", "0.9"},
};

// Clears the whole field first, then copies at most size - 1 characters, so the last byte stays
// zero even when strncpy cuts a long text short. The size must be at least 1, since 0 - 1 would
// wrap.
void copy(char* field, size_t size, char const* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

class Factory : public IPluginFactory2 {
public:
    tresult queryInterface(TUID const iid, void** object) override {
        if (FUnknown_iid.equals(iid) || IPluginFactory_iid.equals(iid) || IPluginFactory2_iid.equals(iid)) {
            addRef();
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++references; }
    // Only counts and never deletes, because the one factory is a static object. The count can
    // therefore still be read after the host has dropped its last reference.
    uint32 release() override { return --references; }
    tresult getFactoryInfo(PFactoryInfo* info) override {
        copy(info->vendor, sizeof info->vendor, "Test Vendor");
        copy(info->url, sizeof info->url, "https://example.invalid");
        copy(info->email, sizeof info->email, "test@example.invalid");
        info->flags = 0;
        return kResultOk;
    }
    int32 countClasses() override { return 3; }
    tresult getClassInfo(int32 index, PClassInfo* info) override {
        if (index < 0 || index >= 3)
            return kInvalidArgument;
        std::memcpy(info->cid, CLASSES[index].id.data(), 16);
        info->cardinality = 0x7FFFFFFF;
        copy(info->category, sizeof info->category, CLASSES[index].category);
        copy(info->name, sizeof info->name, CLASSES[index].name);
        return kResultOk;
    }
    // The classes can be listed but not instantiated; the result pointer is cleared so that the
    // caller is not left with a stale one.
    tresult createInstance(FIDString, FIDString, void** object) override {
        *object = nullptr;
        return kNotImplemented;
    }
    tresult getClassInfo2(int32 index, PClassInfo2* info) override {
        if (index < 0 || index >= 3)
            return kInvalidArgument;
        // Fields not filled below read as zero instead of whatever the caller's memory held.
        std::memset(info, 0, sizeof *info);
        std::memcpy(info->cid, CLASSES[index].id.data(), 16);
        info->cardinality = 0x7FFFFFFF;
        copy(info->category, sizeof info->category, CLASSES[index].category);
        copy(info->name, sizeof info->name, CLASSES[index].name);
        copy(info->subCategories, sizeof info->subCategories, CLASSES[index].subCategories);
        copy(info->vendor, sizeof info->vendor, "Test Vendor");
        copy(info->version, sizeof info->version, CLASSES[index].version);
        copy(info->sdkVersion, sizeof info->sdkVersion, "VST 3.7");
        return kResultOk;
    }

    uint32 references = 0;
};

Factory factory;
int entries = 0;

} // namespace

TEST_EXPORT bool ModuleEntry(void*) {
    ++entries;
    return true;
}

TEST_EXPORT IPluginFactory* GetPluginFactory() {
    // The caller receives a reference of its own and has to release it.
    factory.addRef();
    return &factory;
}

// Entries and the references the host still holds, for the tests.
TEST_EXPORT int testModuleEntries() {
    return entries;
}

// Counts references from GetPluginFactory and queryInterface alike: one call of each gives 2, and
// two releases bring it back to 0.
TEST_EXPORT int testFactoryReferences() {
    return static_cast<int>(factory.references);
}
