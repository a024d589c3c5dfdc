// A client with a replica and no connection, for applying requests of the peer the way the client
// does: on the replica's object-manager thread, one at a time.
#pragma once

#include "base/core/Assert.h"
#include "pindra/client/ClientUser.h"
#include "pindra/client/test/ReplicaClient.h"
#include "pindra/core/ObjectManager.h"
#include "pindra/core/ObjectManagerAction.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/test/WireBytes.h"
#include "pindra/test/TestObjectsFixture.h"
#include "src/main/model-cpp/requests/Request.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace requesttest {

// The replica is installed without a login, and applying a request never writes.
using clienttest::ReplicaClient;

// The message line of an assertion report ("Unsupported operation: ...").
inline std::string reportedMessage(base::core::AssertionFailedException const& e) {
    std::string const report = e.getMessage().getStdString();
    std::string const head = "\nCondition: false\n";
    size_t const begin = report.find(head);
    if (begin == std::string::npos)
        return report;
    size_t const end = report.find("\n\nFile: ", begin);
    return report.substr(begin + head.size(), end == std::string::npos ? std::string::npos : end - begin - head.size());
}

class ReplicaRequestTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        // The hooks run on the object manager's thread; the node log is a plain vector.
        testmodel::Node::sLog = nullptr;
        pindra::protocol::ProtocolModel::getInstance();
    }
    void TearDown() override {
        if (client) {
            if (pindra::core::ObjectManager* manager = client->getObjectManager())
                manager->stop();
            client = nullptr;
        }
        releaseReplica();
        ObjectModelTest::TearDown();
    }

    // Drops the test's references to replica objects, before their model goes.
    virtual void releaseReplica() {}

    void install(pindra::core::ModelObject* root) {
        client = new ReplicaClient(model.get());
        client->installReplica(root, new pindra::client::ClientUser(base::core::String("engine"), 1, client.get()));
    }

    // Applies the request on the object-manager thread; the message of its report, or "" without one.
    // Any other exception reaches the caller.
    std::string apply(pindra::protocol::Request* request) {
        std::string report;
        pindra::core::FunctionObjectManagerAction action([&] {
            base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION);
            try {
                request->applyToClient(client.get());
            } catch (base::core::AssertionFailedException const& e) {
                report = reportedMessage(e);
            } catch (...) {
                base::core::popAssertionInteractionMode();
                throw;
            }
            base::core::popAssertionInteractionMode();
        });
        client->getObjectManager()->exec(&action);
        return report;
    }

    // "Unsupported operation: " + reason + ". Change request: " + the request's text.
    static std::string unsupported(std::string const& reason, pindra::protocol::Request const* request) {
        return "Unsupported operation: " + reason + ". Change request: " + request->asString().getStdString();
    }

    base::core::SmartPtr<ReplicaClient> client;
};

} // namespace requesttest
