// Protocol values at the engine's own client: model objects travel by id, and an error answer leaves
// no response, as a void answer does.
#include "base/core/BoxedValues.h"
#include "pindra/client/test/ClientTestSupport.h"
#include "src/main/model-cpp/values/ErrorValue.h"
#include "src/main/model-cpp/values/Int32ProtocolValue.h"
#include "src/main/model-cpp/values/PointerProtocolValue.h"
#include "src/main/model-cpp/values/VoidProtocolValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using base::core::Object;
using base::core::SmartPtr;
using base::core::String;
using namespace pindra::protocol;

// Each test starts connected, with a track of id 5 installed as the client's replica, so that id
// resolves to this very object.
class ValuesAtClientTest : public clienttest::ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        clienttest::TestClient* c = connectScripted();
        track = clienttest::makeTrack(5);
        c->installReplicaForTest(track.get(), new pindra::client::ClientUser(String("engine"), 3, c));
    }

    SmartPtr<testmodel::Track> track;
};

TEST_F(ValuesAtClientTest, AModelObjectTravelsAsItsIdAndComesBackAsTheReplicasObject) {
    SmartPtr<ProtocolValue> value;
    SmartPtr<Object> back;
    // Conversion happens on the manager thread, while the results go to locals outside the lambda
    // for checking afterwards.
    client->onManagerThread([&] {
        value = ProtocolValue::create(track.get(), client.get());
        back = value->getValueAsObject(client.get());
    });
    auto* pointer = dynamic_cast<PointerProtocolValue*>(value.get());
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->getPointerId(), 5);
    EXPECT_EQ(back.get(), track.get());
}

// Each case first stores a real response, 4, so that the answer has something to release.
TEST_F(ValuesAtClientTest, AnErrorAnswerReleasesThePendingResponseAsAVoidAnswerDoes) {
    struct Case {
        char const* name;
        std::function<void(pindra::client::Client*)> answer;
    };
    Case const cases[] = {
        {"error value", [](pindra::client::Client* c) { ErrorValue::create()->applyToClient(c); }},
        {"void value", [](pindra::client::Client* c) { c->procesValueResponse(VoidProtocolValue::create().get()); }},
    };
    for (Case const& answer : cases) {
        SCOPED_TRACE(answer.name);
        std::string before;
        // Starts as a non-null pointer, so the null expected below can come only from
        // getResponse().
        Object* after = track.get();
        bool received = false;
        client->onManagerThread([&] {
            client->procesValueResponse(Int32ProtocolValue::create(4).get());
            // Copied to text before the answer is handled, because the response object may be
            // released by it.
            before = client->getResponse() ? client->getResponse()->asString().getStdString() : "none";
            answer.answer(client.get());
            after = client->getResponse();
            received = client->hasReceivedResponse();
        });
        EXPECT_EQ(before, "4");
        EXPECT_EQ(after, nullptr);
        // With the response null, this flag is what still shows that an answer has arrived.
        EXPECT_TRUE(received);
    }
}

} // namespace
