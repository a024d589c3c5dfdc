#include "src/main/model-cpp/requests/InvokeOperationRequest.h"
#include "base/core/BoxedValues.h"
#include "base/core/Exception.h"
#include "base/core/TemporaryAllocator.h"
#include "base/core/Value.h"
#include "base/core/Vector.h"
#include "pindra/core/DoubleType.h"
#include "pindra/core/Int32ArrayType.h"
#include "pindra/core/Int32Type.h"
#include "pindra/core/ModuleDefinition.h"
#include "pindra/core/ObjectClassDefinition.h"
#include "pindra/core/OperationDefinition.h"
#include "pindra/core/ParameterDefinition.h"
#include "pindra/core/StringType.h"
#include "pindra/core/VoidType.h"
#include "src/main/model-cpp/requests/SyncInvokeOperationRequest.h"
#include "src/main/model-cpp/requests/test/RelationshipRequestFixture.h"
#include "src/main/model-cpp/values/NullProtocolValue.h"
#include "src/main/model-cpp/values/ProtocolValue.h"
#include "src/main/model-cpp/values/VoidProtocolValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using pindra::core::Type;

namespace pp = pindra::protocol;

namespace {

// ---- a replica class with operations: "probe" (1090) of module "probe_model" ----

class Probe;
using Body = std::function<SmartPtr<Object>(Probe*, std::vector<SmartPtr<Object>> const&)>;

class ProbeParameter : public pindra::core::ParameterDefinition {
public:
    ProbeParameter(char const* name, Type* type) : ParameterDefinition(String(name)), mType(type) {}
    Type* getType() const override { return mType.get(); }

private:
    SmartPtr<Type> mType;
};

class ProbeOperation : public pindra::core::OperationDefinition {
public:
    ProbeOperation(char const* name, int32_t id, std::vector<std::pair<char const*, Type*>> const& parameters,
                   Body body)
        : OperationDefinition(String(name), id), mBody(std::move(body)) {
        for (auto const& [parameterName, type] : parameters)
            addParameterDefinition(new ProbeParameter(parameterName, type));
    }
    pindra::core::ClassDefinition* getDeclaringClass() const override;
    bool isAbstract() const override { return false; }
    Type* getReturnType() const override { return pindra::core::VoidType::INSTANCE.get(); }
    SmartPtr<Object> invoke(ModelObject* target, std::vector<SmartPtr<Object>> const& arguments) const override;

private:
    Body mBody;
};

class ProbeClass : public pindra::core::ObjectClassDefinition {
public:
    ProbeClass() : ObjectClassDefinition(String("probe"), 1090) {}
    static ProbeClass* sInstance;

