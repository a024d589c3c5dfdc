// The onset-finder library as hosts see it: its one exported symbol, its descriptor through the Vamp C
// interface, and the Vamp SDK's own host loading it from VAMP_PATH.
#include "analysis/test/AnalysisTestSupport.h"

#include <vamp/vamp.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <sstream>

namespace {

using namespace analysis::test;

TEST(OnsetFinderLibrary, ExportsOnlyTheVersionedDescriptorFunction) {
    // --defined-only drops imported symbols, which have no address column, so each line splits
    // into address, type and name below.
    std::string const symbols = quenda_test::shellOutput(std::string("nm -D --defined-only ") + ONSET_FINDER_PATH);
    std::vector<std::string> names;
    for (std::string const& line : splitLines(symbols)) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (type != "A") // the version node itself is an absolute symbol
            names.push_back(type + " " + name);
    }
    // T is a global function in the text section, and @@ marks the default version of the symbol.
    // Comparing the whole list makes an additional export fail the test.
    EXPECT_EQ(names, std::vector<std::string>{"T vampGetPluginDescriptor@@ONSET_FINDER_ABI_1.0"}) << symbols;
    EXPECT_NE(symbols.find("A ONSET_FINDER_ABI_1.0"), std::string::npos) << symbols;
}

TEST(OnsetFinderLibrary, NeedsNoX11) {
    for (char const* path : {ONSET_FINDER_PATH, QUENDA_VAMPHOST_PATH}) {
        std::string const dynamic = quenda_test::shellOutput(std::string("readelf -d ") + path);
        // The two negative checks would also pass on empty output, so this one first makes sure
        // that readelf listed some dependencies.
        EXPECT_NE(dynamic.find("NEEDED"), std::string::npos) << path;
        EXPECT_EQ(dynamic.find("libX11"), std::string::npos) << path << "\n" << dynamic;
        EXPECT_EQ(dynamic.find("libxcb"), std::string::npos) << path << "\n" << dynamic;
    }
}

TEST(OnsetFinderLibrary, DescriptorThroughTheVampCInterface) {
    // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here with a dlerror
    // text and not at a later call.
    void* library = dlopen(ONSET_FINDER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto const get = reinterpret_cast<VampGetPluginDescriptorFunction>(dlsym(library, "vampGetPluginDescriptor"));
    ASSERT_NE(get, nullptr);
    // The arguments are the host's API version and the plug-in index. Index 1 is past the only
    // plug-in and API version 0 is not supported; both give null.
    EXPECT_EQ(get(2, 1), nullptr);
    EXPECT_EQ(get(0, 0), nullptr);
    VampPluginDescriptor const* d = get(2, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->identifier, "OnsetFinder");
    EXPECT_STREQ(d->name, "Onset Finder");
    EXPECT_STREQ(d->description, "Detect transients");
    EXPECT_EQ(d->vampApiVersion, 2u);
    EXPECT_EQ(d->pluginVersion, 2);
    // Fatal on a mismatch, because the lines below index the first two parameters.
    ASSERT_EQ(d->parameterCount, 2u);
    EXPECT_STREQ(d->parameters[0]->identifier, "RaiseThreshold");
    EXPECT_EQ(d->parameters[0]->defaultValue, 12.0f);
    EXPECT_STREQ(d->parameters[1]->identifier, "NoiseFloor");
    EXPECT_EQ(d->parameters[1]->defaultValue, -60.0f);
    EXPECT_STREQ(d->parameters[1]->unit, "dB");
    EXPECT_EQ(d->programCount, 0u);

    VampPluginHandle handle = d->instantiate(d, 48000.0f);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(d->inputDomain, vampTimeDomain);
    EXPECT_EQ(d->getPreferredBlockSize(handle), 65536u);
    // A preferred step of 0 leaves the choice to the host; initialise below gets the block size as
    // its step.
    EXPECT_EQ(d->getPreferredStepSize(handle), 0u);
    EXPECT_EQ(d->getMinChannelCount(handle), 1u);
    EXPECT_EQ(d->getMaxChannelCount(handle), 1u);
    EXPECT_EQ(d->getOutputCount(handle), 1u);
    VampOutputDescriptor* output = d->getOutputDescriptor(handle, 0);
    ASSERT_NE(output, nullptr);
    EXPECT_STREQ(output->identifier, "transients");
    EXPECT_EQ(output->sampleType, vampVariableSampleRate);
    // The host hands each output descriptor back to the plug-in, which frees it with its own
    // allocator.
    d->releaseOutputDescriptor(output);
    // Two channels are refused with 0. The refusal leaves the handle usable: the next call
    // initialises it with one channel.
    EXPECT_EQ(d->initialise(handle, 2, 65536, 65536), 0);
    EXPECT_EQ(d->initialise(handle, 1, 65536, 65536), 1);
    // The handle goes before the library, since both cleanup and the descriptor d live in the
    // mapped image that dlclose may unmap.
    d->cleanup(handle);
    dlclose(library);
}

TEST(OnsetFinderLibrary, TheSdkHostListsItFromVampPath) {
    TemporaryDirectory dir;
    ProgramResult const listed = runProgram({"vamp-simple-host", "--list-ids"}, dir.path(), foreignHostEnvironment());
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The key is made of the library's file name without its extension and the plug-in identifier,
    // so renaming either one breaks this line.
    EXPECT_NE(listed.out.find("vamp:onset-finder:OnsetFinder\n"), std::string::npos) << listed.out << listed.err;
    // The example plug-ins are there as well: the path is searched as a whole.
    EXPECT_NE(listed.out.find("vamp:vamp-example-plugins:percussiononsets\n"), std::string::npos) << listed.out;
}

} // namespace
