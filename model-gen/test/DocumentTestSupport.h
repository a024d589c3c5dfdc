// What the document tests share: a replica client that holds one tree without a login, and the requests
// its reduction buffer would send, one line each.
#pragma once

#include "base/core/String.h"
#include "model-gen/test/ModelTestSupport.h"
#include "pindra/client/ClientUser.h"
#include "pindra/client/test/ReplicaClient.h"
#include "pindra/core/AttributeDefinition.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/core/ObjectManager.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/ProtocolReductionBuffer.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/InvokeOperationRequest.h"
#include "src/main/model-cpp/values/ProtocolValue.h"

#include <functional>
#include <string>
#include <vector>

namespace documenttest {

class ReplicaClient : public clienttest::ReplicaClient {
public:
    using clienttest::ReplicaClient::ReplicaClient;
    void install(pindra::core::ModelObject* root) {
        installReplica(root, new pindra::client::ClientUser(base::core::String("engine"), 3, this));
    }
};

// One line per request: its class, then every attribute but the object id attribute, as name=value.
inline void describe(pindra::core::ModelObject* request, std::vector<std::string>& out) {
    if (!request)
        return;
    if (auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(request)) {
        for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
            describe(composite->getRequestAt(i), out);
        return;
    }
    std::string line = modeltest::text(request->getDefinition()->getName());
    for (pindra::core::AttributeDefinition* attribute : request->getDefinition()->getAttributeDefinitions()) {
        std::string const name = modeltest::text(attribute->getName());
        if (name == "managed_object_ID")
            continue;
        base::core::SmartPtr<base::core::Object> value(attribute->getValue(request));
        line += " " + name + "=" + (value ? modeltest::text(value->asString()) : std::string("null"));
    }
    out.push_back(line);
}

// One line per invocation the reduction buffer holds: the operation id and its arguments' values.
inline void describeInvocations(pindra::core::ModelObject* request, std::vector<std::string>& out) {
    if (auto* composite = dynamic_cast<pindra::protocol::CompositeRequest*>(request)) {
        for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
            describeInvocations(composite->getRequestAt(i), out);
        return;
    }
    auto* invocation = dynamic_cast<pindra::protocol::InvokeOperationRequest*>(request);
    if (invocation == nullptr)
        return;
    std::string line = std::to_string(invocation->getOperationId());
    for (uint64_t i = 0; i < invocation->getArgumentCount(); ++i) {
        pindra::protocol::ProtocolValue* argument = invocation->getArgumentAt(i);
        bool described = false;
        for (pindra::core::AttributeDefinition* attribute : argument->getDefinition()->getAttributeDefinitions()) {
            if (modeltest::text(attribute->getName()) == "managed_object_ID")
                continue;
            base::core::SmartPtr<base::core::Object> value(attribute->getValue(argument));
            line += " " + (value ? modeltest::text(value->asString()) : std::string("null"));
            described = true;
        }
        // A value without attributes (the null value, an object reference) by its class.
        if (!described)
            line += " " + modeltest::text(argument->getDefinition()->getName());
    }
    out.push_back(line);
}

// Runs `act` on the object-manager thread of a client that holds `root`, and answers what the client's
// reduction buffer would send afterwards, as `describeRequest` writes it. Nothing is sent.
inline std::vector<std::string>
sentBy(pindra::core::ModelObject* root, std::function<void(pindra::client::Client*)> const& act,
       void (*describeRequest)(pindra::core::ModelObject*, std::vector<std::string>&) = describe) {
    pindra::protocol::ProtocolModel::getInstance();
    base::core::SmartPtr<ReplicaClient> client(new ReplicaClient(modeltest::registeredModel()));
    client->install(root);
    std::vector<std::string> sent;
    client->onManagerThread([&] {
        act(client.get());
        describeRequest(client->getReductionBuffer()->empty(nullptr).get(), sent);
    });
    // Its event thread must not outlive the test into the process's exit.
    client->getObjectManager()->stop();
    return sent;
}

} // namespace documenttest
