/*
 * Checks two kinds of process-wide set-up: LLVM's host target and passes, and the registration of
 * the vorta, vorta_cache and vorta_test modules into a model. The LLVM tests initialize first and
 * then query LLVM's own registries. The project tests each build a model, pass it to
 * VortaProject::init and hand it to one shared check, which compares what the model finds by name
 * and id with what the module singletons return. Because those singletons outlive a single test,
 * the last test does its work in a child process, where it can first confirm that nothing is
 * registered yet.
 */
#include "app/vorta/src/main/cpp/Jit.h"
#include "app/vorta/src/main/cpp/VortaProject.h"
#include "model-gen/vorta/VortaBoolPropertyClass.h"
#include "model-gen/vorta/VortaFloatPropertyClass.h"
#include "model-gen/vorta/VortaIntegerPropertyClass.h"
#include "model-gen/vorta/VortaModule.h"
#include "model-gen/vorta/VortaPropertyClass.h"
#include "model-gen/vorta_cache/PortInfoClass.h"
#include "model-gen/vorta_cache/PortKindDefinition.h"
#include "model-gen/vorta_cache/VortaCacheModule.h"
#include "model-gen/vorta_cache/VortaCompilerCacheEntryClass.h"
#include "model-gen/vorta_cache/VortaPanelReferenceClass.h"
#include "model-gen/vorta_test/ExecutionTestAudioClass.h"
#include "model-gen/vorta_test/ExecutionTestCaseClass.h"
#include "model-gen/vorta_test/ExecutionTestEventClass.h"
#include "model-gen/vorta_test/VortaTestModule.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/EnumValueDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModuleDefinition.h"

#include <gtest/gtest.h>

#include <llvm/MC/TargetRegistry.h>
#include <llvm/PassRegistry.h>
#include <llvm/Support/Host.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Target/TargetOptions.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;

namespace {

TEST(JitTest, InitializingTwiceLeavesTheHostTargetUsable) {
    vorta::Jit::initializeLLVM();
    vorta::Jit::initializeLLVM();

    // The process triple describes code that can be loaded into this running process, which can
    // differ from the operating system's default, for example in a 32-bit process on a 64-bit
    // system.
    std::string const triple = llvm::sys::getProcessTriple();
    std::string error;
    llvm::Target const* target = llvm::TargetRegistry::lookupTarget(triple, error);
    // On failure lookupTarget returns null and puts the reason in error. The assertion ends the
    // test here because the lines below dereference target.
    ASSERT_NE(target, nullptr) << error;
    // A successful lookup only proves that the target's basic info is registered. The target
    // machine, the assembly parser and the assembler backend are each registered by a separate
    // LLVM call, so each is checked on its own.
    EXPECT_TRUE(target->hasTargetMachine());
    EXPECT_TRUE(target->hasMCAsmParser());
    EXPECT_TRUE(target->hasMCAsmBackend());

    // A machine for the host processor needs the target's code generator and machine-code layer.
    std::unique_ptr<llvm::TargetMachine> machine(target->createTargetMachine(
        triple, llvm::sys::getHostCPUName(), "", llvm::TargetOptions(), llvm::Reloc::Static));
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->getTargetTriple().str(), triple);
}

TEST(JitTest, InitializationFillsThePassRegistry) {
    vorta::Jit::initializeLLVM();
    llvm::PassRegistry* registry = llvm::PassRegistry::getPassRegistry();
    // Passes are looked up by their command-line argument name, and getPassInfo returns null for a
    // name nobody registered. The four names are passes from different LLVM libraries, so leaving
    // out one library's initialization shows up under its own name.
    for (char const* pass : {"instcombine", "loop-vectorize", "globalopt", "verify"})
        EXPECT_NE(registry->getPassInfo(llvm::StringRef(pass)), nullptr) << pass;
}

// Keeps the module's own dependency order, so callers compare the order as well as the names.
std::vector<std::string> dependencyNames(pindra::core::ModuleDefinition const* module) {
    std::vector<std::string> names;
    for (auto const& dependency : module->getDependencies())
        names.push_back(dependency->getName().getStdString());
    return names;
}

