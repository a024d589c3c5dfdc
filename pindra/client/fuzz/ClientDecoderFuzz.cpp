// libFuzzer target: arbitrary bytes as the application's side of a model connection. The client's decoder
// (a compact-binary object input over the protocol model) reads message after message, and each message
// is applied to a small replica (a "probe" of the request tests' replica model, object id 1, holding the
// probes 2 and 3; every attribute kind, each with its do-set hook) on the client's object-manager thread, as the response thread hands it over. Bad input must be reported and dropped: a stream or
// decoding exception ends the input, an "Unsupported operation" report (the assertion facility set to
// throw) or an exception of the base library drops one message. A crash, a sanitizer report, a stop of
// the process or any other exception is a finding. Built and run by tools/fuzz.
#include "base/core/Assert.h"
#include "base/core/Exception.h"
#include "base/core/InputStream.h"
#include "base/core/Semaphore.h"
#include "pindra/client/ClientUser.h"
#include "pindra/client/test/ReplicaClient.h"
#include "pindra/core/CompactBinaryObjectInput.h"
#include "pindra/core/DefaultObjectManager.h"
#include "pindra/core/EventDrivenThread.h"
#include "pindra/core/Model.h"
#include "pindra/core/ObjectManagerAction.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/Runnable.h"
#include "pindra/protocol/ProtocolModel.h"
#include "src/main/model-cpp/requests/test/RequestReplica.h"

#include <cstddef>
#include <iostream>
#include <cstdint>

namespace {

using base::core::SmartPtr;
using base::core::String;

// One event thread for the whole run: each input gets a fresh object manager on it, without the cost of
// a thread of its own.
pindra::core::EventDrivenThread* sharedThread() {
    static pindra::core::EventDrivenThread* const thread = [] {
        pindra::core::EventDrivenThread* made = pindra::core::EventDrivenThread::createWithThread("Replica", 4);
        made->start();
        return made;
    }();
    return thread;
}

// Returns once the shared thread has finished everything posted before: the last actions of a stopped
// object manager release it there, and that must not overlap the next input's set-up.
void drainSharedThread() {
    base::core::Semaphore done(0);
    struct Release : pindra::core::Runnable {
        explicit Release(base::core::Semaphore* semaphore) : semaphore(semaphore) {}
        void run() override { semaphore->release(1); }
        base::core::Semaphore* semaphore;
    };
    sharedThread()->postEvent(new Release(&done));
    done.wait();
}

// The bytes come from the input, not from a connection; nothing is ever written.
class ReplicaClient : public clienttest::ReplicaClient {
public:
    using clienttest::ReplicaClient::ReplicaClient;

    SmartPtr<pindra::core::ObjectManager> createObjectManager(pindra::core::ModelObject* root,
                                                              pindra::client::ClientUser* user) override {
        SmartPtr<pindra::core::DefaultObjectManager> manager = pindra::core::DefaultObjectManager::create(root, sharedThread());
        manager->addUser(user);
        return SmartPtr<pindra::core::ObjectManager>(manager.get());
    }
};

// Made once; it lives until the process ends.
pindra::core::Model* replicaModel() {
    static pindra::core::Model* const model = [] {
        pindra::protocol::ProtocolModel::getInstance();
        // Reports of unsupported requests throw, so that one of them drops its message instead of ending
        // the process.
        base::core::pushAssertionFailedHandler(base::core::THROW_EXCEPTION);
        // Nearly every input is reported as unsupported; the reports (with their stack traces) would
        // bury the fuzzer's own output. Sanitizer reports do not go through std::cerr.
        std::cerr.rdbuf(nullptr);
        return requestreplica::getReplicaModel();
    }();
    return model;
}

SmartPtr<requestreplica::Probe> makeRoot() {
    SmartPtr<requestreplica::Probe> root = requestreplica::Probe::make(1);
    root->addInitItem(requestreplica::Probe::make(2).get());
    root->addInitItem(requestreplica::Probe::make(3).get());
    return root;
}

void applyOne(ReplicaClient* client, pindra::core::ModelObject* message) {
    pindra::core::FunctionObjectManagerAction action([client, message] {
        try {
            client->processResponse(message);
        } catch (base::core::AssertionFailedException const&) {
        } catch (base::core::Exception const&) {
        }
    });
    client->getObjectManager()->exec(&action);
    pindra::client::Client::releaseMessage(message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    pindra::core::Model* model = replicaModel();
    // A fresh replica for every input, so that one input's changes do not steer the next.
    SmartPtr<ReplicaClient> client(new ReplicaClient(model));
    SmartPtr<requestreplica::Probe> root = makeRoot();
    client->installReplica(root.get(), new pindra::client::ClientUser(String("engine"), 3, client.get()));

    SmartPtr<base::core::MemoryInputStream> stream(new base::core::MemoryInputStream(data, size));
    SmartPtr<pindra::core::CompactBinaryObjectInput> input(new pindra::core::CompactBinaryObjectInput(
        stream.get(), pindra::protocol::ProtocolModel::getInstance(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES));
    // At most as many messages as a connection would carry in this many bytes.
    for (int messages = 0; messages < 64 && !stream->isEndOfStream(); ++messages) {
        SmartPtr<pindra::core::ModelObject> message;
        try {
            message = pindra::protocol::ProtocolModel::getInstance()->readObject(
                input.get(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        } catch (base::core::Exception const&) {
            // The response thread treats this as a broken connection.
            break;
        }
        if (message)
            applyOne(client.get(), message.get());
    }
    client->stop();
    drainSharedThread();
    return 0;
}
