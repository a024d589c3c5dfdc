/*
 * Checks how a model takes in modules and how classes and enumerations are then found by name and
 * by id. Definitions are entered in a module and the module is registered with a model; the model
 * then answers for qualified names, the module for plain ones, and both for ids. Tests on a bare
 * Model see the core module alone, while the TestModelTest fixture adds two test modules, one
 * depending on the other. Order matters: a definition added after its module was registered is
 * known to the module but not to the model.
 */
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/UnknownClassIDException.h"
#include "pindra/core/UnknownClassNameException.h"
#include "pindra/test/TestModelFixture.h"

#include <gtest/gtest.h>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::EnumDefinition;
using pindra::core::Model;
using pindra::core::ModuleDefinition;
using pindra::core::UnknownClassIDException;
using pindra::core::UnknownClassNameException;
using pindra::io::ClassIdentifier;

namespace {

// Keeps the order of the model's list, so a comparison also checks the order of registration.
std::vector<std::string> moduleNames(Model const* model) {
    std::vector<std::string> names;
    for (auto const& module : model->getModuleDefinitions())
        names.push_back(text(module->getName()));
    return names;
}

// Full names carry the module prefix, so the result shows where each class came from as well as
// the order.
std::vector<std::string> classNames(std::vector<ClassDefinition*> const& classes) {
    std::vector<std::string> names;
    for (ClassDefinition* c : classes)
        names.push_back(text(c->getFullName()));
    return names;
}

} // namespace

// Nothing is registered by hand here: constructing the model alone brings in core, with
// core.object under id 10 and core.unique_object under id 11.
TEST(Model, ANewModelHoldsTheCoreModuleWithItsTwoRootClasses) {
    SmartPtr<Model> model(new Model);
    EXPECT_EQ(moduleNames(model.get()), std::vector<std::string>{"core"});
    EXPECT_EQ(model->getModuleDefinitionCount(), 1u);
    pindra::core::CoreModuleDefinition* core = model->getCoreModuleDefinition();
    EXPECT_EQ(model->getModuleDefinition(String("core")), core);
    EXPECT_EQ(core->getModel(), model.get());
    EXPECT_EQ(model->getClassDefinitionCount(), 2u);
    EXPECT_EQ(classNames(model->getClassDefinitions()), (std::vector<std::string>{"core.object", "core.unique_object"}));

    ClassDefinition* object = model->getClassDefinition(String("core.object"));
    ClassDefinition* unique = model->getClassDefinition(String("core.unique_object"));
    ASSERT_NE(object, nullptr);
    ASSERT_NE(unique, nullptr);
    EXPECT_EQ(object, core->getObjectClassDefinition());
    EXPECT_EQ(unique, core->getUniqueObjectClassDefinition());
    EXPECT_EQ(object->getId(), 10);
    EXPECT_EQ(unique->getId(), 11);
    EXPECT_EQ(model->getClassDefinition(10), object);
    EXPECT_EQ(model->getClassDefinition(11), unique);
    EXPECT_EQ(model->getDefinition(String("core.object")), object);

    // The model knows qualified names only; the module knows plain ones.
    EXPECT_EQ(model->getClassDefinition(String("object")), nullptr);
    EXPECT_EQ(core->getClassDefinition(String("object")), object);
    EXPECT_EQ(core->getClassDefinition(11), unique);
    EXPECT_EQ(core->getClassDefinitionCount(), 2u);
    EXPECT_EQ(core->getDefinition(String("unique_object")), unique);
    EXPECT_EQ(model->getEnumDefinitionCount(), 0u);
}

