// The reduction buffer: coalescing of scalar changes, the order of everything else, reducible operation
// calls and the stop-reducing rule, and the shape of what `empty` hands out.
#include "pindra/protocol/ProtocolReductionBuffer.h"
#include "base/core/Assert.h"
#include "base/core/BoxedValues.h"
#include "pindra/core/BoolArrayAttributeDefinition.h"
#include "pindra/core/ByteArrayAttributeDefinition.h"
#include "pindra/core/DoubleArrayAttributeDefinition.h"
#include "pindra/core/FloatArrayAttributeDefinition.h"
#include "pindra/core/Int16ArrayAttributeDefinition.h"
#include "pindra/core/Int32ArrayAttributeDefinition.h"
#include "pindra/core/Int64ArrayAttributeDefinition.h"
#include "pindra/core/Model.h"
#include "pindra/core/StringArrayAttributeDefinition.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/test/TestConnectionEnd.h"
#include "pindra/protocol/test/WireBytes.h"
#include "pindra/test/TestModule.h"
#include "src/main/model-cpp/requests/BoolArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/BoolValueChangeRequest.h"
#include "src/main/model-cpp/requests/ByteArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/DoubleArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/DoubleValueChangeRequest.h"
#include "src/main/model-cpp/requests/EnumValueChangeRequest.h"
#include "src/main/model-cpp/requests/FloatArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/FloatValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int16ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int32ValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int64ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/Int64ValueChangeRequest.h"
#include "src/main/model-cpp/requests/InvokeOperationRequest.h"
#include "src/main/model-cpp/requests/SetPointerValueToNullChangeRequest.h"
#include "src/main/model-cpp/requests/StringArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/StringValueChangeRequest.h"
#include "src/main/model-cpp/requests/UUIDValueChangeRequest.h"
#include "src/main/model-cpp/requests/test/RequestReplica.h"
#include "src/main/model-cpp/values/ProtocolValue.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using pindra::core::ModelObject;
using namespace pindra::protocol;
using testmodel::TrackClass;

std::string bytesOf(ModelObject const* request) {
    return protocoltest::hex(protocoltest::encode(request));
}

