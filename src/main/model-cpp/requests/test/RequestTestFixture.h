// The fixture of the request tests: a real client whose replica (probes of the request replica model) is
// installed without a login, requests applied on the client's object-manager thread, and the reports of
// refused requests caught as the assertion facility's exception.
#pragma once

#include "base/core/Assert.h"
#include "pindra/client/ClientUser.h"
#include "pindra/client/test/ReplicaClient.h"
#include "pindra/core/ObjectManagerAction.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/test/WireBytes.h"
#include "pindra/test/TestModule.h"
#include "src/main/model-cpp/requests/Request.h"
#include "src/main/model-cpp/requests/test/RequestReplica.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace requestreplica {

inline std::string text(base::core::String const& string) {
    return string.getStdString();
}

// "00 00 00 52 ...".
inline std::string hex(std::vector<unsigned char> const& bytes) {
    return protocoltest::spacedHex(bytes);
}

using clienttest::ReplicaClient;
using protocoltest::decode;
using protocoltest::encode;

// A message and the bytes our compact-binary output writes for it.
struct WireCase {
    base::core::SmartPtr<pindra::core::ModelObject> message;
    char const* bytes;
};

// Each message is written as its bytes, and they read back as a message of the same class that is written
// the same way.
inline void expectWireForms(std::vector<WireCase> const& cases) {
    for (WireCase const& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<unsigned char> bytes = encode(c.message.get());
        EXPECT_EQ(hex(bytes), c.bytes);
        base::core::SmartPtr<pindra::core::ModelObject> read = decode(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->getDefinition(), c.message->getDefinition());
        EXPECT_EQ(hex(encode(read.get())), c.bytes);
    }
}

// A change of one attribute of the probe with id 2, plain or synchronous, and what it leaves there.
struct ChangeCase {
    char const* member;
    std::function<base::core::SmartPtr<pindra::protocol::Request>(bool sync)> make;
    std::function<bool(ProbeValues const&)> holds;
};

template <class Plain, class Sync, class Value>
std::function<base::core::SmartPtr<pindra::protocol::Request>(bool)> changeOfProbe2(int32_t memberId, Value value) {
    return [memberId, value](bool sync) -> base::core::SmartPtr<pindra::protocol::Request> {
        if (sync)
            return Sync::create(2, memberId, value);
        return Plain::create(2, memberId, value);
    };
}

// A replica of three probes, the root (id 1) holding "first" (id 2) and "second" (id 3), and a clip
// (id 4), an object of a class with the core attribute "UUID".
class RequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        pindra::protocol::ProtocolModel::getInstance();
        getReplicaModel();
        root = Probe::make(1);
        first = Probe::make(2);
        second = Probe::make(3);
        root->addInitItem(first.get());
        root->addInitItem(second.get());
        clip = testmodel::ClipClass::getInstance()->allocate();
        clip->afterAllocation();
        clip->initId(4);
        root->addInitItem(clip.get());
        client = new ReplicaClient(getReplicaModel());
        client->installReplica(root.get(),
                               new pindra::client::ClientUser(base::core::String("engine"), 1, client.get()));
    }

    void TearDown() override {
        base::core::ARE_ASSERTIONS_ENABLED = true;
        client->stop();
    }

    // Each case, plain and synchronous, runs the doSet hook of its member of "first" once, leaves its
    // value there and reports nothing; only the synchronous variant waits for an answer.
    void expectEachReachesItsDoSetHook(std::vector<ChangeCase> const& cases) {
        for (ChangeCase const& c : cases) {
            for (bool sync : {false, true}) {
                SCOPED_TRACE(std::string(c.member) + (sync ? " (sync)" : ""));
                reset(first.get());
                base::core::SmartPtr<pindra::protocol::Request> request = c.make(sync);
                EXPECT_EQ(request->isSynchronous(), sync);
                EXPECT_EQ(reportOf(request.get()), "");
                EXPECT_EQ(first->log, std::vector<std::string>{std::string("doSet ") + c.member});
                EXPECT_TRUE(c.holds(first->values));
                EXPECT_TRUE(second->log.empty());
            }
        }
    }

    // Runs the function on the replica's object-manager thread, inside a composite change, and waits.
    void onReplicaThread(std::function<void()> function) {
        pindra::core::FunctionObjectManagerAction action(std::move(function));
        client->getObjectManager()->exec(&action);
    }

    // Back to a probe as the replica reader left it.
    static void reset(Probe* probe) {
        probe->values = ProbeValues();
        probe->log.clear();
    }

    void apply(pindra::protocol::Request* request) {
        onReplicaThread([&] { request->applyToClient(client.get()); });
    }

    // Applies the request and returns the message of the report it raised, or "" when it raised none.
    std::string reportOf(pindra::protocol::Request* request) {
        base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION);
        std::string report;
        try {
            apply(request);
        } catch (base::core::AssertionFailedException const& e) {
            report = text(e.getMessage());
        }
        base::core::popAssertionInteractionMode();
        return report;
    }

    // The message line of a report: what follows the condition line "Condition: false".
    static std::string messageOf(std::string const& report) {
        std::string const condition = "Condition: false\n";
        size_t start = report.find(condition);
        if (start == std::string::npos)
            return std::string();
        start += condition.size();
        return report.substr(start, report.find('\n', start) - start);
    }

    base::core::SmartPtr<Probe> root;
    base::core::SmartPtr<Probe> first;
    base::core::SmartPtr<Probe> second;
    base::core::SmartPtr<pindra::core::ModelObject> clip;
    base::core::SmartPtr<ReplicaClient> client;
};

} // namespace requestreplica