TEST(Model, ClassIdentifiersResolveByIdFirstAndByQualifiedNameOtherwise) {
    SmartPtr<Model> model(new Model);
    ClassDefinition* object = model->getCoreModuleDefinition()->getObjectClassDefinition();
    ClassDefinition* unique = model->getCoreModuleDefinition()->getUniqueObjectClassDefinition();
    // The name is not consulted when there is an id.
    EXPECT_EQ(model->getClassDefinition(ClassIdentifier(10, String("core.unique_object"))), object);
    EXPECT_EQ(model->getClassDefinition(ClassIdentifier(10, String("nonsense"))), object);
    // Id 0 stands for no id, so here the name decides.
    EXPECT_EQ(model->getClassDefinition(ClassIdentifier(0, String("core.unique_object"))), unique);
    EXPECT_EQ(model->getClassDefinition(ClassIdentifier(String("core.object"))), object);

    try {
        // The name is a valid one, yet it does not rescue the unknown id: a nonzero id is final
        // and there is no falling back to the name.
        model->getClassDefinition(ClassIdentifier(999999, String("core.object")));
        FAIL() << "no exception";
    } catch (pindra::io::SerializationException const& e) {
        // Catching the base type and then casting checks two things: callers can handle this as a
        // serialization error, and the object thrown is the concrete type that carries the id.
        auto const* unknown = dynamic_cast<UnknownClassIDException const*>(&e);
        ASSERT_NE(unknown, nullptr);
        EXPECT_EQ(text(e.getMessage()), "Unknown class id: 999999");
        EXPECT_EQ(unknown->getId(), 999999);
        // The clone has to keep both its concrete type, which the static_cast relies on, and the
        // id.
        SmartPtr<base::core::Exception> copy(e.clone());
        EXPECT_EQ(static_cast<UnknownClassIDException*>(copy.get())->getId(), 999999);
    }
    try {
        // With id 0 the name is used, and unique_object lacks its module prefix, so the model does
        // not know it.
        model->getClassDefinition(ClassIdentifier(0, String("unique_object")));
        FAIL() << "no exception";
    } catch (pindra::core::ExpressionSemanticException const& e) {
        auto const* unknown = dynamic_cast<UnknownClassNameException const*>(&e);
        ASSERT_NE(unknown, nullptr);
        EXPECT_EQ(text(e.getMessage()), "Unknown class name: unique_object");
        EXPECT_EQ(text(unknown->getModelClassName()), "unique_object");
    }
    EXPECT_THROW(model->getClassDefinition(ClassIdentifier()), UnknownClassNameException);
}

TEST_F(TestModelTest, ModulesRegisterTheirDependenciesFirstAndOnlyOnce) {
    // The extension depends on test_model and test_model on core, so a dependency stands before
    // its dependents. The classes follow the order of their modules.
    EXPECT_EQ(moduleNames(model.get()), (std::vector<std::string>{"core", "test_model", "test_model_ext"}));
    EXPECT_EQ(classNames(model->getClassDefinitions()),
              (std::vector<std::string>{"core.object", "core.unique_object", "test_model.track", "test_model.audio_track",
                                        "test_model.group", "test_model.clip", "test_model_ext.midi_track"}));

    testmodel::TestModelModule* testModule = testmodel::TestModelModule::getInstance();
    testmodel::TestModelExtensionModule* extension = testmodel::TestModelExtensionModule::getInstance();
    ASSERT_EQ(testModule->getDependencies().size(), 1u);
    EXPECT_EQ(testModule->getDependencies()[0].get(), core());
    ASSERT_EQ(extension->getDependencies().size(), 1u);
    EXPECT_EQ(extension->getDependencies()[0].get(), testModule);
    EXPECT_EQ(testModule->getModel(), model.get());

    // Registering again changes nothing.
    testmodel::TestModelExtensionModule::registerModule(model.get());
    // test_model is already in the model as a dependency of the extension. A second entry would
    // raise the count above 3 or replace the instance compared below.
    testmodel::TestModelModule::registerModule(model.get());
    EXPECT_EQ(model->getModuleDefinitionCount(), 3u);
    EXPECT_EQ(testmodel::TestModelModule::getInstance(), testModule);
}