template <class T>
std::string show(T const& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

template <class Request>
std::string address(char const* kind, Request const* request) {
    return std::string(kind) + " " + show(request->getObjectId()) + "." + show(request->getPropertyId());
}

template <class Request>
std::string scalar(char const* kind, Request const* request) {
    return address(kind, request) + "=" + show(request->getValue());
}

template <class Request>
std::string array(char const* kind, Request const* request) {
    return address(kind, request) + " (" + show(request->getValue().size()) + ")";
}

std::string describe(ModelObject const* request, ClientOrServer* end);

// A request as one line: its kind, object id, member id and value; composites with their entries.
std::string describe(ModelObject const* request, ClientOrServer* end) {
    if (request == nullptr)
        return "none";
    if (auto r = dynamic_cast<CompositeRequest const*>(request)) {
        std::string text = "composite[";
        for (uint64_t i = 0; i < r->getRequestCount(); ++i)
            text += (i ? ", " : "") + describe(r->getRequestAt(i), end);
        return text + "]";
    }
    if (auto r = dynamic_cast<BoolValueChangeRequest const*>(request))
        return scalar("bool", r);
    if (auto r = dynamic_cast<Int32ValueChangeRequest const*>(request))
        return scalar("int32", r);
    if (auto r = dynamic_cast<Int64ValueChangeRequest const*>(request))
        return scalar("int64", r);
    if (auto r = dynamic_cast<FloatValueChangeRequest const*>(request))
        return scalar("float", r);
    if (auto r = dynamic_cast<DoubleValueChangeRequest const*>(request))
        return scalar("double", r);
    if (auto r = dynamic_cast<StringValueChangeRequest const*>(request))
        return address("string", r) + "='" + r->getValue().getStdString() + "'";
    if (auto r = dynamic_cast<UUIDValueChangeRequest const*>(request))
        return address("uuid", r) + "=" + r->getValue().asString().getStdString();
    if (auto r = dynamic_cast<EnumValueChangeRequest const*>(request))
        return address("enum", r) + "=" + show(r->getEnumValueId());
    if (auto r = dynamic_cast<BoolArrayValueChangeRequest const*>(request))
        return array("bool[]", r);
    if (auto r = dynamic_cast<ByteArrayValueChangeRequest const*>(request))
        return array("byte[]", r);
    if (auto r = dynamic_cast<Int16ArrayValueChangeRequest const*>(request))
        return array("int16[]", r);
    if (auto r = dynamic_cast<Int32ArrayValueChangeRequest const*>(request))
        return array("int32[]", r);
    if (auto r = dynamic_cast<Int64ArrayValueChangeRequest const*>(request))
        return array("int64[]", r);
    if (auto r = dynamic_cast<FloatArrayValueChangeRequest const*>(request))
        return array("float[]", r);
    if (auto r = dynamic_cast<DoubleArrayValueChangeRequest const*>(request))
        return array("double[]", r);
    if (auto r = dynamic_cast<StringArrayValueChangeRequest const*>(request))
        return array("string[]", r);
    if (auto r = dynamic_cast<SetPointerValueToNullChangeRequest const*>(request))
        return address("pointer", r) + "=null";
    if (auto r = dynamic_cast<InvokeOperationRequest const*>(request)) {
        std::string text = "invoke " + show(r->getObjectId()) + "." + show(r->getOperationId()) + "(";
        for (uint64_t i = 0; i < r->getArgumentCount(); ++i) {
            SmartPtr<Object> argument = r->getArgumentAt(i)->getValueAsObject(end);
            text += (i ? "," : "") + (argument ? argument->asString().getStdString() : std::string("none"));
        }
        return text + ")";
    }
    return std::string("other ") + request->getClassName();
}

// A volume whose changes may not be coalesced.
class UnreducibleVolumeDefinition : public TrackClass::VolumeAttributeDefinition {
public:
    bool canChangesBeReduced() const override { return false; }
};

// Operations of the track declared by the tests: one that ends the reduction of the automation
// playback operation, and a plain one.
class TestOperationDefinition : public pindra::core::OperationDefinition {
public:
    TestOperationDefinition(char const* name, int32_t id) : OperationDefinition(String(name), id) {}
    pindra::core::ClassDefinition* getDeclaringClass() const override { return TrackClass::getInstance(); }
    bool isAbstract() const override { return false; }
    pindra::core::Type* getReturnType() const override { return pindra::core::VoidType::INSTANCE.get(); }
    SmartPtr<Object> invoke(ModelObject* /*target*/,
                            std::vector<SmartPtr<Object>> const& /*arguments*/) const override {
        return nullptr;
    }
};

template <class Definition>
Definition* definition(pindra::core::ClassDefinition* owner, int32_t memberId) {
    return static_cast<Definition*>(owner->getMemberDefinition(memberId));
}

class ProtocolReductionBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProtocolModel::getInstance();
        // One model per process holds the test modules; the request tests share it.
        model = requestreplica::getReplicaModel();
        end = new protocoltest::TestConnectionEnd;
        end->model = model.get();
        buffer = new ProtocolReductionBuffer;
        first = track(5);
        second = track(6);
        stopOperation = new TestOperationDefinition("stop_playback", 2990);
        stopOperation->setStopReducingOperationDefinition(playback());
        plainOperation = new TestOperationDefinition("nudge", 2991);
    }
    void TearDown() override {
        buffer = nullptr;
        first = nullptr;
        second = nullptr;
        end = nullptr;
        model = nullptr;
    }

    // Old values: volume 1.0, arm false, pitch bend 2, length 0, pan 0, name "Track".
    SmartPtr<ModelObject> track(int32_t id) {
        SmartPtr<ModelObject> object = trackClass()->allocate();
        object->initId(id);
        trackClass()->getVolumeAttributeDefinition()->initValue(object.get(), 1.0);
        trackClass()->getPitchBendRangeUpAttributeDefinition()->initValue(object.get(), 2);
        trackClass()->getNameAttributeDefinition()->initValue(object.get(), String("Track"));
        end->objects[id] = object.get();
        return object;
    }

    static TrackClass* trackClass() { return TrackClass::getInstance(); }
    static pindra::core::OperationDefinition* playback() {
        return trackClass()->getSetValueFromAutomationPlaybackOperationDefinition();
    }

    void setVolume(ModelObject* object, double value) {
        buffer->updateAttributeValue(object, trackClass()->getVolumeAttributeDefinition(), value);
        trackClass()->getVolumeAttributeDefinition()->initValue(object, value);
    }

    void invoke(ModelObject* object, pindra::core::OperationDefinition* operation,
                std::vector<SmartPtr<Object>> arguments) {
        buffer->addAsyncMethodInvocation(object, operation, arguments.data(), static_cast<int>(arguments.size()),
                                         end.get());
    }

    std::string emptied(ModelObject* extra = nullptr) {
        SmartPtr<ModelObject> request = buffer->empty(extra);
        return describe(request.get(), end.get());
    }

    SmartPtr<pindra::core::Model> model;
    SmartPtr<protocoltest::TestConnectionEnd> end;
    SmartPtr<ProtocolReductionBuffer> buffer;
    SmartPtr<ModelObject> first;
    SmartPtr<ModelObject> second;
    SmartPtr<TestOperationDefinition> stopOperation;
    SmartPtr<TestOperationDefinition> plainOperation;
};

