// What the component, module, settings and atom tests share: model objects made the way the framework
// makes them (allocated, then afterAllocation), modules and a root module whose nodes write their child
// changes, messages and deletion into a journal, and a node manager whose change sets the test thread
// applies, standing in for the audio thread.
#pragma once

#include "base/core/Object.h"
#include "model-gen/mavro_core/PluginRootGenericModuleBase.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/core/ModelChangeListener.h"
#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/cpp/test/NodeManagerTestSupport.h"
#include "src/main/model-cpp/component/GenericModuleNode.h"
#include "src/main/model-cpp/component/GroupModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace componenttest {

using Journal = std::vector<std::string>;

// An object of the class, as the framework allocates one.
template <typename T, typename Definition>
base::core::SmartPtr<T> make(Definition* definition) {
    base::core::SmartPtr<pindra::core::ModelObject> object(definition->allocate());
    object->afterAllocation();
    return base::core::SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

// A module node that writes what happens to it, under its name.
class JournalingModuleNode : public mvr::core::GenericModuleNode {
public:
    JournalingModuleNode(mvr::core::GenericModule const* module, std::string name, Journal* journal)
        : GenericModuleNode(module), mName(std::move(name)), mJournal(journal) {}
    ~JournalingModuleNode() override { note("destroyed"); }

    void afterAddedToParent(EngineObjectNode*) override { note("attached"); }
    void beforeRemovedFromParent(EngineObjectNode*) override { note("detached"); }
    void beforeDeletion() override { note("deleted"); }
    void onMessage(unsigned int message, engine::Arguments const* arguments) override {
        note("message " + std::to_string(message));
        GenericModuleNode::onMessage(message, arguments);
    }

private:
    void note(std::string const& what) { mJournal->push_back(mName + " " + what); }

    std::string const mName;
    Journal* const mJournal;
};

// A group module with a journaling node.
class JournalingGroup : public mvr::core::GroupModule {
public:
    JournalingGroup(std::string name, Journal* journal) : mName(std::move(name)), mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingModuleNode(this, mName, mJournal); }

private:
    std::string const mName;
    Journal* const mJournal;
};

// A root generic module (the plug-in contents' kind) with a journaling node.
class JournalingRoot : public mvr::core::PluginRootGenericModuleBase {
public:
    explicit JournalingRoot(Journal* journal) : mJournal(journal) {}
    mvr::core::EngineObjectNode* doCreateNode() override { return new JournalingModuleNode(this, "root", mJournal); }

private:
    Journal* const mJournal;
};

template <typename T, typename... Arguments>
base::core::SmartPtr<T> makeJournaling(Arguments&&... arguments) {
    base::core::SmartPtr<T> object(new T(std::forward<Arguments>(arguments)...));
    object->afterAllocation();
    return object;
}

// Hears the announcements of list changes to the model.
class AnnouncementLog : public pindra::core::ModelChangeListener {
public:
    explicit AnnouncementLog(std::vector<std::string>* log) : mLog(log) { allocatedOnStack(); }
    void aboutToChangeOneToOneRelationship(pindra::core::OneToOneRelationship*, pindra::core::ModelObject*,
                                           bool) override {}
    void aboutToInsertItem(pindra::core::OneToManyRelationship*, pindra::core::ModelObject*,
                           unsigned long index) override {
        mLog->push_back("announced insert " + std::to_string(index));
    }
    void aboutToRemoveItem(pindra::core::OneToManyRelationship*, pindra::core::ModelObject*, unsigned long index,
                           bool) override {
        mLog->push_back("announced remove " + std::to_string(index));
    }
    void aboutToRemoveAllItems(pindra::core::OneToManyRelationship*) override { mLog->push_back("announced clear"); }

private:
    std::vector<std::string>* mLog;
};

// A node manager whose sets the test thread applies, and the pools checked back at zero.
class NodeChangeFixture : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        modeltest::registeredModel();
        nodetest::ensurePools();
    }

protected:
    void SetUp() override {
        blocksBefore = nodetest::poolBlocksInUse();
        mvr::core::NodeManager::setEnginePresent(true);
        manager.setAudioThreadDrains(true);
    }
    void TearDown() override {
        mvr::core::NodeManager::setCurrent(nullptr);
        mvr::core::NodeManager::setEnginePresent(false);
    }

    // One change: opened, edited and committed, for whichever thread drains the queue.
    template <typename Edit>
    void commit(Edit const& edit) {
        mvr::core::NodeManager::setCurrent(&manager);
        manager.beginChange();
        edit();
        manager.endChange();
        mvr::core::NodeManager::setCurrent(nullptr);
    }
    // One change, committed, then applied here as the audio thread would.
    template <typename Edit>
    void change(Edit const& edit) {
        commit(edit);
        manager.processQueue();
    }
    // The object-manager thread's idle tick: messages delivered, retired nodes and objects destroyed.
    void idle() { manager.processNodeToComponentQueue(); }
    void expectPoolsBack() { EXPECT_EQ(blocksBefore, nodetest::poolBlocksInUse()); }

    mvr::core::NodeManager manager{nullptr, nullptr};
    int blocksBefore = 0;
};

} // namespace componenttest
