#include "app/vorta/src/main/cpp/Jit.h"
#include "app/vorta/src/main/cpp/VortaCacheModule.h"
#include "app/vorta/src/main/cpp/VortaModule.h"
#include "app/vorta/src/main/cpp/VortaProject.h"
#include "app/vorta/src/main/cpp/VortaTestModule.h"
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

#include <memory>
#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;

namespace {

TEST(JitTest, InitializingTwiceLeavesTheHostTargetUsable) {
    vorta::Jit::initializeLLVM();
    vorta::Jit::initializeLLVM();

    std::string const triple = llvm::sys::getProcessTriple();
    std::string error;
    llvm::Target const* target = llvm::TargetRegistry::lookupTarget(triple, error);
    ASSERT_NE(target, nullptr) << error;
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
    for (char const* pass : {"instcombine", "loop-vectorize", "globalopt", "verify"})
        EXPECT_NE(registry->getPassInfo(llvm::StringRef(pass)), nullptr) << pass;
}

std::vector<std::string> dependencyNames(pindra::core::ModuleDefinition const* module) {
    std::vector<std::string> names;
    for (auto const& dependency : module->getDependencies())
        names.push_back(dependency->getName().getStdString());
    return names;
}

void expectTheThreeModules(pindra::core::Model* model) {
    pindra::core::ModuleDefinition* vortaModule = model->getModuleDefinition(String("vorta"));
    pindra::core::ModuleDefinition* cacheModule = model->getModuleDefinition(String("vorta_cache"));
    pindra::core::ModuleDefinition* testModule = model->getModuleDefinition(String("vorta_test"));
    ASSERT_NE(vortaModule, nullptr);
    ASSERT_NE(cacheModule, nullptr);
    ASSERT_NE(testModule, nullptr);
    EXPECT_EQ(vortaModule, vorta::VortaModule::getInstance());
    EXPECT_EQ(cacheModule, vorta_cache::VortaCacheModule::getInstance());
    EXPECT_EQ(testModule, vorta_test::VortaTestModule::getInstance());

    ASSERT_EQ(vortaModule->getDependencies().size(), 1u);
    EXPECT_EQ(vortaModule->getDependencies()[0].get(), model->getCoreModuleDefinition());
    EXPECT_EQ(dependencyNames(cacheModule), std::vector<std::string>{"vorta"});
    EXPECT_EQ(dependencyNames(testModule), (std::vector<std::string>{"vorta", "vorta_cache"}));

    pindra::core::EnumDefinition* portKind = model->getEnumDefinition(String("vorta_cache.port_kind"));
    ASSERT_NE(portKind, nullptr);
    EXPECT_EQ(portKind, model->getEnumDefinition(2431));
    EXPECT_EQ(portKind, vorta_cache::VortaCacheModule::getInstance()->getPortKindEnum());
    std::vector<std::pair<std::string, int32_t>> values;
    for (auto const& value : portKind->getValueDefinitions())
        values.emplace_back(value->getName().getStdString(), value->getId());
    EXPECT_EQ(values, (std::vector<std::pair<std::string, int32_t>>{{"audio", 1}, {"event", 2}, {"value", 3}}));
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
    expectTheThreeModules(second.get());
}

TEST(VortaProjectTest, AVortaModuleRegisteredBeforeInitIsKept) {
    SmartPtr<pindra::core::Model> model(new pindra::core::Model());
    vorta::VortaProject::init(model.get());
    pindra::core::ModuleDefinition* vortaModule = vorta::VortaModule::getInstance();

    // As at start-up: the common atoms have registered "vorta" already when the project is set up.
    vorta::VortaModule::registerModule(model.get());
    vorta::VortaProject::init(model.get());
    int vortaCount = 0;
    for (auto const& module : model->getModuleDefinitions())
        vortaCount += module->getName() == String("vorta") ? 1 : 0;
    EXPECT_EQ(vortaCount, 1);
    EXPECT_EQ(model->getModuleDefinition(String("vorta")), vortaModule);
    EXPECT_EQ(model->getModuleDefinitionCount(), 4u); // the core module and the three
    expectTheThreeModules(model.get());
}

} // namespace