TEST_F(ProtocolReductionBufferTest, ThreeChangesOfOneDoubleGoOutAsOneRequestWithTheLastValue) {
    setVolume(first.get(), 0.25);
    setVolume(first.get(), 0.5);
    setVolume(first.get(), 0.75);
    SmartPtr<ModelObject> request = buffer->empty(nullptr);
    EXPECT_EQ(describe(request.get(), end.get()), "double 5.4807=0.75");
    // double_value_change_request, object 5, member 4807, 0.75
    EXPECT_EQ(bytesOf(request.get()), "00000052"
                                      "00000005"
                                      "000012c7"
                                      "3fe8000000000000");
}

TEST_F(ProtocolReductionBufferTest, AChangeToTheCurrentValueWithNothingPendingRecordsNothing) {
    setVolume(first.get(), 1.0);
    buffer->updateAttributeValue(first.get(), trackClass()->getNameAttributeDefinition(), String("Track"));
    buffer->updateAttributeValue(first.get(), trackClass()->getPitchBendRangeUpAttributeDefinition(), 2);
    buffer->updateAttributeValue(first.get(), trackClass()->getArmAttributeDefinition(), false);
    buffer->updateAttributeValue(first.get(), trackClass()->getLengthAttributeDefinition(), int64_t(0));
    buffer->updateAttributeValue(first.get(), trackClass()->getPanAttributeDefinition(), 0.0f);
    EXPECT_EQ(emptied(), "none");
}

TEST_F(ProtocolReductionBufferTest, AChangeBackToTheOldValueIsSentAllTheSame) {
    setVolume(first.get(), 0.5);
    setVolume(first.get(), 1.0);
    EXPECT_EQ(emptied(), "double 5.4807=1");
}

TEST_F(ProtocolReductionBufferTest, EachMemberOfEachObjectKeepsItsOwnPendingValue) {
    setVolume(first.get(), 0.5);
    setVolume(second.get(), 0.25);
    buffer->updateAttributeValue(first.get(), trackClass()->getPitchBendRangeUpAttributeDefinition(), 12);
    setVolume(first.get(), 0.125);
    EXPECT_EQ(emptied(), "composite[int32 5.4803=12, double 5.4807=0.125, double 6.4807=0.25]");
}

TEST_F(ProtocolReductionBufferTest, CoalescedValuesGoOutInTypeOrderAfterTheOrderedRequests) {
    buffer->updateAttributeValue(first.get(), trackClass()->getNameAttributeDefinition(), String("Bass"));
    setVolume(first.get(), 0.5);
    buffer->updateAttributeValue(first.get(), trackClass()->getPanAttributeDefinition(), -0.5f);
    buffer->updateAttributeValue(first.get(), trackClass()->getLengthAttributeDefinition(), int64_t(1) << 33);
    buffer->updateAttributeValue(first.get(), trackClass()->getPitchBendRangeUpAttributeDefinition(), 7);
    buffer->updateAttributeValue(first.get(), trackClass()->getArmAttributeDefinition(), true);
    buffer->updateAttributeValue(first.get(), trackClass()->getShadeAttributeDefinition(), testmodel::Shade::CYCLIC);
    EXPECT_EQ(emptied(), "composite[enum 5.4810=6, bool 5.4806=1, int32 5.4803=7, int64 5.4809=8589934592, "
                         "float 5.4808=-0.5, double 5.4807=0.5, string 5.4804='Bass']");
}

TEST_F(ProtocolReductionBufferTest, AnUnreducibleAttributeSendsEveryChangeInOrderAheadOfTheCoalescedOnes) {
    SmartPtr<UnreducibleVolumeDefinition> unreducible(new UnreducibleVolumeDefinition);
    setVolume(second.get(), 0.5);
    buffer->updateAttributeValue(first.get(), unreducible.get(), 0.25);
    buffer->updateAttributeValue(first.get(), unreducible.get(), 1.0);
    buffer->updateAttributeValue(first.get(), unreducible.get(), 0.25);
    EXPECT_EQ(emptied(), "composite[double 5.4807=0.25, double 5.4807=1, double 5.4807=0.25, double 6.4807=0.5]");
}

