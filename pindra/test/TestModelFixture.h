#pragma once

#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/test/TestModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fresh model with "test_model" and "test_model_ext" registered the way the engine registers its
// modules; released after each test, which also clears the modules' static instances.
class TestModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = new pindra::core::Model;
        testmodel::TestModelExtensionModule::registerModule(model.get());
    }
    void TearDown() override { model = nullptr; }

    pindra::core::CoreModuleDefinition* core() const { return model->getCoreModuleDefinition(); }
    testmodel::TrackClass* trackClass() const { return testmodel::TrackClass::getInstance(); }

    static std::vector<std::string> memberNames(pindra::core::ClassDefinition const* classDefinition);
    static std::vector<int32_t> memberIds(pindra::core::ClassDefinition const* classDefinition);

    base::core::SmartPtr<pindra::core::Model> model;
};

inline std::string text(base::core::String const& s) {
    return s.getStdString();
}