// Expects VortaProject::init to have run on this very model, as the singletons are compared with
// its contents. A failed ASSERT returns from this helper only, and the calling test carries on
// after it.
void expectTheThreeModules(pindra::core::Model* model) {
    pindra::core::ModuleDefinition* vortaModule = model->getModuleDefinition(String("vorta"));
    pindra::core::ModuleDefinition* cacheModule = model->getModuleDefinition(String("vorta_cache"));
    pindra::core::ModuleDefinition* testModule = model->getModuleDefinition(String("vorta_test"));
    ASSERT_NE(vortaModule, nullptr);
    ASSERT_NE(cacheModule, nullptr);
    ASSERT_NE(testModule, nullptr);
    // Pointer equality, not just equal names: a model holding its own copy of a module while the
    // singleton pointed to another would fail here.
    EXPECT_EQ(vortaModule, vorta::VortaModule::getInstance());
    EXPECT_EQ(cacheModule, vorta_cache::VortaCacheModule::getInstance());
    EXPECT_EQ(testModule, vorta_test::VortaTestModule::getInstance());

    // The size is asserted first so that index 0 is valid. Only vorta lists the core module
    // directly; the other two name just the vorta modules they build on.
    ASSERT_EQ(vortaModule->getDependencies().size(), 1u);
    EXPECT_EQ(vortaModule->getDependencies()[0].get(), model->getCoreModuleDefinition());
    EXPECT_EQ(dependencyNames(cacheModule), std::vector<std::string>{"vorta"});
    EXPECT_EQ(dependencyNames(testModule), (std::vector<std::string>{"vorta", "vorta_cache"}));

    pindra::core::EnumDefinition* portKind = model->getEnumDefinition(String("vorta_cache.port_kind"));
    ASSERT_NE(portKind, nullptr);
    EXPECT_EQ(portKind, model->getEnumDefinition(2431));
    EXPECT_EQ(portKind, vorta_cache::VortaCacheModule::getInstance()->getPortKindEnum());
    // Pairs of name and id in definition order, so a renumbered value such as event becoming 3
    // fails, and so does a mere reordering.
    std::vector<std::pair<std::string, int32_t>> values;
    for (auto const& value : portKind->getValueDefinitions())
        values.emplace_back(value->getName().getStdString(), value->getId());
    EXPECT_EQ(values, (std::vector<std::pair<std::string, int32_t>>{{"audio", 1}, {"event", 2}, {"value", 3}}));
    EXPECT_EQ(portKind, vorta_cache::PortKindDefinition::getInstance());

    // Each module's classes in registration order, each the getter's definition and the one the model
    // finds by id and by qualified name.
    struct Expected {
        pindra::core::ModuleDefinition* module;
        // Each entry is the definition from the module's getter, then its qualified name and its
        // id.
        std::vector<std::pair<pindra::core::ClassDefinition*, std::pair<char const*, int32_t>>> classes;
    };
    auto* vortaOne = vorta::VortaModule::getInstance();
    auto* cacheOne = vorta_cache::VortaCacheModule::getInstance();
    auto* testOne = vorta_test::VortaTestModule::getInstance();
    // Registration order follows neither the ids nor the inheritance: vorta's ids run 3368, 3366,
    // 3365, 3367, and the base class vorta_property comes last. A class added to a module needs
    // its row at the matching position.
    Expected const expected[] = {
        {vortaOne,
         {{vortaOne->getVortaBoolPropertyClass(), {"vorta.vorta_bool_property", 3368}},
          {vortaOne->getVortaIntegerPropertyClass(), {"vorta.vorta_integer_property", 3366}},
          {vortaOne->getVortaFloatPropertyClass(), {"vorta.vorta_float_property", 3365}},
          {vortaOne->getVortaPropertyClass(), {"vorta.vorta_property", 3367}}}},
        {cacheOne,
         {{cacheOne->getVortaPanelReferenceClass(), {"vorta_cache.vorta_panel_reference", 3393}},
          {cacheOne->getVortaCompilerCacheEntryClass(), {"vorta_cache.vorta_compiler_cache_entry", 2427}},
          {cacheOne->getPortInfoClass(), {"vorta_cache.port_info", 2428}}}},
        {testOne,
         {{testOne->getExecutionTestAudioClass(), {"vorta_test.execution_test_audio", 2426}},
          {testOne->getExecutionTestCaseClass(), {"vorta_test.execution_test_case", 2429}},
          {testOne->getExecutionTestEventClass(), {"vorta_test.execution_test_event", 2430}}}},
    };
    for (Expected const& e : expected) {
        SCOPED_TRACE(e.module->getName().getStdString());
        auto const& registered = e.module->getClassDefinitions();
        // Equal sizes make index i valid in both lists; without the assertion an extra registered
        // class would read past the end of e.classes.
        ASSERT_EQ(registered.size(), e.classes.size());
        for (size_t i = 0; i < registered.size(); ++i) {
            pindra::core::ClassDefinition* definition = e.classes[i].first;
            SCOPED_TRACE(e.classes[i].second.first);
            EXPECT_EQ(registered[i].get(), definition);
            EXPECT_EQ(definition->getFullName().getStdString(), e.classes[i].second.first);
            EXPECT_EQ(definition->getId(), e.classes[i].second.second);
            // Both lookups must lead back to the same object: for the first row, 3368 and
            // "vorta.vorta_bool_property" both give the bool property's definition.
            EXPECT_EQ(model->getClassDefinition(e.classes[i].second.second), definition);
            EXPECT_EQ(model->getClassDefinition(String(e.classes[i].second.first)), definition);
        }
    }
    // One class per module is enough to tie the module's getter to the class's own singleton.
    EXPECT_EQ(vortaOne->getVortaFloatPropertyClass(), vorta::VortaFloatPropertyClass::getInstance());
    EXPECT_EQ(cacheOne->getPortInfoClass(), vorta_cache::PortInfoClass::getInstance());
    EXPECT_EQ(testOne->getExecutionTestCaseClass(), vorta_test::ExecutionTestCaseClass::getInstance());
    // The parents: "object" for the property base and the classes of the other two modules, the base for
    // the three kinds of property.
    pindra::core::ClassDefinition* object = model->getCoreModuleDefinition()->getObjectClassDefinition();
    EXPECT_EQ(vortaOne->getVortaPropertyClass()->getParentClass(), object);
    EXPECT_EQ(vortaOne->getVortaBoolPropertyClass()->getParentClass(), vortaOne->getVortaPropertyClass());
    EXPECT_EQ(cacheOne->getPortInfoClass()->getParentClass(), object);
    EXPECT_EQ(testOne->getExecutionTestEventClass()->getParentClass(), object);
    EXPECT_TRUE(vortaOne->getVortaPropertyClass()->isAbstract());
    EXPECT_TRUE(cacheOne->getVortaCompilerCacheEntryClass()->hasDefaultConstructor());
    EXPECT_TRUE(testOne->getExecutionTestCaseClass()->hasDefaultConstructor());
    EXPECT_FALSE(cacheOne->getPortInfoClass()->hasDefaultConstructor());
}