TEST_F(TestModelTest, ReleasingTheModelReleasesItsModules) {
    EXPECT_TRUE(testmodel::TestModelModule::hasBeenRegistered());
    // Drops the fixture's reference to the model. The module singletons have to go with it, or a
    // later model would meet modules still bound to the old one.
    model = nullptr;
    EXPECT_FALSE(testmodel::TestModelModule::hasBeenRegistered());
    EXPECT_FALSE(testmodel::TestModelExtensionModule::hasBeenRegistered());
    // A later model gets modules of its own.
    model = new Model;
    testmodel::TestModelModule::registerModule(model.get());
    EXPECT_EQ(testmodel::TestModelModule::getInstance()->getModel(), model.get());
    EXPECT_EQ(model->getClassDefinition(1001), testmodel::TrackClass::getInstance());
}

TEST_F(TestModelTest, DependenciesAreFoundAnyLevelDownButAModuleIsNotItsOwn) {
    ModuleDefinition* extension = testmodel::TestModelExtensionModule::getInstance();
    ModuleDefinition* testModule = testmodel::TestModelModule::getInstance();
    EXPECT_TRUE(extension->hasDependencyOn(testModule));
    EXPECT_TRUE(extension->hasDependencyOn(core()));
    // The answer comes from the dependency lists: false here, but true further down for a module
    // that was entered in its own list.
    EXPECT_FALSE(extension->hasDependencyOn(extension));
    EXPECT_FALSE(testModule->hasDependencyOn(extension));
    EXPECT_FALSE(core()->hasDependencyOn(core()));

    SmartPtr<ModuleDefinition> a(new ModuleDefinition(String("a")));
    SmartPtr<ModuleDefinition> b(new ModuleDefinition(String("b")));
    a->addDependency(a.get());
    EXPECT_TRUE(a->hasDependencyOn(a.get()));
    // Nothing refuses a cycle; the search still ends.
    a->addDependency(b.get());
    b->addDependency(a.get());
    // Found from b to a and back to b. The next check asks for a module outside the cycle, so the
    // search has to notice where it has already been, or it would circle without end.
    EXPECT_TRUE(b->hasDependencyOn(b.get()));
    EXPECT_FALSE(a->hasDependencyOn(core()));
    // Break the cycle of counted references.
    b = nullptr;
    // At this point a lists itself and b, and b lists a. The first pop removes the last reference
    // to b and with it b's reference to a; the second drops a's reference to itself, so the local
    // pointer alone is left.
    while (!a->getDependencies().empty())
        const_cast<std::vector<SmartPtr<ModuleDefinition>>&>(a->getDependencies()).pop_back();
}

TEST_F(TestModelTest, ClassesAndEnumerationsAreFoundByQualifiedNameAndIdInSeparateSpaces) {
    EnumDefinition* shade = model->getEnumDefinition(String("test_model.shade"));
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade, testmodel::ShadeDefinition::getInstance());
    EXPECT_EQ(model->getEnumDefinition(700), shade);
    EXPECT_EQ(model->getDefinition(String("test_model.shade")), shade);
    // Id 700 is an enumeration and 1001 a class. Asking for the other kind gives null, not a
    // definition of the wrong type.
    EXPECT_EQ(model->getClassDefinition(700), nullptr);
    EXPECT_EQ(model->getEnumDefinition(1001), nullptr);
    EXPECT_EQ(model->getClassDefinition(String("test_model.shade")), nullptr);
    EXPECT_EQ(model->getEnumDefinition(String("shade")), nullptr);
    EXPECT_EQ(model->getEnumDefinitionCount(), 1u);
    ModuleDefinition* testModule = testmodel::TestModelModule::getInstance();
    EXPECT_EQ(testModule->getEnumDefinition(String("shade")), shade);
    EXPECT_EQ(testModule->getEnumDefinition(700), shade);
    EXPECT_EQ(testModule->getEnumDefinitionCount(), 1u);
    EXPECT_EQ(model->getDefinition(String("test_model.nothing")), nullptr);

    ClassDefinition* midi = model->getClassDefinition(String("test_model_ext.midi_track"));
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(model->getClassDefinition(1010), midi);
    EXPECT_EQ(text(midi->getFullName()), "test_model_ext.midi_track");
    EXPECT_EQ(midi->getModuleDefinition(), testmodel::TestModelExtensionModule::getInstance());
}