    bool isAbstract() const override { return false; }
    ModelObject* allocate() const override;
    void initParentClass() override {
        setParentClass(getModuleDefinition()->getModel()->getCoreModuleDefinition()->getObjectClassDefinition());
    }
    void addMembers() override;
};
ProbeClass* ProbeClass::sInstance = nullptr;

// Writes every call it runs into its log.
class Probe : public ModelObject {
public:
    pindra::core::ClassDefinition* getDefinition() const override { return ProbeClass::sInstance; }
    std::vector<std::string> calls;
};

pindra::core::ClassDefinition* ProbeOperation::getDeclaringClass() const {
    return ProbeClass::sInstance;
}

SmartPtr<Object> ProbeOperation::invoke(ModelObject* target, std::vector<SmartPtr<Object>> const& arguments) const {
    return mBody(static_cast<Probe*>(target), arguments);
}

ModelObject* ProbeClass::allocate() const {
    return new Probe;
}

// Operation ids.
constexpr int32_t RESET = 5001, SCALE = 5002, ADOPT = 5003, RENAME = 5004, FAIL = 5005, FILL = 5006;

void ProbeClass::addMembers() {
    ObjectClassDefinition::addMembers();
    auto add = [this](ProbeOperation* operation) { addMember(operation); };
    add(new ProbeOperation("reset", RESET, {}, [](Probe* probe, auto const&) {
        probe->calls.push_back("reset");
        return SmartPtr<Object>();
    }));
    // Returns a value, which nobody reads.
    add(new ProbeOperation(
        "scale", SCALE,
        {{"factor", pindra::core::DoubleType::INSTANCE.get()}, {"times", pindra::core::Int32Type::INSTANCE.get()}},
        [](Probe* probe, auto const& arguments) {
            double const factor = static_cast<base::core::Double*>(arguments[0].get())->getDoubleValue();
            int32_t const times = static_cast<base::core::Int32*>(arguments[1].get())->getInt32Value();
            probe->calls.push_back("scale " + std::to_string(factor) + " " + std::to_string(times));
            return SmartPtr<Object>(new base::core::Double(factor * times));
        }));
    add(new ProbeOperation("adopt", ADOPT, {{"other", getType()}}, [](Probe* probe, auto const& arguments) {
        auto* other = static_cast<ModelObject*>(arguments[0].get());
        probe->calls.push_back("adopt " + (other ? std::to_string(other->getManagedObjectId()) : std::string("null")));
        return SmartPtr<Object>();
    }));
    add(new ProbeOperation(
        "rename", RENAME, {{"name", pindra::core::StringType::INSTANCE.get()}},
        [](Probe* probe, auto const& arguments) {
            probe->calls.push_back(
                "rename " + static_cast<base::core::Value<String>*>(arguments[0].get())->getValue().getStdString());
            return SmartPtr<Object>();
        }));
    add(new ProbeOperation("fill", FILL, {{"values", pindra::core::Int32ArrayType::INSTANCE.get()}},
                           [](Probe* probe, auto const& arguments) {
                               auto const& values =
                                   static_cast<base::core::Vector<int32_t>*>(arguments[0].get())->getValue();
                               probe->calls.push_back("fill " + std::to_string(values.size()));
                               return SmartPtr<Object>();
                           }));
    add(new ProbeOperation("fail", FAIL, {}, [](Probe*, auto const&) -> SmartPtr<Object> {
        throw base::core::IOException(String("probe failed"));
    }));
}

class ProbeModule : public pindra::core::ModuleDefinition {
public:
    ProbeModule() : ModuleDefinition(String("probe_model")) {
        mProbe = new ProbeClass;
        ProbeClass::sInstance = mProbe.get();
        registerClass(mProbe.get());
    }
    ~ProbeModule() override { ProbeClass::sInstance = nullptr; }

    static void registerModule(pindra::core::Model* model) {
        SmartPtr<ProbeModule> module(new ProbeModule);
        model->registerModule(module.get());
        module->addDependency(model->getCoreModuleDefinition());
        module->mProbe->initParentClass();
        module->mProbe->addMembers();
    }

private:
    SmartPtr<ProbeClass> mProbe;
};

constexpr int32_t PROBE = 7;

class InvokeOperationRequestTest : public requesttest::ReplicaRequestTest {
protected:
    void SetUp() override {
        ReplicaRequestTest::SetUp();
        ProbeModule::registerModule(model.get());
        probe = static_cast<Probe*>(ProbeClass::sInstance->allocate());
        probe->initId(PROBE);
        install(probe.get());
    }

    void releaseReplica() override { probe = nullptr; }

    pindra::core::OperationDefinition* operation(int32_t id) const {
        return static_cast<pindra::core::OperationDefinition*>(ProbeClass::sInstance->getMemberDefinition(id));
    }

    // An invocation of the probe as the engine's client makes it, with the boxed arguments.
    template <class Invocation = pp::InvokeOperationRequest>
    SmartPtr<Invocation> invocation(int32_t operationId, std::vector<SmartPtr<Object>> arguments) const {
        return Invocation::create(probe.get(), operation(operationId), arguments.data(),
                                  static_cast<int>(arguments.size()), client.get());
    }

    // The same request after a trip over the wire.
    static SmartPtr<pp::InvokeOperationRequest> received(pp::InvokeOperationRequest* sent) {
        SmartPtr<ModelObject> read = protocoltest::decode(protocoltest::encode(sent));
        return SmartPtr<pp::InvokeOperationRequest>(dynamic_cast<pp::InvokeOperationRequest*>(read.get()));
    }