TEST(VortaProjectTest, InitRegistersTheThreeModulesIntoAFreshModel) {
    SmartPtr<pindra::core::Model> model(new pindra::core::Model());
    vorta::VortaProject::init(model.get());
    EXPECT_EQ(vorta::VortaProject::getModel(), model.get());
    expectTheThreeModules(model.get());
}

TEST(VortaProjectTest, InitIntoASecondModelMovesTheModulesThere) {
    SmartPtr<pindra::core::Model> first(new pindra::core::Model());
    vorta::VortaProject::init(first.get());
    first = nullptr; // the project keeps it, and with it the modules

    SmartPtr<pindra::core::Model> second(new pindra::core::Model());
    vorta::VortaProject::init(second.get());
    EXPECT_EQ(vorta::VortaProject::getModel(), second.get());
    // The singletons must now match what the second model holds, so modules still tied only to the
    // first would fail.
    expectTheThreeModules(second.get());
}

TEST(VortaProjectTest, AVortaModuleRegisteredBeforeInitIsKept) {
    SmartPtr<pindra::core::Model> model(new pindra::core::Model());
    vorta::VortaProject::init(model.get());
    // Remembered before the repeated registration, so that a replaced module can be told from a
    // kept one.
    pindra::core::ModuleDefinition* vortaModule = vorta::VortaModule::getInstance();

    // As at start-up: the common atoms have registered "vorta" already when the project is set up.
    vorta::VortaModule::registerModule(model.get());
    vorta::VortaProject::init(model.get());
    // Counted over the whole list, because a lookup by name returns a single module and would hide
    // a duplicate.
    int vortaCount = 0;
    for (auto const& module : model->getModuleDefinitions())
        vortaCount += module->getName() == String("vorta") ? 1 : 0;
    EXPECT_EQ(vortaCount, 1);
    EXPECT_EQ(model->getModuleDefinition(String("vorta")), vortaModule);
    EXPECT_EQ(model->getModuleDefinitionCount(), 4u); // the core module and the three
    expectTheThreeModules(model.get());
}

