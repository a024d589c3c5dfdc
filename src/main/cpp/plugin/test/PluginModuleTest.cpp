// Plug-in modules and standards: the standard of a file name or number, bundle paths, the loader's
// failures, VST 2 effects and shells and VST 3 factories (our own test modules, built beside the tests),
// instances made through the module and kept by the host, and two real VST 2 plug-ins of Debian's
// dpf-plugins-vst and lsp-plugins-vst.
#include "src/main/cpp/plugin/Plugin.h"
#include "src/main/cpp/plugin/PluginException.h"
#include "src/main/cpp/plugin/test/PluginHostTestSupport.h"
#include "src/main/cpp/plugin/test/TestPluginInstance.h"
#include "src/main/cpp/vst2/Vst2Plugin.h"
#include "src/main/cpp/vst3/Vst3InterfaceIds.h"
#include "src/main/cpp/vst3/Vst3Plugin.h"

#include "base/core/FileStreams.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using plugin_host_test::TestPluginInstance;
using Ids = std::vector<std::string>;

namespace {

// Where the build put our test modules.
std::string testPlugins() {
    // Callers append a bare file name to this, so the directory the build passes in must end with
    // a slash.
    return QUENDA_TEST_PLUGIN_DIR;
}

// Turns the ids into standard strings that gtest can compare and print. The order is kept, so a
// comparison with the result also checks the order in which a module listed them.
Ids strings(std::vector<String> const& ids) {
    Ids result;
    for (String const& id : ids)
        result.push_back(id.getStdString());
    return result;
}

// Runs the work and returns the text of the exception it threw, copied before the exception goes.
// Work that throws nothing gives "no exception", so a test expecting a message fails with readable
// text. Exceptions outside the base class pass through and fail the test in gtest.
template <typename F>
std::string messageOf(F work) {
    try {
        work();
    } catch (base::core::Exception const& e) {
        return e.getMessage().getStdString();
    }
    return "no exception";
}

// A VST 2 instance around the module's effect; it closes the effect when it goes, as the real adapter does.
class Vst2TestInstance : public TestPluginInstance {
public:
    Vst2TestInstance(PluginHost* host, int id, AEffect* effect, int32_t shellId)
        : TestPluginInstance(host, id, VST2_PLUGIN), effect(effect), shellId(shellId) {}
    // The effect's code lives in the module's library, which must still be loaded when this runs.
    // Tests that hold both declare the instance after the module, so that the reverse order of
    // destruction closes the effect first.
    ~Vst2TestInstance() override {
        constexpr int32_t effClose = 1;
        Vst2Plugin::vstDispatch(effect, effClose, 0, 0, nullptr, 0.0f);
    }
    AEffect* effect;
    int32_t shellId;
};

// Hands back a new instance that the caller takes over. The effect and shell id are kept as
// received, so that tests can see what the module passed in.
PluginInstance* makeVst2(PluginHost* host, Vst2Plugin&, int id, int32_t shellId, AEffect* effect) {
    return new Vst2TestInstance(host, id, effect, shellId);
}

PluginInstance* makeVst3(PluginHost* host, Vst3Plugin&, int id, String const& classId) {
    auto* instance = new TestPluginInstance(host, id, PluginInstance::VST3_PLUGIN);
    // The product name carries the class id, which lets a test read back through getProductName()
    // which class the module asked for.
    instance->product = classId.getStdString();
    return instance;
}

// The X server is for the host's own tests below.
class PluginModuleTest : public plugin_host_test::XServerTest {
protected:
    // The factories are static and shared by all modules of a standard, so they must be in place
    // before a test creates its first instance.
    void SetUp() override {
        Vst2Plugin::setInstanceFactory(&makeVst2);
        Vst3Plugin::setInstanceFactory(&makeVst3);
    }
    // Clears the static factories so that nothing made after this test reaches the functions
    // above, then removes the files that file() wrote.
    void TearDown() override {
        Vst2Plugin::setInstanceFactory(nullptr);
        Vst3Plugin::setInstanceFactory(nullptr);
        for (std::string const& file : scratch)
            std::remove(file.c_str());
    }

