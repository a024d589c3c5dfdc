// Registration of the document and configuration modules: dependencies first, once per process, and
// every definition reachable through its singleton, its qualified name and its id.
#include "model-gen/mavro_common_atoms/MavroCommonAtomsModule.h"
#include "model-gen/mavro_core/MavroCoreModule.h"
#include "model-gen/mavro_core_enums/DeviceTypeDefinition.h"
#include "model-gen/mavro_core_enums/MavroCoreEnumsModule.h"
#include "model-gen/mavro_engine_configuration/MavroEngineConfigurationModule.h"
#include "model-gen/mavro_preferences/MavroPreferencesModule.h"
#include "model-gen/mavro_preferences/PreferencesAudioBusTypeDefinition.h"
#include "model-gen/model_gen_test/GadgetClass.h"
#include "model-gen/model_gen_test/ModelGenTestModule.h"
#include "model-gen/model_gen_test/PartClass.h"
#include "model-gen/model_gen_test/SpecialPartClass.h"
#include "model-gen/model_gen_test/ToneDefinition.h"
#include "model-gen/model_gen_test/WidgetClass.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/EnumDefinition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using base::core::SmartPtr;
using base::core::String;
using modeltest::text;
using pindra::core::Model;

// Gives the names in the order the model lists its modules, so comparing the result with a vector
// checks the set and the registration order at once.
std::vector<std::string> moduleNames(Model const* model) {
    std::vector<std::string> names;
    for (auto const& module : model->getModuleDefinitions())
        names.push_back(text(module->getName()));
    return names;
}

// Registration is once per process, so this runs in a child of its own, on a model of its own.
std::string registerOnAFreshModel() {
    using mvr::engine_configuration::MavroEngineConfigurationModule;
    // Failures are gathered as text, not raised as gtest assertions, because an assertion that
    // fails in the child process does not reach the parent. The parent sees only the exit code and
    // what was written to stderr.
    std::string problems;
    auto expect = [&](bool condition, char const* what) {
        if (!condition)
            problems += std::string(what) + "\n";
    };
    // These checks need a process in which nothing has registered yet. If a module were already
    // there, the first registerModule() below would be a repeat and would test nothing.
    expect(!MavroEngineConfigurationModule::hasBeenRegistered(), "registered before");
    expect(MavroEngineConfigurationModule::getInstance() == nullptr, "an instance before");
    expect(!mvr::core::MavroCoreModule::hasBeenRegistered(), "core registered before");
    SmartPtr<Model> model(new Model);
    MavroEngineConfigurationModule::registerModule(model.get());
    // Each module stands after the one it depends on: asking for the last one pulls in
    // mavro_preferences, which pulls in mavro_core, which pulls in mavro_core_enums. "core" comes
    // first because a new Model already has it, as the untouched second model further down shows.
    std::vector<std::string> const expected = {"core", "mavro_core_enums", "mavro_core", "mavro_preferences",
                                               "mavro_engine_configuration"};
    expect(moduleNames(model.get()) == expected, "the modules or their order");
    // Taken after the first registration as the baseline: definitions added twice would raise
    // these counts even if the list of module names stayed the same.
    uint64_t classes = model->getClassDefinitionCount();
    uint64_t enumerations = model->getEnumDefinitionCount();

    // Repeats, on this model or another one, register nothing.
    MavroEngineConfigurationModule::registerModule(model.get());
    mvr::core::MavroCoreModule::registerModule(model.get());
    // The registered state belongs to the process, not to a model. Registering on a second model
    // therefore does nothing, and that model keeps only the "core" it was created with.
    SmartPtr<Model> other(new Model);
    mvr::preferences::MavroPreferencesModule::registerModule(other.get());
    expect(moduleNames(model.get()) == expected, "a repeat changed the modules");
    expect(model->getClassDefinitionCount() == classes, "a repeat added classes");
    expect(model->getEnumDefinitionCount() == enumerations, "a repeat added enumerations");
    expect(moduleNames(other.get()) == std::vector<std::string>{"core"}, "the other model got modules");

    expect(MavroEngineConfigurationModule::hasBeenRegistered(), "not registered after");
    // The instance still points to the model of the first registration, although another model was
    // offered in between.
    expect(MavroEngineConfigurationModule::getInstance()->getModel() == model.get(), "the module's model");
    mvr::common_atoms::MavroCommonAtomsModule::registerModule(model.get());
    // The DSP language's "vorta" comes in with it, as its second dependency.
    std::vector<std::string> withCommonAtoms = expected;
    // mavro_common_atoms depends on mavro_core and "vorta". The first is already registered, so
    // only "vorta" and then the module itself are appended, giving seven names in all.
    withCommonAtoms.insert(withCommonAtoms.end(), {"vorta", "mavro_common_atoms"});
    expect(moduleNames(model.get()) == withCommonAtoms, "common atoms and the DSP language last");
    return problems;
}

