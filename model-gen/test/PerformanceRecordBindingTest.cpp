// The document's root node writes its performance record (52 bytes) where the document's engine
// shared-memory helper points in the application's shared memory: located when the node is made, and
// nothing is bound when the chunk is missing or the record does not fit.
#include "model-gen/mavro_core/EngineSharedMemoryHelperClass.h"
#include "model-gen/mavro_core/MavroDocumentClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "model-gen/test/DocumentRootNodeTestSupport.h"
#include "model-gen/test/SharedMemoryApplication.h"
#include "src/main/model-cpp/analysis/EngineSharedMemoryHelper.h"
#include "src/main/model-cpp/document/MavroDocument.h"
#include "src/main/model-cpp/document/MavroDocumentNode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using base::core::SmartPtr;

constexpr int BLOCK_SIZE = 64, BLOCKS = 4;

SmartPtr<mvr::core::MavroDocument> documentWithHelper(int32_t sharedMemoryId) {
    SmartPtr<mvr::core::MavroDocument> document = rootnodetest::newDocument(false);
    auto helper = componenttest::make<mvr::core::EngineSharedMemoryHelper>(
        mvr::core::EngineSharedMemoryHelperClass::getInstance());
    mvr::core::EngineSharedMemoryHelperClass::getInstance()->getSharedMemoryIdAttributeDefinition()->initValue(
        helper.get(), sharedMemoryId);
    mvr::core::MavroDocumentClass::getInstance()->getEngineSharedMemoryHelperRelationshipDefinition()->initValue(
        document.get(), helper.get());
    return document;
}

} // namespace

TEST(PerformanceRecordBinding, TheRecordIsLocatedOnlyWhereAllOfItFits) {
    std::string const name = "quenda-performance-record-" + std::to_string(getpid());
    sharedmemorytest::SegmentWithClient segment(name, BLOCK_SIZE, BLOCKS);
    // A smaller block at the end: its header says 40 bytes, 32 of them data.
    uint64_t const small = 40;
    // (the client answers a block's data, 8 bytes behind its header)
    std::memcpy(
        static_cast<unsigned char*>(base::core::engineSharedMemoryClient->getSharedMemoryAddress(3 * BLOCK_SIZE)) - 8,
        &small, 8);
    struct Case {
        char const* name;
        int32_t id;
        bool bound;
    } const cases[] = {
        {"block 1 of chunk 0", 1 * BLOCK_SIZE, true},
        {"missing chunk", (1 << 24) | BLOCK_SIZE, false},
        {"too small a block", 3 * BLOCK_SIZE, false},
        {"no block", -1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = documentWithHelper(c.id);
        void* record = document->locatePerformanceRecord();
        if (c.bound)
            EXPECT_EQ(record, base::core::engineSharedMemoryClient->getSharedMemoryAddress(c.id));
        else
            EXPECT_EQ(record, nullptr);
    }
}

TEST(PerformanceRecordBinding, TheRootNodeIsBoundWhenTheDocumentMadeIt) {
    std::string const name = "quenda-performance-bound-" + std::to_string(getpid());
    sharedmemorytest::SegmentWithClient segment(name, BLOCK_SIZE, BLOCKS);
    base::core::SmartPtr<rootnodetest::RecordingDevice> device(new rootnodetest::RecordingDevice(2));
    rootnodetest::TestEngine engine(device.get());
    for (int32_t id : {2 * BLOCK_SIZE, (1 << 24) | BLOCK_SIZE}) {
        auto document = documentWithHelper(id);
        std::unique_ptr<mvr::core::MavroDocumentNode> root(new mvr::core::MavroDocumentNode(document.get()));
        root->init();
        root->setPerformanceRecord(&engine); // any stale address: the document's binding replaces it
        document->afterCreateNode(root.get());
        EXPECT_EQ(root->getPerformanceRecord(), document->locatePerformanceRecord());
    }
}
