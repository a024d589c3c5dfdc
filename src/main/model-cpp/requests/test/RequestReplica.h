// The replica model of the request tests: "probe" objects with one attribute of every kind a value
// change request can address, in the shape the generator gives model classes. A change from the peer
// (the definition's do-set operation) runs the probe's hook, which stores the value and logs
// "doSet <member>"; a local change (the public setter path) stores nothing and logs "set <member>", so a
// test sees which road a request took. Probes hold other objects in "items", so a replica is a tree
// whose objects the object manager finds by id.
//
// Module "request_replica" (depends on "test_model" for the enumeration "test_model.shade"):
//   class "probe" (1200, parent "object"): "flag" bool 5001; "count" int32 5002; "ticks" int64 5003;
//     "level" float 5004; "gain" double 5005; "label" string 5006; "source" UUID 5007; "shade" enum
//     test_model.shade 5008; "flags" bool[] 5009; "bytes" byte[] 5010; "shorts" int16[] 5011; "ints"
//     int32[] 5012; "longs" int64[] 5013; "floats" float[] 5014; "doubles" double[] 5015; "names"
//     string[] 5016; "items" strong 1-many of "object" 5017, set only when a probe is made (the
//     application's list requests are refused)
#pragma once

#include "base/core/Object.h"
#include "base/core/String.h"
#include "base/core/UUID.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/Model.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ModuleDefinition.h"
#include "pindra/core/ObjectClassDefinition.h"
#include "pindra/core/OneToManyRelationship.h"

#include <cstdint>
#include <string>
#include <vector>

namespace requestreplica {

namespace member {
constexpr int32_t FLAG = 5001;
constexpr int32_t COUNT = 5002;
constexpr int32_t TICKS = 5003;
constexpr int32_t LEVEL = 5004;
constexpr int32_t GAIN = 5005;
constexpr int32_t LABEL = 5006;
constexpr int32_t SOURCE = 5007;
constexpr int32_t SHADE = 5008;
constexpr int32_t FLAGS = 5009;
constexpr int32_t BYTES = 5010;
constexpr int32_t SHORTS = 5011;
constexpr int32_t INTS = 5012;
constexpr int32_t LONGS = 5013;
constexpr int32_t FLOATS = 5014;
constexpr int32_t DOUBLES = 5015;
constexpr int32_t NAMES = 5016;
constexpr int32_t ITEMS = 5017;
} // namespace member

struct ProbeValues {
    bool flag = false;
    int32_t count = 0;
    int64_t ticks = 0;
    float level = 0.0f;
    double gain = 0.0;
    base::core::String label;
    base::core::UUID source;
    pindra::core::EnumValue* shade = nullptr;
    std::vector<bool> flags;
    std::vector<unsigned char> bytes;
    std::vector<int16_t> shorts;
    std::vector<int32_t> ints;
    std::vector<int64_t> longs;
    std::vector<float> floats;
    std::vector<double> doubles;
    std::vector<base::core::String> names;
};

class ProbeClass : public pindra::core::ObjectClassDefinition {
public:
    ProbeClass();
    ~ProbeClass() override;
    static ProbeClass* getInstance();

    bool isAbstract() const override { return false; }
    pindra::core::ModelObject* allocate() const override;
    void initParentClass() override;
    void addMembers() override;

private:
    std::vector<base::core::SmartPtr<pindra::core::MemberDefinition>> mOwnMembers;
};

class Probe : public pindra::core::ModelObject {
public:
    Probe();
    ~Probe() override;

    pindra::core::ClassDefinition* getDefinition() const override { return ProbeClass::getInstance(); }

    // A probe with that managed object id, as the replica reader leaves it: no hook has run.
    static base::core::SmartPtr<Probe> make(int32_t id);
    // Appends without hooks, as reading the replica does.
    void addInitItem(pindra::core::ModelObject* item);
    std::vector<base::core::SmartPtr<pindra::core::ModelObject>> const& getItems() const { return mItems; }

    // "doSet <member>" for a change from the peer, "set <member>" for a local change.
    void logChange(char const* member, bool fromPeer) {
        log.push_back(std::string(fromPeer ? "doSet " : "set ") + member);
    }

    ProbeValues values;
    std::vector<std::string> log;

private:
    friend class ProbeItemsDefinition;

    std::vector<base::core::SmartPtr<pindra::core::ModelObject>> mItems;
    pindra::core::OneToManyRelationship mItemsRelationship;
};

class RequestReplicaModule : public pindra::core::ModuleDefinition {
public:
    // Registers "test_model" first; does nothing when the module exists already.
    static void registerModule(pindra::core::Model* model);
    static RequestReplicaModule* getInstance() { return sInstance; }

    RequestReplicaModule();
    ~RequestReplicaModule() override;
    void init();

    ProbeClass* getProbeClass() const { return mProbeClass.get(); }

private:
    static RequestReplicaModule* sInstance;

    base::core::SmartPtr<ProbeClass> mProbeClass;
};

// The process-wide model of the replica: core, "test_model" and "request_replica".
pindra::core::Model* getReplicaModel();

} // namespace requestreplica
