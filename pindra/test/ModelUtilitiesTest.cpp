#include "pindra/core/ModelUtilities.h"

#include "pindra/core/ClassDefinition.h"
#include "pindra/core/EnumDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModuleDefinition.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::Definition;
using pindra::core::EnumDefinition;
using pindra::core::Model;
using pindra::core::ModelUtilities;
using pindra::core::ModuleDefinition;

namespace {

// Modules "app" -> "left", "right"; "top" -> "left"; "left" -> "base_a"; "right" -> "base_a",
// "base_b"; "alone" without dependencies. Each defines the classes listed in SetUp.
class ModelUtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = new Model;
        for (char const* name : {"base_a", "base_b", "left", "right", "app", "top", "alone"})
            modules[name] = new ModuleDefinition(String(name));
        define("base_a", "shared_base");
        define("base_a", "deep");
        define("base_b", "shared_base");
        define("left", "in_left_and_right");
        define("right", "in_left_and_right");
        define("left", "in_left_and_base");
        define("base_a", "in_left_and_base");
        define("app", "everywhere");
        define("left", "everywhere");
        define("base_a", "everywhere");
        define("alone", "own");
        modules["right"]->registerEnum(new EnumDefinition(String("mode"), 7));
        depend("left", "base_a");
        depend("right", "base_a");
        depend("right", "base_b");
        depend("app", "left");
        depend("app", "right");
        depend("top", "left");
        for (char const* name : {"base_a", "base_b", "left", "right", "app", "top", "alone"})
            model->registerModule(modules[name].get());
    }

    void define(char const* module, char const* name) {
        ClassDefinition* definition = new ClassDefinition(String(name), 0);
        modules[module]->registerClass(definition);
        definitions[std::string(module) + "." + name] = definition;
    }
    void depend(char const* module, char const* dependency) {
        modules[module]->addDependency(modules[dependency].get());
    }
    Definition* lookUp(char const* name, char const* module) {
        return ModelUtilities::getAvailableDefinition(String(name), modules[module].get());
    }

    SmartPtr<Model> model;
    std::map<std::string, SmartPtr<ModuleDefinition>> modules;
    std::map<std::string, Definition*> definitions;
};

} // namespace

TEST_F(ModelUtilitiesTest, PlainNamesResolveThroughTheModuleAndItsDependencies) {
    struct Case {
        char const* name;
        char const* module;
        char const* expected; // qualified name of the definition found, or null
    };
    Case const cases[] = {
        // The module's own definition shadows those of its dependencies.
        {"everywhere", "app", "app.everywhere"},
        {"everywhere", "left", "left.everywhere"},
        // A dependency's definition shadows that of the dependency's dependency...
        {"in_left_and_base", "top", "left.in_left_and_base"},
        // ... but not that of another path: "right" offers base_a's.
        {"in_left_and_base", "app", nullptr},
        {"deep", "top", "base_a.deep"},
        // Only in a dependency of a dependency.
        {"deep", "app", "base_a.deep"},
        {"deep", "left", "base_a.deep"},
        // Defined by two different dependencies: ambiguous.
        {"in_left_and_right", "app", nullptr},
        {"shared_base", "right", nullptr},
        // One definition reached through two dependency paths ("left" and "right" both depend on
        // "base_a") is no ambiguity.
        {"shared_base", "left", "base_a.shared_base"},
        {"deep", "right", "base_a.deep"},
        // Without dependencies only the module's own definitions answer.
        {"own", "alone", "alone.own"},
        {"deep", "alone", nullptr},
        {"nothing", "app", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + c.module);
        Definition* found = lookUp(c.name, c.module);
        EXPECT_EQ(found, c.expected ? definitions.at(c.expected) : nullptr);
    }
}

TEST_F(ModelUtilitiesTest, ADefinitionReachedTwiceIsCollectedOnce) {
    // "app" -> "left" -> "base_a" and "app" -> "right" -> "base_a"; "right" also -> "base_b".
    std::vector<SmartPtr<Definition>> found;
    ModelUtilities::addAvailableDefinitions(String("deep"), modules["app"].get(), found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].get(), definitions.at("base_a.deep"));
    // The depth-first order: base_a's through "left" and "right" once, then base_b's.
    found.clear();
    ModelUtilities::addAvailableDefinitions(String("shared_base"), modules["app"].get(), found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].get(), definitions.at("base_a.shared_base"));
    EXPECT_EQ(found[1].get(), definitions.at("base_b.shared_base"));
}

TEST_F(ModelUtilitiesTest, QualifiedNamesGoToTheWholeModel) {
    EXPECT_EQ(lookUp("base_b.shared_base", "alone"), definitions.at("base_b.shared_base"));
    EXPECT_EQ(lookUp("app.everywhere", "base_a"), definitions.at("app.everywhere"));
    EXPECT_EQ(lookUp("right.mode", "alone"), modules["right"]->getEnumDefinition(String("mode")));
    EXPECT_EQ(lookUp("nowhere.shared_base", "app"), nullptr);
    EXPECT_EQ(lookUp("base_a.nothing", "app"), nullptr);
    // A dot anywhere makes the name qualified, even for a name the module itself defines plainly.
    EXPECT_EQ(lookUp("own.", "alone"), nullptr);
}

TEST_F(ModelUtilitiesTest, EnumerationsAreFoundLikeClassesAndTheModuleAsksTheSameQuestion) {
    EXPECT_EQ(lookUp("mode", "app"), modules["right"]->getEnumDefinition(String("mode")));
    EXPECT_EQ(modules["app"]->getAvailableDefinition(String("deep")), definitions.at("base_a.deep"));
    EXPECT_EQ(modules["app"]->getAvailableDefinition(String("in_left_and_right")), nullptr);
}
