// The compact-binary encoding of model objects over the hand-written test modules of pindra/test:
// a tree of 10,001 nodes (a root, 100 children, 99 grandchildren each; every node labelled, every
// grandchild with a weak link to its previous sibling, so a quarter of the values are references) is
// encoded into a byte vector and decoded from it, and one object with a 1,000,000-element int32 array
// shows the bulk path. Items are model objects; the temporary allocator has the engine's pools.
// Encoding goes into a new vector per iteration, as asByteArray's callers do, and, for comparison,
// into one reused vector whose room is already there. The tree's content is also packed with msgpack-c
// (a map per node with the node's nine members in the same value kinds) and unpacked into msgpack objects,
// the reference decoder of the same content.
#include "base/core/TemporaryAllocator.h"
#include "bench/MsgpackBenchSupport.h"
#include "pindra/core/Model.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/test/TestObjectsModule.h"

#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <string>
#include <vector>

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using testmodel::Node;
using testmodel::NodeClass;

namespace {

constexpr int CHILDREN = 100;
constexpr int GRANDCHILDREN = 99;
constexpr int64_t TREE_OBJECTS = 1 + CHILDREN + CHILDREN * GRANDCHILDREN;
constexpr size_t ARRAY_ELEMENTS = 1000000;

pindra::core::Model* model() {
    static pindra::core::Model* const made = [] {
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(16384, 16384, 16384, 16384, 16384, 1024);
        auto* m = new pindra::core::Model;
        m->incrementRefCount();
        testmodel::TestModelExtensionModule::registerModule(m);
        testmodel::TestObjectsModule::registerModule(m);
        return m;
    }();
    return made;
}

SmartPtr<Node> makeNode(std::string const& label) {
    NodeClass* c = NodeClass::getInstance();
    SmartPtr<Node> node(static_cast<Node*>(c->allocate()));
    node->afterAllocation();
    for (pindra::core::PropertyDefinition* property : c->getPropertyDefinitions())
        property->initWithDefaultInitialValue(node.get());
    c->getLabelAttributeDefinition()->initValue(node.get(), String(label.c_str()));
    return node;
}

SmartPtr<Node> makeTree() {
    model();
    SmartPtr<Node> root = makeNode("root");
    for (int i = 0; i < CHILDREN; ++i) {
        SmartPtr<Node> child = makeNode("track " + std::to_string(i));
        root->addChild(child.get(), static_cast<unsigned long>(i));
        Node* previous = nullptr;
        for (int j = 0; j < GRANDCHILDREN; ++j) {
            SmartPtr<Node> grandchild = makeNode("device " + std::to_string(i) + "." + std::to_string(j));
            child->addChild(grandchild.get(), static_cast<unsigned long>(j));
            if (previous)
                grandchild->setLink(previous);
            previous = grandchild.get();
        }
    }
    return root;
}

SmartPtr<ModelObject> makeArray() {
    model();
    testmodel::SampleDataClass* c = testmodel::SampleDataClass::getInstance();
    SmartPtr<ModelObject> data(c->allocate());
    std::vector<int32_t>& ints = *c->getIntsAttributeDefinition()->getFieldPointer(data.get());
    for (size_t i = 0; i < ARRAY_ELEMENTS; ++i)
        ints.push_back(static_cast<int32_t>(i * 2654435761u));
    return data;
}

// Into a new vector each time, as the callers of asByteArray do; "reused" keeps one vector's room.
void encode(benchmark::State& state, ModelObject const* object, int64_t objects, bool reused) {
    std::vector<unsigned char> kept;
    size_t size = 0;
    for (auto _ : state) {
        std::vector<unsigned char> fresh;
        std::vector<unsigned char>& bytes = reused ? kept : fresh;
        bytes.clear();
        object->asByteArray(bytes);
        benchmark::DoNotOptimize(bytes.data());
        size = bytes.size();
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
    state.counters["bytes"] = static_cast<double>(size);
}

void decode(benchmark::State& state, ModelObject const* object, int64_t objects) {
    std::vector<unsigned char> bytes;
    object->asByteArray(bytes);
    for (auto _ : state) {
        SmartPtr<ModelObject> read = model()->readObject(bytes, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        benchmark::DoNotOptimize(read.get());
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_EncodeTree(benchmark::State& state) {
    SmartPtr<Node> tree = makeTree();
    encode(state, tree.get(), TREE_OBJECTS, false);
}
BENCHMARK(BM_EncodeTree)->Unit(benchmark::kMicrosecond);

void BM_EncodeTreeReused(benchmark::State& state) {
    SmartPtr<Node> tree = makeTree();
    encode(state, tree.get(), TREE_OBJECTS, true);
}
BENCHMARK(BM_EncodeTreeReused)->Unit(benchmark::kMicrosecond);

void BM_DecodeTree(benchmark::State& state) {
    SmartPtr<Node> tree = makeTree();
    decode(state, tree.get(), TREE_OBJECTS);
}
BENCHMARK(BM_DecodeTree)->Unit(benchmark::kMicrosecond);

void BM_EncodeInt32Array(benchmark::State& state) {
    SmartPtr<ModelObject> data = makeArray();
    encode(state, data.get(), 1, false);
}
BENCHMARK(BM_EncodeInt32Array)->Unit(benchmark::kMicrosecond);

void BM_EncodeInt32ArrayReused(benchmark::State& state) {
    SmartPtr<ModelObject> data = makeArray();
    encode(state, data.get(), 1, true);
}
BENCHMARK(BM_EncodeInt32ArrayReused)->Unit(benchmark::kMicrosecond);

void BM_DecodeInt32Array(benchmark::State& state) {
    SmartPtr<ModelObject> data = makeArray();
    decode(state, data.get(), 1);
}
BENCHMARK(BM_DecodeInt32Array)->Unit(benchmark::kMicrosecond);

// The tree's content as msgpack-c packs it: per node a map of nine members keyed by small integers, as
// the compact encoding writes a node's class header and its eight properties: the class id, the label,
// the two flags, the children (an array of maps), the link (the index of the previous sibling, or nil),
// the attachment (nil), the clips (an empty array) and the favourite (nil).
void packNode(msgpack_packer* packer, std::string const& label, int link, int children, int childIndex) {
    msgpack_pack_map(packer, 9);
    msgpack_pack_int(packer, 0);
    msgpack_pack_uint32(packer, 1000);
    msgpack_pack_int(packer, 1);
    msgpack_pack_str(packer, label.size());
    msgpack_pack_str_body(packer, label.data(), label.size());
    msgpack_pack_int(packer, 2);
    msgpack_pack_false(packer);
    msgpack_pack_int(packer, 3);
    msgpack_pack_false(packer);
    msgpack_pack_int(packer, 4);
    msgpack_pack_array(packer, size_t(children));
    for (int j = 0; j < children; ++j)
        packNode(packer, "device " + std::to_string(childIndex) + "." + std::to_string(j), j > 0 ? j - 1 : -1, 0, 0);
    msgpack_pack_int(packer, 5);
    if (link >= 0)
        msgpack_pack_int32(packer, link);
    else
        msgpack_pack_nil(packer);
    msgpack_pack_int(packer, 6);
    msgpack_pack_nil(packer);
    msgpack_pack_int(packer, 7);
    msgpack_pack_array(packer, 0);
    msgpack_pack_int(packer, 8);
    msgpack_pack_nil(packer);
}

std::vector<char> packedTree() {
    msgpack_sbuffer buffer;
    msgpack_sbuffer_init(&buffer);
    msgpack_packer packer;
    msgpack_packer_init(&packer, &buffer, msgpack_sbuffer_write);
    msgpack_pack_map(&packer, 9);
    msgpack_pack_int(&packer, 0);
    msgpack_pack_uint32(&packer, 1000);
    msgpack_pack_int(&packer, 1);
    msgpack_pack_str(&packer, 4);
    msgpack_pack_str_body(&packer, "root", 4);
    for (int key = 2; key < 4; ++key) {
        msgpack_pack_int(&packer, key);
        msgpack_pack_false(&packer);
    }
    msgpack_pack_int(&packer, 4);
    msgpack_pack_array(&packer, CHILDREN);
    for (int i = 0; i < CHILDREN; ++i)
        packNode(&packer, "track " + std::to_string(i), -1, GRANDCHILDREN, i);
    msgpack_pack_int(&packer, 5);
    msgpack_pack_nil(&packer);
    msgpack_pack_int(&packer, 6);
    msgpack_pack_nil(&packer);
    msgpack_pack_int(&packer, 7);
    msgpack_pack_array(&packer, 0);
    msgpack_pack_int(&packer, 8);
    msgpack_pack_nil(&packer);
    std::vector<char> bytes(buffer.data, buffer.data + buffer.size);
    msgpack_sbuffer_destroy(&buffer);
    return bytes;
}

// As a caller unpacks one message: msgpack_unpack_next into a new zone, freed afterwards.
void BM_MsgpackUnpackTree(benchmark::State& state) {
    msgpackbench::unpackIntoNewZones(state, packedTree(), TREE_OBJECTS);
}
BENCHMARK(BM_MsgpackUnpackTree)->Unit(benchmark::kMicrosecond);

// msgpack-c's best case: one zone whose first chunk holds the whole tree, cleared between unpacks.
void BM_MsgpackUnpackTreeKeptZone(benchmark::State& state) {
    msgpackbench::unpackIntoKeptZone(state, packedTree(), TREE_OBJECTS, 16 << 20);
}
BENCHMARK(BM_MsgpackUnpackTreeKeptZone)->Unit(benchmark::kMicrosecond);

} // namespace
