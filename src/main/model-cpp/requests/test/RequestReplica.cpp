/*
 * Builds a small class model at run time whose member definitions read and write plain fields of a
 * probe. Two macros produce the attribute definitions, while the enumeration and the item list are
 * written by hand. A definition receives an object, casts it to a probe and touches its values,
 * and the do-set path also leaves a log entry. Order matters: the module must be registered with a
 * model before its init links the parent class and adds the members, and only then can a probe be
 * constructed, because its constructor looks up the list definition. Callers get all this in one
 * step from getReplicaModel.
 */
#include "src/main/model-cpp/requests/test/RequestReplica.h"

#include "base/core/BoxedValues.h"
#include "pindra/core/BoolArrayAttribute.h"
#include "pindra/core/BoolAttribute.h"
#include "pindra/core/ByteArrayAttribute.h"
#include "pindra/core/CoreModuleDefinition.h"
#include "pindra/core/DoubleArrayAttribute.h"
#include "pindra/core/DoubleAttribute.h"
#include "pindra/core/EnumAttribute.h"
#include "pindra/core/FloatArrayAttribute.h"
#include "pindra/core/FloatAttribute.h"
#include "pindra/core/Int16ArrayAttribute.h"
#include "pindra/core/Int32ArrayAttribute.h"
#include "pindra/core/Int32Attribute.h"
#include "pindra/core/Int64ArrayAttribute.h"
#include "pindra/core/Int64Attribute.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/Ownership.h"
#include "pindra/core/StringArrayAttribute.h"
#include "pindra/core/StringAttribute.h"
#include "pindra/core/UUIDAttribute.h"
#include "pindra/test/TestModule.h"