    // A file under /tmp that the test removes.
    std::string file(std::string const& name, std::string const& bytes) {
        // The process id keeps test processes running at the same time apart. Within one test each
        // name must be different, or the second file overwrites the first.
        std::string path = "/tmp/quenda-module-test-" + std::to_string(getpid()) + "-" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // a loader can read the whole file at once.
        std::ofstream(path, std::ios::binary) << bytes;
        scratch.push_back(path);
        return path;
    }

    std::vector<std::string> scratch;
};

TEST_F(PluginModuleTest, TheStandardOfAFileNameIsItsCaseSensitiveSuffix) {
    struct Case {
        char const* name;
        PluginApi* api;
    };
    // The cases fix the edges: upper case is refused, a name starting with a dot has no standard
    // even with a known suffix, and both ".vst" and ".so" mean VST 2. Comparing pointers works
    // because each standard is a single shared object.
    for (Case c : {Case{"Synth.vst3", Vst3PluginApi::getInstance()}, Case{"Synth.VST3", nullptr},
                   Case{".Synth.vst3", nullptr}, Case{".so", nullptr}, Case{"Delay.vst", Vst2PluginApi::getInstance()},
                   Case{"Delay.so", Vst2PluginApi::getInstance()}, Case{"Delay.dll", nullptr}, Case{"", nullptr}})
        EXPECT_EQ(PluginApi::getForFileName(String(c.name)), c.api) << c.name;
}

TEST_F(PluginModuleTest, StandardsByNumberHaveTheirNamesAndPresetExtensions) {
    PluginApi* vst2 = PluginApi::getForApiType(PluginApiType::Vst2);
    PluginApi* vst3 = PluginApi::getForApiType(PluginApiType::Vst3);
    EXPECT_EQ(vst2->getName(), String("VST 2.4"));
    EXPECT_EQ(vst3->getName(), String("VST 3"));
    // These are plain character pointers, so the text has to be compared; EXPECT_EQ would compare
    // addresses.
    EXPECT_STREQ(vst2->getPresetFileExtension(), "fxb");
    EXPECT_STREQ(vst3->getPresetFileExtension(), "vstpreset");
    EXPECT_EQ(vst3->getApiType(), PluginApiType::Vst3);
    // The value 2 belongs to neither standard; the message must carry the number that was asked
    // for.
    EXPECT_EQ(messageOf([] { PluginApi::getForApiType(static_cast<PluginApiType>(2)); }), "Unknown plugin API type: 2");
}

TEST_F(PluginModuleTest, ABundleDirectoryNamesItsArchitecturesModuleAndARegularFileIsUsedAsGiven) {
    // This file has to exist: with the same suffix, a path that is no regular file is taken for a
    // bundle.
    std::string regular = file("Plain.vst3", "x");
    struct Case {
        std::string path;
        std::string file;
    };
    // The first two bundles need not exist, as the path is built from the name: for "p/Synth.vst3"
    // the last part loses its suffix, giving "Synth", and becomes "Contents/x86_64-linux/Synth.so"
    // below the bundle. The other paths come back unchanged.
    for (Case const& c : {Case{"p/Synth.vst3", "p/Synth.vst3/Contents/x86_64-linux/Synth.so"},
                          Case{"/a/b/Long Name.vst3", "/a/b/Long Name.vst3/Contents/x86_64-linux/Long Name.so"},
                          Case{regular, regular}, Case{"p/a.so", "p/a.so"}, Case{"", ""}})
        EXPECT_EQ(Vst3Plugin::getLinuxDllPath(String(c.path)).getStdString(), c.file) << c.path;
}

TEST_F(PluginModuleTest, LoaderFailuresNameTheirCause) {
    // A 32-bit shared object's header is enough for the loader to refuse it.
    std::string elf32("\x7f"
                      "ELF\x01\x01\x01\x00",
                      8);
    // The lengths are given because the pieces contain zero bytes, at which a plain literal would
    // end. The file comes to 8 + 8 + 8 + 1000 = 1024 bytes. The first literal is split after
    // "\x7f" because the E that follows would be read as another hex digit.
    elf32 += std::string(8, '\0') + std::string("\x03\x00\x03\x00\x01\x00\x00\x00", 8) + std::string(1000, '\0');
    std::string wrong = file("old.so", elf32);
    // The same bytes under the other suffix: being a regular file, it is opened as given and not
    // searched for a module inside.
    std::string wrongBundle = file("old.vst3", elf32);
    std::string noEntry = testPlugins() + "vst2_no_entry.so";
    EXPECT_EQ(messageOf([&] { Vst2PluginApi::getInstance()->loadPlugin(nullptr, String(wrong)); }),
              "Wrong architecture");
    EXPECT_EQ(messageOf([&] { Vst3PluginApi::getInstance()->loadPlugin(nullptr, String(wrongBundle)); }),
              "Wrong architecture");
    EXPECT_EQ(messageOf([&] { Vst2PluginApi::getInstance()->loadPlugin(nullptr, String(noEntry)); }),
              "Not a plug-in file");
    EXPECT_EQ(messageOf([&] { Vst3PluginApi::getInstance()->loadPlugin(nullptr, String(noEntry)); }),
              "Not a plug-in file");
    std::string missing = "/nonexistent/Missing.so";
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // message begins with this prefix. The loader's own reason follows the colon and is left open.
    EXPECT_EQ(messageOf([&] {
                  Vst2PluginApi::getInstance()->loadPlugin(nullptr, String(missing));
              }).rfind("Failed to load VST 2 plug-in /nonexistent/Missing.so: ", 0),
              0u);
    // The message names the bundle that was asked for, not the module path derived from it.
    EXPECT_EQ(messageOf([&] {
                  Vst3PluginApi::getInstance()->loadPlugin(nullptr, String("/nonexistent/M.vst3"));
              }).rfind("Failed to load VST 3 plug-in /nonexistent/M.vst3: ", 0),
              0u);
    // messageOf() catches the base class and cannot tell types apart. Here an exception of another
    // type escapes and fails the test.
    try {
        Vst2PluginApi::getInstance()->loadPlugin(nullptr, String(noEntry));
    } catch (NotAPluginException const&) {
        SUCCEED();
    }
}

TEST_F(PluginModuleTest, AShellListsItsIdsAndAnEmptyShellIsAnError) {
    SmartPtr<Plugin> shell(Vst2PluginApi::getInstance()->loadPlugin(nullptr, String(testPlugins() + "vst2_shell.so")));
    std::vector<String> ids;
    // The answer is true for this shell and for the VST 3 bundle below, and false for a module
    // with a single effect, although that effect's id is still listed.
    EXPECT_TRUE(shell->listDeviceIds(ids));
    EXPECT_EQ(strings(ids), (Ids{"1000", "2000"}));
    EXPECT_EQ(shell->getFileName(), String("vst2_shell.so"));

    // An instance of a shell's plug-in takes its id from the device id.
    SmartPtr<PluginInstance> instance(shell->createInstance(3, String("2000")));
    // The cast holds because makeVst2() made this instance.
    EXPECT_EQ(static_cast<Vst2TestInstance*>(instance.get())->shellId, 2000);
    // The shell id is static state of Vst2Plugin and keeps its value after the instance is made.
    EXPECT_EQ(Vst2Plugin::getCurrentShellPluginId(), 2000);

    // Loading an empty shell succeeds; the error comes only when its ids are listed.
    SmartPtr<Plugin> empty(
        Vst2PluginApi::getInstance()->loadPlugin(nullptr, String(testPlugins() + "vst2_empty_shell.so")));
    // The list still holds the first shell's two ids. Clearing it lets the last check show that
    // the failed call added nothing.
    ids.clear();
    EXPECT_EQ(messageOf([&] { empty->listDeviceIds(ids); }), "Shell plug-in is empty");
    EXPECT_TRUE(ids.empty());
}

TEST_F(PluginModuleTest, AnEffectIsCreatedOnceForListingAndTheNextInstanceReusesIt) {
    std::string path = testPlugins() + "vst2_effect.so";
    SmartPtr<Plugin> module(Vst2PluginApi::getInstance()->loadPlugin(nullptr, String(path)));
    // The counter is looked up in the module's own library, so it counts the effects of the very
    // copy under test.
    auto creations = reinterpret_cast<int (*)()>(dlsym(module->getDynamicLibraryPointer(), "testEffectCreations"));
    ASSERT_NE(creations, nullptr);
    // Counts are compared with this starting value, since the library may have made effects
    // earlier in the same process.
    int before = creations();
    std::vector<String> ids;
    EXPECT_FALSE(module->listDeviceIds(ids));
    EXPECT_EQ(strings(ids), (Ids{"1366639921"}));
    // Listing had to create an effect to learn its id. The first instance takes that effect over,
    // so the count stays at before + 1, and the second needs a new one, giving before + 2.
    EXPECT_EQ(creations(), before + 1);
    SmartPtr<PluginInstance> first(module->createInstance(1, String("")));
    EXPECT_EQ(creations(), before + 1);
    SmartPtr<PluginInstance> second(module->createInstance(2, String("")));
    EXPECT_EQ(creations(), before + 2);
    EXPECT_NE(static_cast<Vst2TestInstance*>(first.get())->effect,
              static_cast<Vst2TestInstance*>(second.get())->effect);

    SmartPtr<PluginMetadata> metadata(module->getMetadata(String("")));
    // Metadata comes back as the base type; the checked cast proves it is the VST 2 kind before
    // its own members are used.
    auto* vst2 = dynamic_cast<Vst2PluginMetadata*>(metadata.get());
    ASSERT_NE(vst2, nullptr);
    EXPECT_EQ(vst2->getVendor(), String("Test Vendor"));
    EXPECT_EQ(vst2->getInputCount(), 2);
    EXPECT_EQ(vst2->getOutputCount(), 2);
    EXPECT_FALSE(vst2->getFlag());
    EXPECT_EQ(vst2->getPluginClasses(), (std::vector<int32_t>{0}));
}

TEST_F(PluginModuleTest, AVst3BundleListsItsAudioModuleClassesAndDescribesThem) {
    std::string bundle = testPlugins() + "TestBundle.vst3";
    SmartPtr<Plugin> module(Vst3PluginApi::getInstance()->loadPlugin(nullptr, String(bundle)));
    auto* vst3 = static_cast<Vst3Plugin*>(module.get());
    EXPECT_EQ(module->getPath(), String(bundle));
    std::vector<String> ids;
    EXPECT_TRUE(module->listDeviceIds(ids));
    std::string const delay = "0123456789ABCDEF0F1E2D3C4B5A6978";
    std::string const spatial = "FEDCBA9876543210A0B0C0D0E0F00001";
    EXPECT_EQ(strings(ids), (Ids{delay, spatial}));
    EXPECT_NE(vst3->getFactory2(), nullptr);
    // This factory offers the second interface but not the third, which the module reports as null
    // and not as an error.
    EXPECT_EQ(vst3->getFactory3(), nullptr);
    EXPECT_EQ(vst3->getVendor(), String("Test Vendor"));
    EXPECT_EQ(vst3->getVendorEmail(), String("test@example.invalid"));

    struct Case {
        std::string id;
        char const* name;
        char const* deviceType;
        char const* category;
        char const* version;
    };
    // The last two cases are an empty id and one the factory does not know: both give empty texts
    // and throw nothing.
    for (Case const& c : {Case{delay, "Test Delay", "Fx", "Delay / Stereo", "1.2.3"},
                          Case{spatial, "Test Spatial", "Spatial", "Spatial", "0.9"}, Case{"", "", "", "", ""},
                          Case{"11111111222222223333333344444444", "", "", "", ""}}) {
        String id(c.id);
        EXPECT_EQ(vst3->getClassName(id), String(c.name)) << c.id;
        EXPECT_EQ(vst3->getClassDeviceType(id), String(c.deviceType)) << c.id;
        EXPECT_EQ(vst3->getClassCategory(id), String(c.category)) << c.id;
        EXPECT_EQ(vst3->getClassVersion(id), String(c.version)) << c.id;
    }
    SmartPtr<PluginMetadata> fx(module->getMetadata(String(delay)));
    EXPECT_EQ(fx->getPluginClasses(), (std::vector<int32_t>{0}));
    EXPECT_EQ(fx->getCategory(), String("Delay / Stereo"));
    EXPECT_EQ(fx->getIdentifier(), String(delay));
    SmartPtr<PluginMetadata> other(module->getMetadata(String(spatial)));
    EXPECT_EQ(other->getPluginClasses(), (std::vector<int32_t>{0}));
    EXPECT_EQ(other->getName(), String("Test Spatial"));

    // Creating a VST 3 instance writes the class id and a line break to standard error, so the
    // capture has to start before the call.
    testing::internal::CaptureStderr();
    SmartPtr<PluginInstance> instance(module->createInstance(4, String(spatial)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), spatial + "\n");
    EXPECT_EQ(instance->getProductName(), String(spatial));

    // The module holds its factory once through each interface it was asked for, and let it go.
    auto references = reinterpret_cast<int (*)()>(dlsym(module->getDynamicLibraryPointer(), "testFactoryReferences"));
    ASSERT_NE(references, nullptr);
    // The test holds the module's only SmartPtr here, so clearing it releases the module. The
    // count must drop by two, for the plain factory and its second interface; the third was never
    // obtained. The counter is called again afterwards, so the library must still be mapped then.
    int held = references();
    module = nullptr;
    EXPECT_EQ(references(), held - 2);
}

TEST_F(PluginModuleTest, TheInterfaceIdentifiersHaveThePublishedValues) {
    // Stored as four numbers, most significant byte first.
    EXPECT_EQ(Steinberg::FUnknown_iid.toString(), "00000000"
                                                  "00000000"
                                                  "C0000000"
                                                  "00000046");
    struct Case {
        Steinberg::FUID const& id;
        char const* text;
    };
    for (Case const& c : {Case{Steinberg::FObject_iid, "00000000000000000000000000000000"},
                          Case{Steinberg::IPluginFactory_iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
                          Case{Steinberg::IPluginFactory2_iid, "0007B650F24B4C0BA464EDB9F00B2ABB"},
                          Case{Steinberg::IPluginFactory3_iid, "4555A2ABC1234E579B12291036878931"},
                          Case{Steinberg::Vst::IComponent_iid, "E831FF31F2D54301928EBBEE25697802"},
                          Case{Presonus::IPlugInViewScaling_iid, "65ED96908AC445258AADEF7A72EA703F"},
                          Case{Waves::Vst3::IRecordListener_iid, "CFCB7A3FA2CE4E79B17CA6F259BFA939"},
                          Case{Waves::Vst3::IAudioInterfaceListener_iid, "9EEA720FC52D444889A8EEC1D266D041"},
                          Case{Quenda::Vst3::IPresetFileLoading_iid, "4CC8087747B04A8385A71AD49DDE6F72"},
                          Case{Quenda::Vst3::IPresetContainerFileLoading_iid, "8B4BC7F6C3AA493F872DA5B4D779DAEB"},
                          Case{Quenda::Vst3::IRemoteControlsListener_iid, "BDEF00AE67534146B1587E9B13ABC96B"}})
        EXPECT_EQ(c.id.toString(), c.text);
    // One table of them all, the identifiers apart from FObject's all different.
    int count = 0;
    vst3::InterfaceId const* all = vst3::getInterfaceIds(count);
    // Both functions must report the same number of entries, and a new interface changes the 68
    // below.
    EXPECT_EQ(count, vst3::initVst3InterfaceIds());
    EXPECT_EQ(count, 68);
    // Entry 0 is left out, and each later pair is compared once. A pair is excused only when its
    // second entry is the view scaling interface, which shares an identifier on purpose; as the
    // first entry it is still compared with those after it.
    for (int i = 1; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            bool sameByDesign = std::string(all[j].name) == "Presonus::IPlugInViewScaling";
            if (!sameByDesign) {
                EXPECT_FALSE(*all[i].id == *all[j].id) << all[i].name << " " << all[j].name;
            }
        }
    }
}

using PluginHostModulesTest = PluginModuleTest;

// Modules are compared by address: asking again for the same standard and path must give the same
// object, so three requests leave two modules. The alias gives these tests a suite name of their
// own on the same fixture.
TEST_F(PluginHostModulesTest, TheHostKeepsOneModulePerStandardAndPathAndRegistersWhatItCreates) {
    ASSERT_TRUE(serverStarted);
    SmartPtr<PluginHost> host(new PluginHost(false));
    String effect(testPlugins() + "vst2_effect.so");
    String bundle(testPlugins() + "TestBundle.vst3");
    Plugin* module = host->getPlugin(PluginApiType::Vst2, effect);
    EXPECT_EQ(host->getPlugin(PluginApiType::Vst2, effect), module);
    EXPECT_NE(host->getPlugin(PluginApiType::Vst3, bundle), module);
    EXPECT_EQ(host->getPlugins().size(), 2u);

    PluginInstance* instance = host->createPluginInstance(7, PluginApiType::Vst2, effect, String(""));
    EXPECT_EQ(host->getPluginInstance(7), instance);
    EXPECT_EQ(instance->getState(), PluginInstance::OPEN);
    testing::internal::CaptureStderr();
    PluginInstance* vst3 =
        host->createPluginInstance(8, PluginApiType::Vst3, bundle, String("0123456789ABCDEF0F1E2D3C4B5A6978"));
    // Ends the capture and drops the class id that was written; gtest allows only one capture of
    // standard error at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(host->getPluginInstance(8), vst3);
    // Both instances came from modules the host already kept, so creating them added none.
    EXPECT_EQ(host->getPlugins().size(), 2u);
    EXPECT_EQ(messageOf([&] {
                  host->createPluginInstance(9, PluginApiType::Vst2, String("/nonexistent.so"), String(""));
              }).rfind("Failed to load VST 2 plug-in", 0),
              0u);
    // A failed creation must leave nothing registered under its number.
    EXPECT_EQ(host->getPluginInstance(9), nullptr);
    host->destroyPluginInstance(instance);
    // The instance pointer may no longer be used here, so the check goes by number.
    EXPECT_EQ(host->getPluginInstance(7), nullptr);
}

// Real VST 2 plug-ins: a self-contained one and a stub that loads a large shared core.
TEST_F(PluginModuleTest, RealVst2PluginsListTheirOwnId) {
#if defined(__SANITIZE_ADDRESS__)
    // What foreign plug-in code allocates for the life of the process is not ours to report.
    __lsan::ScopedDisabler foreignAllocations;
#endif
    for (char const* path : {"/usr/lib/vst/3BandEQ-vst.so", "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so"}) {
        // A missing plug-in fails the test and ends it, with the packages to install in the
        // message; it is not skipped.
        ASSERT_EQ(access(path, R_OK), 0) << path << " is missing: install dpf-plugins-vst and lsp-plugins-vst";
        SmartPtr<Plugin> module(Vst2PluginApi::getInstance()->loadPlugin(nullptr, String(path)));
        std::vector<String> ids;
        EXPECT_FALSE(module->listDeviceIds(ids)) << path;
        // Stops here unless there is exactly one id, as ids[0] is read below.
        ASSERT_EQ(ids.size(), 1u) << path;
        SmartPtr<PluginInstance> instance(module->createInstance(1, String("")));
        AEffect* effect = static_cast<Vst2TestInstance*>(instance.get())->effect;
        EXPECT_EQ(effect->magic, kEffectMagic) << path;
        EXPECT_NE(effect->uniqueID, 0) << path;
        // The listed id must be the effect's own number written in decimal, the same form the test
        // effect and shell use above.
        EXPECT_EQ(ids[0], String::fromInt(effect->uniqueID)) << path;
    }
}

} // namespace