// Registration is once per process, so this runs in a child of its own, on a model of its own.
std::string registerTheTestModuleAlone() {
    // Failures are gathered as text, one line each, because the parent process sees only the
    // child's exit code and stderr. Later checks still run after a failed one.
    std::string problems;
    auto expect = [&](bool condition, char const* what) {
        if (!condition)
            problems += std::string(what) + "\n";
    };
    // Preconditions: if anything were registered already, the order and dependency checks below
    // would prove nothing about registering vorta_test alone.
    expect(!vorta::VortaModule::hasBeenRegistered() && vorta::VortaModule::getInstance() == nullptr, "vorta before");
    expect(!vorta_cache::VortaCacheModule::hasBeenRegistered(), "vorta_cache before");
    expect(!vorta_test::VortaTestModule::hasBeenRegistered(), "vorta_test before");
    SmartPtr<pindra::core::Model> model(new pindra::core::Model());
    // Registered twice on purpose: the second call must add nothing, so the list below still has
    // to hold exactly four modules.
    vorta_test::VortaTestModule::registerModule(model.get());
    vorta_test::VortaTestModule::registerModule(model.get());
    std::vector<std::string> names;
    for (auto const& module : model->getModuleDefinitions())
        names.push_back(module->getName().getStdString());
    // Each module comes after those it depends on: core, then vorta, then vorta_cache, which needs
    // vorta, then vorta_test, which needs both.
    expect(names == std::vector<std::string>{"core", "vorta", "vorta_cache", "vorta_test"},
           "the modules or their order");
    expect(dependencyNames(model->getModuleDefinition(String("vorta_test"))) ==
               std::vector<std::string>{"vorta", "vorta_cache"},
           "the dependencies of vorta_test");
    // Id 2427 belongs to vorta_cache, which was never registered by name here, so finding it shows
    // that the dependency's classes came along too.
    expect(model->getClassDefinition(2427) == vorta_cache::VortaCompilerCacheEntryClass::getInstance(),
           "the entry's class by id");
    return problems;
}

TEST(VortaModuleDeathTest, RegisteringTheTestModuleAloneBringsTheOtherTwoOnce) {
    // The threadsafe style starts the test binary anew for the child, so its static state begins
    // unset. A plain fork would inherit the modules that earlier tests registered in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No problems means exit code 0, and any problem text means 1. std::_Exit skips static
    // destructors and exit handlers, so tear-down cannot change the result; the text is not lost,
    // since stderr is unbuffered.
    EXPECT_EXIT(
        {
            std::string problems = registerTheTestModuleAlone();
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