namespace requestreplica {

using base::core::SmartPtr;
using base::core::String;
using pindra::core::ClassDefinition;
using pindra::core::Member;
using pindra::core::ModelObject;

namespace {

// Definitions receive a const object even where they hand out writable storage, so the const is
// dropped here. The cast is unchecked: the object must be a Probe, which holds as long as these
// definitions belong to ProbeClass alone.
Probe* probe(ModelObject const* object) {
    return static_cast<Probe*>(const_cast<ModelObject*>(object));
}

// The part every member definition of "probe" shares.
#define PROBE_MEMBER_COMMON(View)                                                                                      \
    ClassDefinition* getDeclaringClass() const override {                                                              \
        return ProbeClass::getInstance();                                                                              \
    }                                                                                                                  \
    SmartPtr<Member> getMember(ModelObject const* object) const override {                                             \
        return SmartPtr<Member>(new pindra::core::View(object, this));                                                 \
    }                                                                                                                  \
    bool isObservable() const override {                                                                               \
        return false;                                                                                                  \
    }

// T and Arg are separate because strings and UUIDs are returned by value but passed by const
// reference. The log text is the field name itself. For gain, doSetValue with 2.5 leaves 2.5 in
// values.gain and logs "doSet gain"; setDoubleValue with 2.5 logs "set gain" and leaves the old
// value; initValue stores without logging, so filling a replica leaves the log empty.
#define PROBE_SCALAR(Name, Base, View, T, Arg, getter, localSetter, field, ...)                                        \
    class Name : public pindra::core::Base {                                                                           \
    public:                                                                                                            \
        Name() : Base(__VA_ARGS__) {}                                                                                  \
        PROBE_MEMBER_COMMON(View)                                                                                      \
        T getter(ModelObject const* object) const override { return probe(object)->values.field; }                     \
        void initValue(ModelObject* object, Arg value) const override { probe(object)->values.field = value; }         \
        void doSetValue(ModelObject* object, Arg value) const override {                                               \
            probe(object)->values.field = value;                                                                       \
            probe(object)->logChange(#field, true);                                                                    \
        }                                                                                                              \
        void localSetter(ModelObject* object, Arg) const override { probe(object)->logChange(#field, false); }         \
    };

// Kind is pasted into the base class, view and setter names: Int16 yields
// Int16ArrayAttributeDefinition and doSetInt16ArrayValue. T must be the exact element type of the
// vector in ProbeValues, or getFieldPointer does not compile. That pointer leads to the live
// vector, so a write through it leaves no log entry.
#define PROBE_ARRAY(Name, Kind, T, field, id)                                                                          \
    class Name : public pindra::core::Kind##ArrayAttributeDefinition {                                                 \
    public:                                                                                                            \
        Name() : Kind##ArrayAttributeDefinition(#field, id, false) {}                                                  \
        PROBE_MEMBER_COMMON(Kind##ArrayAttribute)                                                                      \
        std::vector<T>* getFieldPointer(ModelObject const* object) const override {                                    \
            return &probe(object)->values.field;                                                                       \
        }                                                                                                              \
        void doSet##Kind##ArrayValue(ModelObject* object, std::vector<T> const& value) const override {                \
            probe(object)->values.field = value;                                                                       \
            probe(object)->logChange(#field, true);                                                                    \
        }                                                                                                              \
        void set##Kind##ArrayValue(ModelObject* object, std::vector<T> const&) const override {                        \
            probe(object)->logChange(#field, false);                                                                   \
        }                                                                                                              \
    };

// What follows the field goes unchanged to the base constructor, whose parameters differ by type.
// Keep the quoted name and the field name the same word: the first names the member, the second
// appears in the log.
PROBE_SCALAR(FlagDefinition, BoolAttributeDefinition, BoolAttribute, bool, bool, getBoolValue, setBoolValue, flag,
             "flag", member::FLAG, false, base::core::BoolObject::VALUE_FALSE)
PROBE_SCALAR(CountDefinition, Int32AttributeDefinition, Int32Attribute, int32_t, int32_t, getInt32Value, setInt32Value,
             count, "count", member::COUNT, false, nullptr, nullptr, nullptr)
PROBE_SCALAR(TicksDefinition, Int64AttributeDefinition, Int64Attribute, int64_t, int64_t, getInt64Value, setInt64Value,
             ticks, "ticks", member::TICKS, false, nullptr, nullptr, nullptr)
PROBE_SCALAR(LevelDefinition, FloatAttributeDefinition, FloatAttribute, float, float, getFloatValue, setFloatValue,
             level, "level", member::LEVEL, false, nullptr, nullptr, nullptr)
PROBE_SCALAR(GainDefinition, DoubleAttributeDefinition, DoubleAttribute, double, double, getDoubleValue, setDoubleValue,
             gain, "gain", member::GAIN, false, nullptr, nullptr, nullptr)
PROBE_SCALAR(LabelDefinition, StringAttributeDefinition, StringAttribute, String, String const&, getStringValue,
             setStringValue, label, "label", member::LABEL, false, false, String(), String(), 0, 2147483647)
PROBE_SCALAR(SourceDefinition, UUIDAttributeDefinition, UUIDAttribute, base::core::UUID, base::core::UUID const&,
             getUUIDValue, setUUIDValue, source, "source", member::SOURCE, false)

PROBE_ARRAY(FlagsDefinition, Bool, bool, flags, member::FLAGS)
PROBE_ARRAY(BytesDefinition, Byte, unsigned char, bytes, member::BYTES)
PROBE_ARRAY(ShortsDefinition, Int16, int16_t, shorts, member::SHORTS)
PROBE_ARRAY(IntsDefinition, Int32, int32_t, ints, member::INTS)
PROBE_ARRAY(LongsDefinition, Int64, int64_t, longs, member::LONGS)
PROBE_ARRAY(FloatsDefinition, Float, float, floats, member::FLOATS)
PROBE_ARRAY(DoublesDefinition, Double, double, doubles, member::DOUBLES)
PROBE_ARRAY(NamesDefinition, String, String, names, member::NAMES)

class ShadeDefinition : public pindra::core::EnumAttributeDefinition {
public:
    // Written out by hand because PROBE_SCALAR has no place for getEnumDefinition.
    ShadeDefinition() : EnumAttributeDefinition("shade", member::SHADE, false) {}
    PROBE_MEMBER_COMMON(EnumAttribute)
    pindra::core::EnumDefinition* getEnumDefinition() const override {
        // The qualifier is needed: inside this class a bare ShadeDefinition means the class
        // itself, not the enumeration of the test model.
        return testmodel::ShadeDefinition::getInstance();
    }
    // Null until a value is set. The field is a plain pointer, so the probe does not keep the
    // enumeration value alive.
    base::core::Object* getValue(ModelObject const* object) const override { return probe(object)->values.shade; }
    void initValue(ModelObject* object, pindra::core::EnumValue* value) const override {
        probe(object)->values.shade = value;
    }
    void doSetValue(ModelObject* object, pindra::core::EnumValue* value) const override {
        probe(object)->values.shade = value;
        probe(object)->logChange("shade", true);
    }
};

#undef PROBE_ARRAY
#undef PROBE_SCALAR
#undef PROBE_MEMBER_COMMON

} // namespace

// Stays outside the unnamed namespace because Probe befriends
// requestreplica::ProbeItemsDefinition; moved inside, it would be a different class without access
// to mItems.
class ProbeItemsDefinition : public pindra::core::OneToManyRelationshipDefinition {
public:
    ProbeItemsDefinition()
        : OneToManyRelationshipDefinition("items", member::ITEMS, pindra::core::Ownership::STRONG, "item", false, 0,
                                          false, 0) {}
    ClassDefinition* getDeclaringClass() const override { return ProbeClass::getInstance(); }
    // The target is the core object class, not "probe", so a list can mix classes, as when the
    // fixture puts a clip beside two probes.
    ClassDefinition* getToClass() const override {
        return getDeclaringClass()->getModel()->getCoreModuleDefinition()->getObjectClassDefinition();
    }
    // Unlike the attribute views, which are created on each call, this is a data member of the
    // probe, so the result must not be used after the probe is gone.
    SmartPtr<Member> getMember(ModelObject const* object) const override {
        return SmartPtr<Member>(&probe(object)->mItemsRelationship);
    }
    uint64_t getCount(ModelObject const* object) const override { return probe(object)->mItems.size(); }
    // An index past the end gives null instead of reading outside the vector: with three items, 0
    // to 2 give an item and 3 gives null.
    ModelObject* getValueAt(ModelObject const* object, uint64_t index) const override {
        auto const& items = probe(object)->mItems;
        return index < items.size() ? items[index].get() : nullptr;
    }
    // The type is lost here: a caller must cast back to a vector of SmartPtr<ModelObject>, the
    // type of mItems.
    void* getFieldPointer(ModelObject const* object) const override { return &probe(object)->mItems; }
    // The items are set only when a probe is made: the edits stay the framework's, and the application's
    // list requests are refused.
    bool canEditItems() const override { return false; }
    // Compares by identity, not by id, and returns the first match. For a root holding first,
    // second and clip, the clip is at 2.
    int64_t indexOf(ModelObject const* object, ModelObject const* item) const override {
        auto const& items = probe(object)->mItems;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == item)
                return static_cast<int64_t>(i);
        return -1;
    }
};

// ---- "probe" ----

ProbeClass::ProbeClass() : ObjectClassDefinition("probe", 1200) {}

// Releases the definitions from last to first, "items" before "flag"; a vector's own destructor
// promises no order.
ProbeClass::~ProbeClass() {
    while (!mOwnMembers.empty())
        mOwnMembers.pop_back();
}

// Needs a registered module: before that the module instance is null and there is no class to
// return.
ProbeClass* ProbeClass::getInstance() {
    return RequestReplicaModule::getInstance()->getProbeClass();
}

// Returns a bare probe: afterAllocation and the id are left to the caller, whereas Probe::make
// does both.
ModelObject* ProbeClass::allocate() const {
    return new Probe;
}

// Reaches the core module through the model, so the module must already be registered with one.
void ProbeClass::initParentClass() {
    setParentClass(getModel()->getCoreModuleDefinition()->getObjectClassDefinition());
}

void ProbeClass::addMembers() {
    ObjectClassDefinition::addMembers();
    // These references keep the definitions alive as long as the class, since addMember below is
    // given only plain pointers. A definition left out of this list is never added to the class.
    mOwnMembers = {new FlagDefinition,      new CountDefinition,  new TicksDefinition,   new LevelDefinition,
                   new GainDefinition,      new LabelDefinition,  new SourceDefinition,  new ShadeDefinition,
                   new FlagsDefinition,     new BytesDefinition,  new ShortsDefinition,  new IntsDefinition,
                   new LongsDefinition,     new FloatsDefinition, new DoublesDefinition, new NamesDefinition,
                   new ProbeItemsDefinition};
    for (SmartPtr<pindra::core::MemberDefinition> const& definition : mOwnMembers)
        addMember(definition.get());
}

// Looks up the list definition by id, so ProbeClass::addMembers must have run. The unchecked cast
// holds because ITEMS is the id given to ProbeItemsDefinition.
Probe::Probe() {
    mItemsRelationship.init(this, static_cast<pindra::core::OneToManyRelationshipDefinition*>(
                                      ProbeClass::getInstance()->getMemberDefinition(member::ITEMS)));
}

Probe::~Probe() = default;

// The SmartPtr takes the probe first, so it already has an owner while afterAllocation and initId
// run.
SmartPtr<Probe> Probe::make(int32_t id) {
    SmartPtr<Probe> probe(new Probe);
    probe->afterAllocation();
    probe->initId(id);
    return probe;
}

// Passes the probe's own vector, so the definition does the append on the real storage.
void Probe::addInitItem(ModelObject* item) {
    mItemsRelationship.getDefinition()->addInitItem(this, &mItems, item);
}

// ---- module ----

RequestReplicaModule* RequestReplicaModule::sInstance = nullptr;

// There is one instance per process: while it exists, a second call returns at once, even for a
// different model.
void RequestReplicaModule::registerModule(pindra::core::Model* model) {
    if (sInstance)
        return;
    // Must come first, because init asks for the test module's instance to declare the dependency.
    testmodel::TestModelModule::registerModule(model);
    SmartPtr<RequestReplicaModule> module(new RequestReplicaModule);
    // Must precede init, which finds the parent class through the model. The static instance
    // pointer holds no reference, so once the local SmartPtr goes, the module lives only by
    // references held elsewhere.
    model->registerModule(module.get());
    module->init();
}

// Only creates and registers the class; its parent and members wait for init, when a model can be
// reached.
RequestReplicaModule::RequestReplicaModule() : ModuleDefinition("request_replica") {
    sInstance = this;
    mProbeClass = new ProbeClass;
    registerClass(mProbeClass.get());
}

// Clearing the instance lets a later registerModule build a new module instead of finding a
// dangling pointer. From then on ProbeClass::getInstance must not be called, not even while the
// class is being released.
RequestReplicaModule::~RequestReplicaModule() {
    sInstance = nullptr;
    mProbeClass = nullptr;
}

// No probe may be constructed before addMembers has run here, as its constructor needs the "items"
// definition.
void RequestReplicaModule::init() {
    addDependency(testmodel::TestModelModule::getInstance());
    mProbeClass->initParentClass();
    mProbeClass->addMembers();
    mProbeClass->addInvariants();
}

pindra::core::Model* getReplicaModel() {
    // Held until the process ends, like the protocol model.
    static pindra::core::Model* model = [] {
        auto* created = new pindra::core::Model;
        // Taken before registration, so that a reference acquired and dropped during it cannot be
        // the last one and free the model.
        created->incrementRefCount();
        RequestReplicaModule::registerModule(created);
        return created;
    }();
    return model;
}

} // namespace requestreplica