TEST_F(TestModelTest, AClassOrEnumerationRegisteredAfterItsModuleIsFoundOnTheModuleOnly) {
    SmartPtr<ModuleDefinition> late(new ModuleDefinition(String("late")));
    // The model takes in a module's definitions at this moment. The module is still empty, so its
    // later class and enumeration do not reach the model's lookups.
    model->registerModule(late.get());
    SmartPtr<pindra::core::ObjectClassDefinition> c(new pindra::core::ObjectClassDefinition(String("later"), 5000));
    SmartPtr<EnumDefinition> e(new EnumDefinition(String("later_enum"), 5001));
    late->registerClass(c.get());
    late->registerEnum(e.get());
    EXPECT_EQ(late->getClassDefinition(String("later")), c.get());
    EXPECT_EQ(late->getClassDefinition(5000), c.get());
    EXPECT_EQ(late->getEnumDefinition(5001), e.get());
    EXPECT_EQ(model->getClassDefinition(String("late.later")), nullptr);
    EXPECT_EQ(model->getClassDefinition(5000), nullptr);
    EXPECT_EQ(model->getEnumDefinition(5001), nullptr);
    // The full name is qualified all the same, since it needs the owning module and not the
    // model's lookups.
    EXPECT_EQ(text(c->getFullName()), "late.later");
    EXPECT_EQ(text(e->getFullName()), "late.later_enum");
}

TEST(ModuleDefinition, NamesAndIdsAreReplacedSilentlyAndCountedOnce) {
    SmartPtr<ModuleDefinition> module(new ModuleDefinition(String("m")));
    SmartPtr<pindra::core::ObjectClassDefinition> first(new pindra::core::ObjectClassDefinition(String("c"), 20));
    SmartPtr<pindra::core::ObjectClassDefinition> second(new pindra::core::ObjectClassDefinition(String("c"), 21));
    SmartPtr<pindra::core::ObjectClassDefinition> noId(new pindra::core::ObjectClassDefinition(String("n"), 0));
    module->registerClass(first.get());
    module->registerClass(second.get());
    module->registerClass(noId.get());
    // Three classes were registered, but the count goes by distinct names, c and n. The second c
    // took over the name, while the first can still be reached by its id 20.
    EXPECT_EQ(module->getClassDefinitions().size(), 3u);
    EXPECT_EQ(module->getClassDefinitionCount(), 2u);
    EXPECT_EQ(module->getClassDefinition(String("c")), second.get());
    EXPECT_EQ(module->getClassDefinition(20), first.get());
    // Id 0 means the class has no id, so noId is found by its name alone.
    EXPECT_EQ(module->getClassDefinition(0), nullptr);
    EXPECT_EQ(module->getClassDefinition(String("n")), noId.get());
    // This module was not registered with a model, so it has none. As a definition it names itself
    // as its module.
    EXPECT_EQ(module->getModel(), nullptr);
    EXPECT_EQ(module->getModuleDefinition(), module.get());

    // A class and an enumeration of one name: the class wins.
    SmartPtr<EnumDefinition> sameName(new EnumDefinition(String("c"), 20));
    module->registerEnum(sameName.get());
    EXPECT_EQ(module->getDefinition(String("c")), second.get());
    // Id 20 also belongs to the first class. The two do not collide, because classes and
    // enumerations are looked up separately.
    EXPECT_EQ(module->getEnumDefinition(20), sameName.get());
    EXPECT_EQ(sameName->getModuleDefinition(), module.get());
}
