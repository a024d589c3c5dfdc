/*
 * Loads a VST 3 module and answers questions about its plug-in classes. The constructor finds the
 * module file, runs the module's entry functions, gets its factory and copies the records of the
 * audio classes into maps; the class getters later read those maps, while the vendor getters ask
 * the factory again. The text form of the class id ties it together: it is the key of both maps,
 * the id listed to callers and the id passed on to make an instance. Instances come from a
 * replaceable factory function, shared by the modules of the process.
 */
#include "src/main/cpp/vst3/Vst3Plugin.h"

#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/PluginInstance.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"
#include "src/main/cpp/vst3/Vst3PluginInstance.h"

#include "base/core/ProcessStart.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;

namespace {

std::atomic<Vst3Plugin::InstanceFactory> instanceFactory{&Vst3PluginInstance::create};

using ModuleEntryProc = bool (*)(void*);
using ModuleInitProc = bool (*)();

// A fixed-size text field of a record, which the plug-in need not end with a zero.
String fieldText(char const* field, size_t size) {
    // strnlen stops at the first zero or at the field's end: a 32-byte field with no zero gives 32
    // characters and nothing behind it is read.
    return String(std::string(field, strnlen(field, size)));
}

} // namespace

Vst3PluginApi* Vst3PluginApi::getInstance() {
    // Built on the first call and kept until the process ends; callers share it and must not
    // delete it.
    static Vst3PluginApi api;
    return &api;
}

namespace {
// The standard's singleton is made at its start-up step, after the VST 2 one.
struct Vst3ApiAtStart {
    Vst3ApiAtStart() { Vst3PluginApi::getInstance(); }
};
Vst3ApiAtStart const vst3ApiAtStart QUENDA_AT_PROCESS_START_AFTER(9, 3);
} // namespace

Plugin* Vst3PluginApi::loadPlugin(PluginHost* host, String const& path) {
    return new Vst3Plugin(host, path);
}

void Vst3Plugin::setInstanceFactory(InstanceFactory factory) noexcept {
    // Null puts the default back, so a test can undo its own factory without knowing what was
    // there before.
    instanceFactory.store(factory != nullptr ? factory : &Vst3PluginInstance::create);
}