    static SmartPtr<Object> number(double value) { return SmartPtr<Object>(new base::core::Double(value)); }
    static SmartPtr<Object> number(int32_t value) { return SmartPtr<Object>(new base::core::Int32(value)); }
    static SmartPtr<Object> text(char const* value) {
        return SmartPtr<Object>(new base::core::Value<String>(String(value)));
    }

    SmartPtr<Probe> probe;
};

TEST_F(InvokeOperationRequestTest, CreateCarriesTheObjectIdTheOperationIdAndTheArgumentsAsValues) {
    SmartPtr<pp::InvokeOperationRequest> request = invocation(SCALE, {number(1.0), number(int32_t{3})});
    EXPECT_EQ(request->getObjectId(), PROBE);
    EXPECT_EQ(request->getOperationId(), SCALE);
    EXPECT_FALSE(request->isSynchronous());
    // object id, operation id, the double value (76) 1.0 and the int32 value (88) 3, the end of the list.
    EXPECT_EQ(hex(protocoltest::encode(request.get())),
              "00 00 00 27 00 00 00 07 00 00 13 8A 00 00 00 4C 3F F0 00 00 00 00 00 00 00 00 00 58 00 00 00 03 "
              "00 00 00 03");

    SmartPtr<pp::SyncInvokeOperationRequest> sync = invocation<pp::SyncInvokeOperationRequest>(RESET, {});
    EXPECT_TRUE(sync->isSynchronous());
    EXPECT_EQ(hex(protocoltest::encode(sync.get())), "00 00 00 5A 00 00 00 07 00 00 13 89 00 00 00 03");
}

TEST_F(InvokeOperationRequestTest, ReceivedInvocationsRunTheOperationWithTheArgumentsTurnedBack) {
    struct Case {
        SmartPtr<pp::InvokeOperationRequest> sent;
        char const* call;
    };
    std::vector<Case> const cases = {
        {invocation(RESET, {}), "reset"},
        {invocation<pp::SyncInvokeOperationRequest>(RESET, {}), "reset"},
        {invocation(SCALE, {number(2.5), number(int32_t{3})}), "scale 2.500000 3"},
        {invocation(RENAME, {text("x\xC3\xBC")}), "rename x\xC3\xBC"},
        // A model object travels as its id and comes back as the replica's object.
        {invocation(ADOPT, {SmartPtr<Object>(probe.get())}), "adopt 7"},
        {invocation(ADOPT, {SmartPtr<Object>()}), "adopt null"},
        {invocation(FILL, {SmartPtr<Object>(new base::core::Vector<int32_t>({4, 5, 6}))}), "fill 3"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.call);
        probe->calls.clear();
        EXPECT_EQ(apply(received(c.sent.get()).get()), "");
        EXPECT_EQ(probe->calls, std::vector<std::string>{c.call});
    }
}

TEST_F(InvokeOperationRequestTest, NullAndVoidValuesAndEmptyPlacesPassNoObject) {
    SmartPtr<pp::InvokeOperationRequest> request = invocation(ADOPT, {});
    request->addArgument(pp::VoidProtocolValue::create().get());
    EXPECT_EQ(apply(request.get()), "");
    request->clearArguments();
    request->addArgument(pp::NullProtocolValue::create().get());
    EXPECT_EQ(apply(request.get()), "");
    // The null marker in the argument list, as a peer may send it.
    std::vector<unsigned char> bytes = protocoltest::encode(invocation(ADOPT, {}).get());
    bytes.insert(bytes.end() - 4, {0x00, 0x00, 0x00, 0x00});
    SmartPtr<ModelObject> read = protocoltest::decode(bytes);
    EXPECT_EQ(apply(dynamic_cast<pp::InvokeOperationRequest*>(read.get())), "");
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"adopt null", "adopt null", "adopt null"}));
}