TEST(ModuleRegistrationDeathTest, TheEngineConfigurationBringsItsDependenciesFirstAndOnlyOnce) {
    // The threadsafe style starts the test binary anew for the child instead of only forking. A
    // plain fork would inherit modules already registered in the parent, and the "registered
    // before" checks would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child turns the list of problems into its exit code, 0 for none and 1 otherwise, and
    // prints them first so that gtest can show them with the failure. It leaves through _Exit, so
    // no static destructors or exit handlers run.
    EXPECT_EXIT(
        {
            std::string problems = registerOnAFreshModel();
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ModuleRegistrationTest, EachModuleListsItsDirectDependencies) {
    Model* model = modeltest::registeredModel();
    struct Expected {
        char const* module;
        std::vector<std::string> dependencies;
    };
    // Only direct dependencies are listed: mavro_core names mavro_core_enums but not "core", which
    // it reaches through it. The vectors are compared in order, so mavro_common_atoms must list
    // mavro_core before "vorta".
    Expected const cases[] = {
        {"mavro_core_enums", {"core"}},
        {"mavro_core", {"mavro_core_enums"}},
        {"mavro_preferences", {"mavro_core"}},
        {"mavro_engine_configuration", {"mavro_preferences"}},
        {"mavro_common_atoms", {"mavro_core", "vorta"}},
    };
    for (Expected const& c : cases) {
        SCOPED_TRACE(c.module);
        pindra::core::ModuleDefinition* module = model->getModuleDefinition(String(c.module));
        // Ends the test at a missing module, since the pointer is dereferenced right after.
        ASSERT_NE(module, nullptr);
        std::vector<std::string> names;
        for (auto const& dependency : module->getDependencies())
            names.push_back(text(dependency->getName()));
        EXPECT_EQ(names, c.dependencies);
    }
    // Compares pointers, not names: the dependency has to be the model's own core module and not a
    // second definition that is also called "core".
    EXPECT_EQ(model->getModuleDefinition(String("mavro_core_enums"))->getDependencies()[0].get(),
              model->getCoreModuleDefinition());
}

TEST(ModuleRegistrationTest, SingletonsAreTheDefinitionsTheModelFindsByNameAndById) {
    Model* model = modeltest::registeredModel();
    // Walks every module of the model and looks each definition up again by full name and by id.
    // Both lookups must return the very object the module holds, and that object must point back
    // to its module.
    for (auto const& module : model->getModuleDefinitions()) {
        for (auto const& definition : module->getClassDefinitions()) {
            SCOPED_TRACE(text(definition->getFullName()));
            EXPECT_EQ(definition->getModuleDefinition(), module.get());
            EXPECT_EQ(model->getClassDefinition(definition->getFullName()), definition.get());
            EXPECT_EQ(model->getClassDefinition(definition->getId()), definition.get());
            // An id belongs to one kind only: a class id must find no enumeration, and in the loop
            // below an enumeration id must find no class.
            EXPECT_EQ(model->getEnumDefinition(definition->getId()), nullptr);
        }
        for (auto const& definition : module->getEnumDefinitions()) {
            SCOPED_TRACE(text(definition->getFullName()));
            EXPECT_EQ(definition->getModuleDefinition(), module.get());
            EXPECT_EQ(model->getEnumDefinition(definition->getFullName()), definition.get());
            EXPECT_EQ(model->getEnumDefinition(definition->getId()), definition.get());
            EXPECT_EQ(model->getClassDefinition(definition->getId()), nullptr);
        }
    }
    using namespace mvr::model_gen_test;
    // The loops above would still pass if names or ids changed consistently everywhere. The
    // literals here pin the actual values, so a changed id or qualified name shows up.
    struct Expected {
        pindra::core::ClassDefinition* singleton;
        char const* name;
        int32_t id;
    };
    Expected const classes[] = {
        {GadgetClass::getInstance(), "model_gen_test.gadget", 5001},
        {WidgetClass::getInstance(), "model_gen_test.widget", 5002},
        {PartClass::getInstance(), "model_gen_test.part", 5004},
    };
    for (Expected const& c : classes) {
        EXPECT_EQ(model->getClassDefinition(String(c.name)), c.singleton) << c.name;
        EXPECT_EQ(model->getClassDefinition(c.id), c.singleton) << c.name;
        // getDefinition() searches by name without being told the kind: it finds a class here and
        // the enumeration "model_gen_test.tone" further down.
        EXPECT_EQ(model->getDefinition(String(c.name)), c.singleton) << c.name;
    }
    EXPECT_EQ(GadgetClass::getInstance(), ModelGenTestModule::getInstance()->getGadgetClass());
    EXPECT_EQ(model->getEnumDefinition(String("mavro_core_enums.device_type")),
              mvr::core_enums::DeviceTypeDefinition::getInstance());
    EXPECT_EQ(model->getEnumDefinition(944), mvr::core_enums::DeviceTypeDefinition::getInstance());
    EXPECT_EQ(mvr::core_enums::MavroCoreEnumsModule::getInstance()->getDeviceTypeEnum(),
              mvr::core_enums::DeviceTypeDefinition::getInstance());
    EXPECT_EQ(model->getDefinition(String("model_gen_test.tone")), ToneDefinition::getInstance());
    // 944 is the id of the device_type enumeration, so the class lookup has to come back empty.
    EXPECT_EQ(model->getClassDefinition(944), nullptr);
}

TEST(ModuleRegistrationTest, ClassesRegisterInTheSchemasPositionOrderWithTheirParents) {
    Model* model = modeltest::registeredModel();
    using namespace mvr::model_gen_test;
    std::vector<std::string> names;
    // Name and id are joined into one string, such as "part 5004", so a single comparison checks
    // the order and the pairing.
    for (auto const& definition : ModelGenTestModule::getInstance()->getClassDefinitions())
        names.push_back(text(definition->getName()) + " " + std::to_string(definition->getId()));
    // The order is not that of the ids: part 5004 precedes gadget 5001, and special_part 5005
    // precedes special_widget 5003. Parents still come before their children, as gadget does
    // before widget and part before special_part.
    std::vector<std::string> const expected = {"part 5004",         "gadget 5001",         "widget 5002",
                                               "special_part 5005", "special_widget 5003", "plain_thing 5006",
                                               "signal_gadget 5007"};
    EXPECT_EQ(names, expected);
    // Gadget and part have no parent within their module and hang directly below the core module's
    // object class.
    pindra::core::ClassDefinition* object = model->getCoreModuleDefinition()->getObjectClassDefinition();
    EXPECT_EQ(GadgetClass::getInstance()->getParentClass(), object);
    EXPECT_EQ(PartClass::getInstance()->getParentClass(), object);
    EXPECT_EQ(WidgetClass::getInstance()->getParentClass(), GadgetClass::getInstance());
    EXPECT_EQ(PartClass::getInstance()->getSubClasses(),
              std::vector<pindra::core::ClassDefinition*>{SpecialPartClass::getInstance()});
    // Being abstract is not inherited: widget is concrete although its parent gadget is abstract.
    EXPECT_TRUE(GadgetClass::getInstance()->isAbstract());
    EXPECT_FALSE(WidgetClass::getInstance()->isAbstract());
}

} // namespace