TEST_F(ProtocolReductionBufferTest, AppendingChangesAreNeitherComparedNorCoalesced) {
    using namespace pindra::core;
    namespace member = requestreplica::member;
    requestreplica::ProbeClass* probes = requestreplica::ProbeClass::getInstance();
    auto* uuidDefinition = testmodel::ClipClass::getInstance()->getSourceIdAttributeDefinition();
    base::core::UUID id(String("00112233-4455-6677-8899-aabbccddeeff"));
    buffer->updateAttributeValue(first.get(), uuidDefinition, id);
    buffer->updateAttributeValue(first.get(), uuidDefinition, id);
    buffer->updateAttributeValue(first.get(), trackClass()->getShadeAttributeDefinition(), testmodel::Shade::DARK);
    buffer->updateAttributeValue(first.get(), definition<BoolArrayAttributeDefinition>(probes, member::FLAGS),
                                 std::vector<bool>{true});
    buffer->updateAttributeValue(first.get(), definition<ByteArrayAttributeDefinition>(probes, member::BYTES),
                                 std::vector<unsigned char>{1, 2});
    buffer->updateAttributeValue(first.get(), definition<Int16ArrayAttributeDefinition>(probes, member::SHORTS),
                                 std::vector<int16_t>{1, 2, 3});
    buffer->updateAttributeValue(first.get(), definition<Int32ArrayAttributeDefinition>(probes, member::INTS),
                                 std::vector<int32_t>{});
    buffer->updateAttributeValue(first.get(), definition<Int64ArrayAttributeDefinition>(probes, member::LONGS),
                                 std::vector<int64_t>{4});
    buffer->updateAttributeValue(first.get(), definition<FloatArrayAttributeDefinition>(probes, member::FLOATS),
                                 std::vector<float>{1, 2});
    buffer->updateAttributeValue(first.get(), definition<DoubleArrayAttributeDefinition>(probes, member::DOUBLES),
                                 std::vector<double>{1});
    buffer->updateAttributeValue(first.get(), definition<StringArrayAttributeDefinition>(probes, member::NAMES),
                                 std::vector<String>{String("a")});
    buffer->updateAttributeValue(first.get(), definition<Int32ArrayAttributeDefinition>(probes, member::INTS),
                                 std::vector<int32_t>{});
    EXPECT_EQ(emptied(), "composite[uuid 5.4831=00112233-4455-6677-8899-aabbccddeeff, "
                         "uuid 5.4831=00112233-4455-6677-8899-aabbccddeeff, enum 5.4810=2, bool[] 5.5009 (1), "
                         "byte[] 5.5010 (2), int16[] 5.5011 (3), int32[] 5.5012 (0), int64[] 5.5013 (1), "
                         "float[] 5.5014 (2), double[] 5.5015 (1), string[] 5.5016 (1), int32[] 5.5012 (0)]");
}

TEST_F(ProtocolReductionBufferTest, ReadyRequestsKeepTheirPlaceAmongTheOrderedOnes) {
    setVolume(first.get(), 0.5);
    buffer->updateAttributeValue(first.get(), trackClass()->getShadeAttributeDefinition(), testmodel::Shade::LIGHT);
    buffer->addRequest(SetPointerValueToNullChangeRequest::create(5, 4877).get());
    buffer->updateAttributeValue(first.get(), trackClass()->getFadeAttributeDefinition(), testmodel::Shade::DARK);
    EXPECT_EQ(emptied(), "composite[enum 5.4810=1, pointer 5.4877=null, enum 5.4811=2, double 5.4807=0.5]");
}

TEST_F(ProtocolReductionBufferTest, TheShapeOfWhatEmptyHandsOut) {
    SmartPtr<ModelObject> extra = DoubleValueChangeRequest::create(9, 1, 2.0);
    EXPECT_EQ(buffer->empty(nullptr), nullptr);
    EXPECT_EQ(buffer->empty(extra.get()).get(), extra.get());

    SmartPtr<ModelObject> ready = SetPointerValueToNullChangeRequest::create(5, 4877);
    buffer->addRequest(ready.get());
    EXPECT_EQ(buffer->empty(nullptr).get(), ready.get());

    setVolume(first.get(), 0.5);
    EXPECT_EQ(emptied(extra.get()), "composite[double 5.4807=0.5, double 9.1=2]");
}

