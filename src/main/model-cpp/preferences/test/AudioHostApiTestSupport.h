// What the host-API tests share: a model object with its definition's defaults, and the requests an
// action on the object-manager thread leaves for the application, one line each ("op 5663 256 [64,128]",
// "set 3471=16").
#pragma once

#include "model-gen/test/ModelTestSupport.h"
#include "pindra/client/ClientUser.h"
#include "pindra/client/test/ReplicaClient.h"
#include "pindra/core/ClassDefinition.h"
#include "pindra/core/ModelObject.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/ProtocolReductionBuffer.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/Int32ValueChangeRequest.h"
#include "src/main/model-cpp/requests/InvokeOperationRequest.h"
#include "src/main/model-cpp/values/BoolProtocolValue.h"
#include "src/main/model-cpp/values/DoubleArrayProtocolValue.h"
#include "src/main/model-cpp/values/EnumValueProtocolValue.h"
#include "src/main/model-cpp/values/Int32ArrayProtocolValue.h"
#include "src/main/model-cpp/values/Int32ProtocolValue.h"
#include "src/main/model-cpp/values/StringProtocolValue.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace hostapitest {

// Runs afterAllocation and then gives each property of the definition its default, so a test
// starts from the values the definition declares. If the object is not a T, the cast fails and the
// result holds null. The local pointer keeps the object alive until the typed one is built.
template <typename T>
base::core::SmartPtr<T> allocated(pindra::core::ClassDefinition* definition) {
    base::core::SmartPtr<pindra::core::ModelObject> object(definition->allocate());
    object->afterAllocation();
    for (pindra::core::PropertyDefinition* property : definition->getPropertyDefinitions())
        property->initWithDefaultInitialValue(object.get());
    return base::core::SmartPtr<T>(dynamic_cast<T*>(object.get()));
}

// Seventeen significant digits are enough to tell any two doubles apart. Whole rates stay short
// (44100 gives "44100"), while 0.1 gives "0.10000000000000001". The longest result, with sign,
// point and a three-digit exponent, is 24 characters, so 32 bytes hold it.
inline std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Picks the text form by the value's dynamic type. Strings are quoted, so an empty one still shows
// as "" in the line.
inline std::string describeValue(pindra::protocol::ProtocolValue* value) {
    using namespace pindra::protocol;
    if (auto* v = dynamic_cast<Int32ProtocolValue*>(value))
        return std::to_string(v->getValue());
    if (auto* v = dynamic_cast<BoolProtocolValue*>(value))
        return v->getValue() ? "true" : "false";
    if (auto* v = dynamic_cast<StringProtocolValue*>(value))
        return "\"" + modeltest::text(v->getValue()) + "\"";
    if (auto* v = dynamic_cast<EnumValueProtocolValue*>(value))
        return modeltest::text(v->getEnumName()) + ":" + std::to_string(v->getEnumValueId());
    if (auto* v = dynamic_cast<Int32ArrayProtocolValue*>(value)) {
        std::string line = "[";
        // The comma goes in front of every element but the first, so an empty array gives "[]".
        for (size_t i = 0; i < v->getValue().size(); ++i)
            line += (i ? "," : "") + std::to_string(v->getValue()[i]);
        return line + "]";
    }
    if (auto* v = dynamic_cast<DoubleArrayProtocolValue*>(value)) {
        std::string line = "[";
        for (size_t i = 0; i < v->getValue().size(); ++i)
            line += (i ? "," : "") + number(v->getValue()[i]);
        return line + "]";
    }
    // A null value fails every cast above and ends here as "none"; a type without a case of its
    // own shows its definition's name.
    return value ? modeltest::text(value->getDefinition()->getName()) : std::string("none");
}

// Flattens nested composites depth first into one list, in the order they hold their requests. A
// null request adds nothing, so an action that sends nothing gives an empty list.
inline void describe(pindra::core::ModelObject* request, std::vector<std::string>& out) {
    using namespace pindra::protocol;
    if (!request)
        return;
    if (auto* composite = dynamic_cast<CompositeRequest*>(request)) {
        for (uint64_t i = 0; i < composite->getRequestCount(); ++i)
            describe(composite->getRequestAt(i), out);
        return;
    }
    if (auto* invoke = dynamic_cast<InvokeOperationRequest*>(request)) {
        std::string line = "op " + std::to_string(invoke->getOperationId());
        for (uint64_t i = 0; i < invoke->getArgumentCount(); ++i)
            line += " " + describeValue(invoke->getArgumentAt(i));
        out.push_back(line);
        return;
    }
    if (auto* change = dynamic_cast<Int32ValueChangeRequest*>(request)) {
        out.push_back("set " + std::to_string(change->getPropertyId()) + "=" + std::to_string(change->getValue()));
        return;
    }
    // Other request kinds still leave a line, so a test that compares the whole list notices them.
    out.push_back(modeltest::text(request->getDefinition()->getName()));
}

class ReplicaClient : public clienttest::ReplicaClient {
public:
    using clienttest::ReplicaClient::ReplicaClient;
    void install(pindra::core::ModelObject* root) {
        installReplica(root, new pindra::client::ClientUser(base::core::String("engine"), 3, this));
    }
};

// Installs root (given id 17) as the replica of a fresh client, runs the action on its object-manager
// thread and answers what the action left for the application.
inline std::vector<std::string> sentBy(pindra::core::ModelObject* root, std::function<void()> const& action) {
    pindra::protocol::ProtocolModel::getInstance();
    pindra::core::Model* model = modeltest::registeredModel();
    root->initId(17);
    base::core::SmartPtr<ReplicaClient> client(new ReplicaClient(model));
    client->install(root);
    std::vector<std::string> sent;
    // The lambda fills sent through a reference, so it has to be finished before sent is returned
    // below.
    client->onManagerThread([&] {
        action();
        // Emptying the buffer in the same call as the action collects what the action left there.
        // The temporary pointer keeps the request alive until describe returns.
        describe(client->getReductionBuffer()->empty(nullptr).get(), sent);
    });
    // The manager is stopped while the client still exists; the local pointer lets go of it only
    // on return.
    client->getObjectManager()->stop();
    return sent;
}

} // namespace hostapitest
