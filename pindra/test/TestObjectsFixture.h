/*
 * Gives tests of the "test_objects" module a model, ready-made nodes and helpers that work on
 * bytes. SetUp registers the schema modules and points the nodes' log at a member, so the events
 * that a test's own calls cause are collected in order; TearDown unhooks the log before it lets
 * the model go. Objects go out through encode and come back through decode or readFailure, and hex
 * turns the bytes into text that can be compared with an expected encoding.
 */
#pragma once

#include "pindra/core/CompactBinarySerializationFormat.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/io/SerializationException.h"
#include "pindra/test/TestObjectsModule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// A fresh model with "test_model", "test_model_ext" and "test_objects", and the node log switched on.
class ObjectModelTest : public ::testing::Test {
public:
    // A node as a reader would make it: its properties at their defaults but the label and the flags.
    static base::core::SmartPtr<testmodel::Node> makeNode(char const* label, bool notifies = false,
                                                          bool wantsRemovals = false) {
        // The class definition is reached through the module's static instance, so the module must
        // be registered before a node is made.
        testmodel::NodeClass* c = testmodel::NodeClass::getInstance();
        base::core::SmartPtr<testmodel::Node> node(static_cast<testmodel::Node*>(c->allocate()));
        node->afterAllocation();
        // Defaults go in before the three arguments: the label and the flags have defaults too,
        // which would overwrite the given values if this loop ran later.
        for (pindra::core::PropertyDefinition* property : c->getPropertyDefinitions())
            property->initWithDefaultInitialValue(node.get());
        c->getLabelAttributeDefinition()->initValue(node.get(), base::core::String(label));
        c->getNotifiesAttributeDefinition()->initValue(node.get(), notifies);
        c->getWantsRemovalsAttributeDefinition()->initValue(node.get(), wantsRemovals);
        return node;
    }

    static std::vector<unsigned char> encode(pindra::core::ModelObject const* object,
                                             pindra::core::WriteOptions* options = pindra::core::WriteOptions::DEFAULT) {
        std::vector<unsigned char> bytes;
        object->asByteArray(bytes, options);
        return bytes;
    }

    // "00 00 00 0A".
    static std::string hex(std::vector<unsigned char> const& bytes) {
        std::string text;
        // Two digits and the closing zero take three of the four chars.
        char digits[4];
        for (unsigned char byte : bytes) {
            std::snprintf(digits, sizeof digits, "%02X", byte);
            if (!text.empty())
                text += ' ';
            text += digits;
        }
        return text;
    }

    // A search backwards from position 0 can match only at the start of a line. Order and
    // duplicates are kept, and an empty prefix keeps every line.
    static std::vector<std::string> startingWith(std::vector<std::string> const& lines, std::string const& prefix) {
        std::vector<std::string> result;
        for (std::string const& line : lines)
            if (line.rfind(prefix, 0) == 0)
                result.push_back(line);
        return result;
    }

protected:
    void SetUp() override {
        model = new pindra::core::Model;
        testmodel::TestModelExtensionModule::registerModule(model.get());
        testmodel::TestObjectsModule::registerModule(model.get());
        testmodel::Node::sLog = &log;
    }
    void TearDown() override {
        // The vector dies with the fixture, so the static pointer must not outlive it. Nodes
        // released with the model below then write nothing.
        testmodel::Node::sLog = nullptr;
        model = nullptr;
    }

    pindra::core::CoreModuleDefinition* core() const { return model->getCoreModuleDefinition(); }

    base::core::SmartPtr<pindra::core::ModelObject> decode(
        std::vector<unsigned char> const& bytes,
        pindra::core::ReadOptions* options = pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES) const {
        return model->readObject(bytes, options);
    }

    // The message of the serialisation failure that reading the bytes raised, or "" when it succeeded;
    // any other exception fails the test.
    std::string readFailure(std::vector<unsigned char> const& bytes,
                            pindra::core::ReadOptions* options = pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES) const {
        try {
            model->readObject(bytes, options);
        } catch (pindra::io::SerializationException const& e) {
            return e.getMessage().getStdString();
        }
        return "";
    }

    base::core::SmartPtr<pindra::core::Model> model;
    std::vector<std::string> log;
};