TEST_F(ProtocolReductionBufferTest, EmptyingLeavesTheBufferEmpty) {
    setVolume(first.get(), 0.5);
    buffer->addRequest(SetPointerValueToNullChangeRequest::create(5, 4877).get());
    invoke(first.get(), playback(), {new base::core::Double(0.5)});
    EXPECT_EQ(emptied(), "composite[pointer 5.4877=null, double 5.4807=0.5, invoke 5.2975(0.5)]");
    EXPECT_EQ(emptied(), "none");
    // The pending value is gone too: setting the same value again is a change of the stored one.
    setVolume(first.get(), 0.5);
    EXPECT_EQ(emptied(), "none");
}

TEST_F(ProtocolReductionBufferTest, AReducibleOperationCalledTwiceGoesOutOnceWithTheSecondArgumentsInTheFirstPlace) {
    invoke(first.get(), playback(), {new base::core::Double(0.25)});
    invoke(first.get(), plainOperation.get(), {});
    invoke(second.get(), playback(), {new base::core::Double(0.5)});
    invoke(first.get(), playback(), {new base::core::Double(0.75)});
    EXPECT_EQ(emptied(), "composite[invoke 5.2991(), invoke 5.2975(0.75), invoke 6.2975(0.5)]");
}

TEST_F(ProtocolReductionBufferTest, AStopReducingCallSendsThePendingCallOfItsObjectFirst) {
    invoke(first.get(), playback(), {new base::core::Double(0.25)});
    invoke(second.get(), playback(), {new base::core::Double(0.5)});
    invoke(first.get(), stopOperation.get(), {});
    invoke(first.get(), playback(), {new base::core::Double(0.75)});
    invoke(second.get(), plainOperation.get(), {new base::core::Int32(3)});
    EXPECT_EQ(emptied(), "composite[invoke 5.2975(0.25), invoke 5.2990(), invoke 6.2991(3), invoke 6.2975(0.5), "
                         "invoke 5.2975(0.75)]");
}

// The pending calls behind the one that leaves for the ordered requests move forward; later calls on
// them must still find their own entry, and a new key still goes to the end.
TEST_F(ProtocolReductionBufferTest, PendingCallsBehindOneThatStoppedReducingStillCoalesce) {
    SmartPtr<ModelObject> third = track(7);
    SmartPtr<ModelObject> fourth = track(8);
    invoke(first.get(), playback(), {new base::core::Double(0.125)});
    invoke(second.get(), playback(), {new base::core::Double(0.25)});
    invoke(third.get(), playback(), {new base::core::Double(0.375)});
    invoke(fourth.get(), playback(), {new base::core::Double(0.5)});
    invoke(second.get(), stopOperation.get(), {});
    invoke(third.get(), playback(), {new base::core::Double(0.625)});
    invoke(fourth.get(), playback(), {new base::core::Double(0.75)});
    invoke(second.get(), playback(), {new base::core::Double(0.875)});
    invoke(first.get(), stopOperation.get(), {});
    invoke(fourth.get(), playback(), {new base::core::Double(1.0)});
    EXPECT_EQ(emptied(), "composite[invoke 6.2975(0.25), invoke 6.2990(), invoke 5.2975(0.125), invoke 5.2990(), "
                         "invoke 7.2975(0.625), invoke 8.2975(1.0), invoke 6.2975(0.875)]");
}

TEST_F(ProtocolReductionBufferTest, AStopReducingCallWithNothingPendingIsSentAlone) {
    invoke(second.get(), playback(), {new base::core::Double(0.5)});
    invoke(first.get(), stopOperation.get(), {nullptr});
    EXPECT_EQ(emptied(), "composite[invoke 5.2990(none), invoke 6.2975(0.5)]");
}

TEST_F(ProtocolReductionBufferTest, DroppingTheBufferReleasesWhatItRecorded) {
    SmartPtr<ModelObject> ready = SetPointerValueToNullChangeRequest::create(5, 4877);
    buffer->addRequest(ready.get());
    EXPECT_EQ(ready->getRefCount(), 2);
    buffer = nullptr;
    EXPECT_EQ(ready->getRefCount(), 1);
}

TEST_F(ProtocolReductionBufferTest, AnEnumerationAttributeSetToNoConstantIsReportedAndNotSent) {
    base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION);
    EXPECT_THROW(buffer->updateAttributeValue(first.get(), trackClass()->getFadeAttributeDefinition(), nullptr),
                 base::core::AssertionFailedException);
    base::core::popAssertionInteractionMode();
    EXPECT_EQ(emptied(), "none");
}

} // namespace