TEST_F(InvokeOperationRequestTest, ExceptionsOfTheOperationPassOut) {
    EXPECT_THROW(apply(invocation(FAIL, {}).get()), base::core::IOException);
}

TEST_F(InvokeOperationRequestTest, InvocationsThatDoNotFitTheOperationAreReportedAndDropped) {
    struct Case {
        SmartPtr<pp::InvokeOperationRequest> request;
        char const* reason;
    };
    SmartPtr<pp::InvokeOperationRequest> noOperation = invocation(RESET, {});
    noOperation->initInvokeOperationRequestProperties(999);
    SmartPtr<pp::InvokeOperationRequest> attribute = invocation(RESET, {});
    attribute->initInvokeOperationRequestProperties(14);
    std::vector<Case> const cases = {
        {noOperation, "No member with id 999 exists on the client for an object of type probe_model.probe"},
        {attribute, "Member with id 14 of an object of type probe_model.probe is not an operation"},
        {invocation(SCALE, {number(2.5)}), "Operation scale takes 2 arguments, not 1"},
        {invocation(RESET, {number(2.5)}), "Operation reset takes 0 arguments, not 1"},
        {invocation(SCALE, {number(int32_t{2}), number(int32_t{3})}),
         "Argument 0 does not fit parameter factor of operation scale"},
        {invocation(SCALE, {number(2.5), number(3.0)}), "Argument 1 does not fit parameter times of operation scale"},
        {invocation(SCALE, {number(2.5), SmartPtr<Object>()}),
         "Argument 1 does not fit parameter times of operation scale"},
        {invocation(RENAME, {number(int32_t{1})}), "Argument 0 does not fit parameter name of operation rename"},
        {invocation(ADOPT, {text("p")}), "Argument 0 does not fit parameter other of operation adopt"},
        {invocation(FILL, {SmartPtr<Object>(new base::core::Vector<double>({4.0}))}),
         "Argument 0 does not fit parameter values of operation fill"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(apply(c.request.get()), unsupported(c.reason, c.request.get()));
    }
    EXPECT_TRUE(probe->calls.empty());
}

TEST_F(InvokeOperationRequestTest, MemoryComesFromTheSmallBlockPoolAndFromTheHeapWhenItIsFull) {
    if (!base::core::getAllocatorForSize(128))
        base::core::TemporaryAllocator::initializeStaticAllocatorSize(64, 64, 64, 64, 64, 64);
    base::core::TemporaryAllocator* pool = base::core::getAllocatorForSize(128);
    ASSERT_NE(pool, nullptr);
    int const inUse = pool->getNumBlocksInUse();
    {
        SmartPtr<pp::InvokeOperationRequest> request = invocation(RESET, {});
        SmartPtr<pp::SyncInvokeOperationRequest> sync = invocation<pp::SyncInvokeOperationRequest>(RESET, {});
        EXPECT_TRUE(pool->contains(request.get()));
        EXPECT_TRUE(pool->contains(sync.get()));
        EXPECT_EQ(pool->getNumBlocksInUse(), inUse + 2);
        // The reader allocates through the class definition, which takes the same way.
        SmartPtr<pp::InvokeOperationRequest> read = received(request.get());
        EXPECT_TRUE(pool->contains(read.get()));
    }
    EXPECT_EQ(pool->getNumBlocksInUse(), inUse);

    std::vector<void*> taken;
    while (pool->getNumBlocksInUse() < pool->getCapacity())
        taken.push_back(base::core::TemporaryAllocator::allocate(128));
    {
        SmartPtr<pp::InvokeOperationRequest> fromHeap = invocation(SCALE, {number(1.0), number(int32_t{1})});
        EXPECT_FALSE(pool->contains(fromHeap.get()));
        EXPECT_EQ(fromHeap->getArgumentCount(), 2u);
    }
    EXPECT_EQ(pool->getNumBlocksInUse(), pool->getCapacity());
    for (void* block : taken)
        base::core::TemporaryAllocator::release(128, block);
    EXPECT_EQ(pool->getNumBlocksInUse(), inUse);
}

} // namespace