// On x86-64 the directory /a/Foo.vst3 gives /a/Foo.vst3/Contents/x86_64-linux/Foo.so.
String Vst3Plugin::getLinuxDllPath(String const& path) {
    std::string text = path.getStdString();
    struct stat status {};
    // A path that cannot be read by stat is treated like a bundle, so an error about a missing
    // module names the file inside it.
    if (stat(text.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        return path;
    std::vector<String> components;
    path.separate(components, base::core::Char('/'));
    // Five is the length of ".vst3"; a shorter last component would make the substring's end
    // negative.
    if (components.empty() || components.back().getLength() < 5)
        return path;
    String const& last = components.back();
    return String(StringBuilder(path) + "/Contents/" + ARCHITECTURE_FOLDER + "/" +
                  last.substring(0, last.getLength() - 5) + ".so");
}

Vst3Plugin::Vst3Plugin(PluginHost* host, String path) : mPath(std::move(path)), mHost(host) {
    String file = getLinuxDllPath(mPath);
    mLibrary = openModule(file, mPath, "VST 3");
    // ModuleEntry is optional, but if it is there it must run before the factory is asked for, and
    // a false result ends the loading.
    if (auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(mLibrary, "ModuleEntry"))) {
        // "initialized" as the message has always read.
        if (!entry(mLibrary))
            throw PluginException(
                String(StringBuilder("Failed to initialized VST plug-in ") + file + ": ModuleInit() returned false"));
    }
    // Also optional; its result is dropped, so a false here does not stop the loading.
    if (auto init = reinterpret_cast<ModuleInitProc>(dlsym(mLibrary, "ModuleInit")))
        (void)init();
    // A library without this symbol is no VST 3 module, which is told apart from a module whose
    // factory function returns null.
    auto getFactory = reinterpret_cast<Steinberg::GetFactoryProc>(dlsym(mLibrary, "GetPluginFactory"));
    if (getFactory == nullptr)
        throw NotAPluginException();
    mFactory = getFactory();
    if (mFactory == nullptr)
        throw PluginException(String("VST 3 entry function returned a null factory"));
    // The destructor does not run for an object whose constructor throws, so the factory
    // references are given back here before the exception goes on.
    try {
        void* factory2 = nullptr;
        if (mFactory->queryInterface(Steinberg::IPluginFactory2_iid.data(), &factory2) == Steinberg::kResultOk)
            mFactory2 = static_cast<Steinberg::IPluginFactory2*>(factory2);
        void* factory3 = nullptr;
        if (mFactory->queryInterface(Steinberg::IPluginFactory3_iid.data(), &factory3) == Steinberg::kResultOk)
            mFactory3 = static_cast<Steinberg::IPluginFactory3*>(factory3);
        // Must follow the two queries, since it reads the second set of records through mFactory2.
        initMetadata();
    } catch (...) {
        releaseFactories();
        throw;
    }
}

Vst3Plugin::~Vst3Plugin() {
    releaseFactories();
}

// The queried interfaces go before the factory they came from. The pointers are cleared, so a
// second call does nothing.
void Vst3Plugin::releaseFactories() noexcept {
    if (mFactory3 != nullptr)
        mFactory3->release();
    if (mFactory2 != nullptr)
        mFactory2->release();
    if (mFactory != nullptr)
        mFactory->release();
    mFactory3 = nullptr;
    mFactory2 = nullptr;
    mFactory = nullptr;
}

void Vst3Plugin::initMetadata() {
    (void)getFactoryInfo();
    Steinberg::int32 count = mFactory->countClasses();
    for (Steinberg::int32 index = 0; index < count; ++index) {
        Steinberg::PClassInfo info{};
        // A class whose record cannot be read is left out; the other classes stay usable.
        if (mFactory->getClassInfo(index, &info) != Steinberg::kResultOk)
            continue;
        // A factory also lists other classes, such as edit controllers, which must not be offered
        // as plug-ins.
        if (fieldText(info.category, sizeof info.category) != AUDIO_MODULE_CLASS)
            continue;
        std::string id = Steinberg::FUID::toString(info.cid);
        mClassIds.push_back(String(id));
        mClassInfos[id] = info;
        if (mFactory2 != nullptr) {
            Steinberg::PClassInfo2 info2{};
            // Without this record the class is still listed, but its version, SDK version and
            // sub-categories read as empty.
            if (mFactory2->getClassInfo2(index, &info2) == Steinberg::kResultOk)
                mClassInfos2[id] = info2;
        }
    }
}

Steinberg::PFactoryInfo Vst3Plugin::getFactoryInfo() const {
    // Zeroed first, so fields the factory does not fill in read as empty texts.
    Steinberg::PFactoryInfo info{};
    if (mFactory != nullptr)
        mFactory->getFactoryInfo(&info);
    return info;
}

// With two or more classes an empty id stays empty, and lookups with it find no record.
String Vst3Plugin::resolve(String const& classId) const {
    if (classId.isEmpty() && mClassIds.size() == 1)
        return mClassIds.front();
    return classId;
}

// Appends to what `ids` holds. The result tells whether there is a choice: one class adds its id
// but returns false.
bool Vst3Plugin::listDeviceIds(std::vector<String>& ids) {
    ids.insert(ids.end(), mClassIds.begin(), mClassIds.end());
    return mClassIds.size() >= 2;
}

PluginInstance* Vst3Plugin::createInstance(int instanceId, String const& classId) {
    base::core::getError()->writeLine(classId);
    String id = resolve(classId);
    // Read once, so the function called below is the one tested for null even if another is set
    // meanwhile.
    InstanceFactory factory = instanceFactory.load();
    if (factory == nullptr)
        throw PluginException(String("No VST 3 instance adapter in this program"));
    return factory(mHost, *this, instanceId, id);
}

Steinberg::PClassInfo Vst3Plugin::getClassInfo(String const& classId) const {
    auto found = mClassInfos.find(classId.getStdString());
    return found != mClassInfos.end() ? found->second : Steinberg::PClassInfo{};
}

Steinberg::PClassInfo2 Vst3Plugin::getClassInfo2(String const& classId) const {
    auto found = mClassInfos2.find(classId.getStdString());
    return found != mClassInfos2.end() ? found->second : Steinberg::PClassInfo2{};
}

int32_t Vst3Plugin::getClassCardinality(String const& classId) const {
    return getClassInfo(classId).cardinality;
}

String Vst3Plugin::getClassName(String const& classId) const {
    Steinberg::PClassInfo info = getClassInfo(classId);
    return fieldText(info.name, sizeof info.name);
}

String Vst3Plugin::getClassVersion(String const& classId) const {
    Steinberg::PClassInfo2 info = getClassInfo2(classId);
    return fieldText(info.version, sizeof info.version);
}

String Vst3Plugin::getSdkVersion(String const& classId) const {
    Steinberg::PClassInfo2 info = getClassInfo2(classId);
    return fieldText(info.sdkVersion, sizeof info.sdkVersion);
}

String Vst3Plugin::getClassSubCategories(String const& classId) const {
    Steinberg::PClassInfo2 info = getClassInfo2(classId);
    return fieldText(info.subCategories, sizeof info.subCategories);
}

String Vst3Plugin::getClassDeviceType(String const& classId) const {
    std::vector<String> parts;
    getClassSubCategories(classId).separate(parts, base::core::Char('|'));
    return parts.empty() ? String() : parts.front();
}

String Vst3Plugin::getClassCategory(String const& classId) const {
    String subCategories = getClassSubCategories(classId);
    std::vector<String> parts;
    subCategories.separate(parts, base::core::Char('|'));
    StringBuilder joined;
    // Part 0 is the device type and is skipped. With a single part the loop does not run, the
    // joined text stays empty and the whole text is returned.
    for (size_t i = 1; i < parts.size(); ++i) {
        if (i > 1)
            joined.append(" / ");
        joined.append(parts[i]);
    }
    String category(joined);
    return category.isEmpty() ? subCategories : category;
}

String Vst3Plugin::getVendor() const {
    Steinberg::PFactoryInfo info = getFactoryInfo();
    return fieldText(info.vendor, sizeof info.vendor);
}

String Vst3Plugin::getVendorUrl() const {
    Steinberg::PFactoryInfo info = getFactoryInfo();
    return fieldText(info.url, sizeof info.url);
}

String Vst3Plugin::getVendorEmail() const {
    Steinberg::PFactoryInfo info = getFactoryInfo();
    return fieldText(info.email, sizeof info.email);
}

PluginMetadata* Vst3Plugin::getMetadata(String const& classId) {
    // Resolved first, so that the metadata carries the real id even when the caller gave an empty
    // one.
    String id = resolve(classId);
    String deviceType = getClassDeviceType(id);
    // "Instrument" gives 1 and "Fx" gives 0, in upper or lower case; another type leaves the list
    // empty.
    std::vector<int32_t> classes;
    if (deviceType.compareToIgnoreCase("instrument") == 0)
        classes.push_back(1);
    else if (deviceType.compareToIgnoreCase("fx") == 0)
        classes.push_back(0);
    return new PluginMetadata(getVendor(), getClassName(id), Vst3PluginApi::getInstance(), id, getClassVersion(id),
                              getClassCategory(id), std::move(classes));
}
