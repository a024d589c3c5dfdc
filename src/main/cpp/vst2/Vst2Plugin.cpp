/*
 * Loads one VST 2 module and makes effects and plug-in instances from it. The constructor opens
 * the library and looks up the entry point; createAEffectInstance later calls it for listDeviceIds
 * and createInstance. A plain plug-in's effect made while listing is kept and used up by the next
 * createInstance. For a shell, the wanted id has to be stored before the entry point runs, because
 * the module asks for it through the host callback during that call.
 */
#include "src/main/cpp/vst2/Vst2Plugin.h"

#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginInstance.h"
#include "src/main/cpp/vst2/Vst2PluginInstance.h"

#include "base/core/ProcessStart.h"
#include "base/core/StringBuilder.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace {

std::atomic<Vst2Plugin::InstanceFactory> instanceFactory{&Vst2PluginInstance::create};
// One value for the whole process, because a shell's entry point asks for it before its effect
// exists.
std::atomic<int32_t> currentShellPluginId{0};
std::atomic<audioMasterCallback> hostCallback{&Vst2PluginInstance::vstAudioMasterCallback};

} // namespace

Vst2PluginApi* Vst2PluginApi::getInstance() {
    static Vst2PluginApi api;
    return &api;
}

namespace {
// The standard's singleton is made at its start-up step.
struct Vst2ApiAtStart {
    Vst2ApiAtStart() { Vst2PluginApi::getInstance(); }
};
Vst2ApiAtStart const vst2ApiAtStart QUENDA_AT_PROCESS_START_AFTER(9, 2);
} // namespace

Plugin* Vst2PluginApi::loadPlugin(PluginHost* host, String const& path) {
    return new Vst2Plugin(host, path);
}

void Vst2Plugin::setInstanceFactory(InstanceFactory factory) noexcept {
    instanceFactory.store(factory != nullptr ? factory : &Vst2PluginInstance::create);
}

void Vst2Plugin::setHostCallback(audioMasterCallback callback) noexcept {
    hostCallback.store(callback != nullptr ? callback : &Vst2PluginInstance::vstAudioMasterCallback);
}

audioMasterCallback Vst2Plugin::getHostCallback() noexcept {
    return hostCallback.load();
}

int32_t Vst2Plugin::getCurrentShellPluginId() noexcept {
    return currentShellPluginId.load(std::memory_order_relaxed);
}

void Vst2Plugin::setCurrentShellPluginId(int32_t id) noexcept {
    currentShellPluginId.store(id, std::memory_order_relaxed);
}

Vst2Plugin::Vst2Plugin(PluginHost* host, String path) : mPath(std::move(path)), mHost(host) {
    mLibrary = openModule(mPath, mPath, "VST 2");
    // The symbol is only looked up here; createAEffectInstance makes the call.
    void* entry = dlsym(mLibrary, "VSTPluginMain");
    if (entry == nullptr)
        entry = dlsym(mLibrary, "main");
    if (entry == nullptr)
        throw NotAPluginException();
    mEntry = reinterpret_cast<Vst2EntryProc>(entry);
}

VstIntPtr Vst2Plugin::vstDispatch(AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

AEffect* Vst2Plugin::createAEffectInstance() {
    AEffect* effect = mEntry(getHostCallback());
    // A result with another magic is treated like no effect at all, so callers need a single null
    // check.
    return effect != nullptr && effect->magic == kEffectMagic ? effect : nullptr;
}

bool Vst2Plugin::listDeviceIds(std::vector<String>& ids) {
    AEffect* effect = createAEffectInstance();
    if (effect == nullptr)
        throw PluginException(String("createAEffectInstance returned NULL"));
    if (vstDispatch(effect, effGetPlugCategory, 0, 0, nullptr, 0.0f) != kPlugCategShell) {
        // A plain plug-in is identified by its own id, and its effect is kept so that the next
        // createInstance need not run the entry point again.
        ids.push_back(String::fromInt(effect->uniqueID));
        mCachedEffect = effect;
        return false;
    }
    // ids may already hold entries from elsewhere, so an empty shell is recognised by the list not
    // having grown.
    size_t before = ids.size();
    for (;;) {
        char name[256] = {};
        VstIntPtr id = vstDispatch(effect, effShellGetNextPlugin, 0, 0, name, 0.0f);
        if (id == 0)
            break;
        char text[16];
        // Written as signed decimal, which createInstance reads back with asInt32.
        std::snprintf(text, sizeof text, "%d", static_cast<int>(id));
        ids.push_back(String(text));
    }
    if (ids.size() == before)
        throw PluginException(String("Shell plug-in is empty"));
    return true;
}

PluginInstance* Vst2Plugin::createInstance(int instanceId, String const& deviceId) {
    // An empty device id becomes 0, meaning no particular shell plug-in.
    int32_t shellPluginId = deviceId.isEmpty() ? 0 : deviceId.asInt32();
    setCurrentShellPluginId(shellPluginId);
    AEffect* effect = mCachedEffect;
    // Cleared at once, so that two instances cannot share one effect.
    mCachedEffect = nullptr;
    if (effect == nullptr)
        effect = createAEffectInstance();
    if (effect == nullptr)
        throw PluginException(String("createAEffectInstance returned NULL."));
    InstanceFactory factory = instanceFactory.load();
    // Lets getMetadata read the channel counts of the effect behind the instance it has just made.
    mLastEffect = effect;
    return factory(mHost, *this, instanceId, shellPluginId, effect);
}

// Makes a temporary instance, since the descriptions come from the plug-in itself. The SmartPtr
// holds it until the metadata is built, so mLastEffect is still open when its channel counts are
// read.
PluginMetadata* Vst2Plugin::getMetadata(String const& deviceId) {
    SmartPtr<PluginInstance> instance(createInstance(1, deviceId));
    std::vector<int32_t> classes = instance->getSupportPluginClasses();
    String vendor = instance->getProductVendorName();
    String name = instance->getProductName();
    String identifier = instance->getProductIdentifier();
    String version = instance->getProductVersion();
    String category = instance->getCategory();
    return new Vst2PluginMetadata(vendor, name, Vst2PluginApi::getInstance(), identifier, version, category,
                                  std::move(classes), mLastEffect->numInputs, mLastEffect->numOutputs, false);
}
