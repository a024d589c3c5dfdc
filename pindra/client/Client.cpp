#include "pindra/client/Client.h"

#include "base/core/Assert.h"
#include "base/core/ProcessStart.h"
#include "base/core/StandardStreams.h"
#include "base/core/StringBuilder.h"
#include "base/core/UUID.h"
#include "pindra/client/ClientActions.h"
#include "pindra/client/ClientObjectManagerListener.h"
#include "pindra/client/CustomBuffer.h"
#include "pindra/client/LoginRefusedException.h"
#include "pindra/core/DefaultObjectManager.h"
#include "pindra/core/EventDrivenThread.h"
#include "pindra/core/EnumAttributeDefinition.h"
#include "pindra/core/EnumValue.h"
#include "pindra/core/OneToOneRelationship.h"
#include "pindra/core/OneToManyRelationshipDefinition.h"
#include "pindra/core/OneToOneRelationshipDefinition.h"
#include "pindra/core/PropertyDefinition.h"
#include "pindra/core/Operation.h"
#include "pindra/core/ReadOptions.h"
#include "pindra/core/WriteOptions.h"
#include "pindra/protocol/ProtocolModel.h"
#include "pindra/protocol/ProtocolReductionBuffer.h"
#include "src/main/model-cpp/requests/CompositeRequest.h"
#include "src/main/model-cpp/requests/LoginRefusedResponse.h"
#include "src/main/model-cpp/requests/LoginRequest.h"
#include "src/main/model-cpp/requests/LoginResponse.h"
#include "src/main/model-cpp/requests/LoginSucceededResponse.h"
#include "src/main/model-cpp/requests/Request.h"
#include "src/main/model-cpp/requests/UserAddedEvent.h"
#include "src/main/model-cpp/requests/UserInfo.h"
#include "src/main/model-cpp/requests/UserRemovedEvent.h"
#include "src/main/model-cpp/requests/SetPointerValueToNullChangeRequest.h"
#include "src/main/model-cpp/requests/SetPointerValueToObjectChangeRequest.h"
#include "src/main/model-cpp/requests/SyncBoolArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncBoolValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncByteArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncDoubleArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncDoubleValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncEnumValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncFloatArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncFloatValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInt16ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInt32ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInt32ValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInt64ArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInt64ValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncInvokeOperationRequest.h"
#include "src/main/model-cpp/requests/SyncSetPointerValueToNullChangeRequest.h"
#include "src/main/model-cpp/requests/SyncSetPointerValueToObjectChangeRequest.h"
#include "src/main/model-cpp/requests/SyncStringArrayValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncStringValueChangeRequest.h"
#include "src/main/model-cpp/requests/SyncUUIDValueChangeRequest.h"
#include "src/main/model-cpp/values/ErrorValue.h"
#include "src/main/model-cpp/values/ProtocolValue.h"
#include "model-gen/pindra_protocol/LoginRefusedResponseClass.h"
#include "model-gen/pindra_protocol/LoginResponseClass.h"
#include "model-gen/pindra_protocol/LoginSucceededResponseClass.h"
#include "model-gen/pindra_protocol/ProtocolValueClass.h"
#include "model-gen/pindra_protocol/RequestClass.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace pindra::client {

using base::core::IOException;
using base::core::LockGuard;
using base::core::Semaphore;
using base::core::SmartPtr;
using base::core::String;
using base::core::StringBuilder;
using pindra::core::ModelObject;

namespace {

constexpr base::core::Thread::ThreadPriority CLIENT_THREAD_PRIORITY = 4;
// How often a request thread waiting for the application's request capacity looks for a stop.
constexpr double CAPACITY_WAIT_SLICE_SECONDS = 0.1;
constexpr char const RESPONSE_QUEUE_CAPACITY_PREFIX[] = "pindra-queue-capacity-";
// The application's names are plain identifiers; anything else (a "/" above all) is not opened.
constexpr int MAX_PEER_SEMAPHORE_NAME_LENGTH = 200;

// The roots that clients have logged in. A response thread inserts while object-manager threads of other
// clients look up.
struct ClientRegistry {
    base::core::Mutex lock;
    std::unordered_map<pindra::core::ModelElement const*, Client*> clients;
};

ClientRegistry& registry() {
    static ClientRegistry instance;
    return instance;
}

// Made at its start-up step, so that it outlives every client.
struct ClientRegistryAtStart {
    ClientRegistryAtStart() { registry(); }
};
ClientRegistryAtStart const clientRegistryAtStart QUENDA_AT_PROCESS_START(8);

bool isAcceptablePeerSemaphoreName(base::core::String const& name) {
    int length = name.getLength();
    if (length == 0 || length > MAX_PEER_SEMAPHORE_NAME_LENGTH)
        return false;
    for (int i = 0; i < length; ++i) {
        uint32_t c = name.getCharAt(i).getValue();
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

void emptyLists(ModelObject* object, std::unordered_set<ModelObject*>& visited) {
    if (object == nullptr || !visited.insert(object).second)
        return;
    for (pindra::core::PropertyDefinition* property : object->getDefinition()->getPropertyDefinitions()) {
        auto* list = dynamic_cast<pindra::core::OneToManyRelationshipDefinition*>(property);
        if (list == nullptr)
            continue;
        std::vector<SmartPtr<ModelObject>> items;
        for (uint64_t i = 0, count = list->getCount(object); i < count; ++i)
            items.push_back(SmartPtr<ModelObject>(list->getValueAt(object, i)));
        list->doRemoveAllItems(object);
        for (auto const& item : items)
            emptyLists(item.get(), visited);
    }
}

} // namespace

void Client::releaseMessage(ModelObject* message) {
    std::unordered_set<ModelObject*> visited;
    emptyLists(message, visited);
}

Client::Client(pindra::protocol::ServerConnection* connection, String const& userName, String const& password,
               pindra::core::Model* model)
    : mConnection(connection), mModel(model), mUserName(userName), mPassword(password),
      mRequestThread(new base::core::GenericThread(&Client::runSendRequests, this, "Client Request",
                                                   CLIENT_THREAD_PRIORITY)),
      mResponseThread(new base::core::GenericThread(&Client::runProcessResponses, this, "Client Response",
                                                    CLIENT_THREAD_PRIORITY)),
      mReadOptions(new ClientReadOptions(this)) {}

Client::~Client() {
    if (mDestructorRunnable) {
        mDestructorRunnable->run();
        mDestructorRunnable.reset();
    }
    for (auto const& buffer : mCustomBuffers)
        buffer->clientIsShuttingDown();
    mCustomBuffers.clear();
    removeRegistryEntry();
    // A named semaphore still held here (a login that failed after it was made) goes with the client,
    // so that its name does not stay in the system.
    mResponseQueueCapacitySemaphore.reset();
    mRequestCapacitySemaphore.reset();
}

// ---- the end of the connection ----

ModelObject* Client::getObjectWithId(int32_t id) const {
    return mObjectManager ? mObjectManager->getObjectWithId(id) : nullptr;
}

pindra::core::ReadOptions* Client::getReadOptions() const {
    return mReadOptions.get();
}

pindra::core::WriteOptions* Client::getWriteOptions() const {
    return pindra::core::WriteOptions::DEFAULT;
}

pindra::core::Model* Client::getModel() const {
    return mModel.get();
}

bool Client::objectBelongsToHierarchy(ModelObject*) const {
    return true;
}

// ---- what subclasses choose ----

bool Client::shouldUseNamedSemaphoreForResponseQueueCapacity() {
    return false;
}

String Client::getResponseQueueCapcitySemaphoreName() {
    unsigned char bytes[base::core::UUID::BYTE_COUNT];
    // From the kernel's generator: the name is created exclusively, so a guessable one would let another
    // process take it first.
    base::core::fillRandomBytes(bytes, sizeof bytes);
    // The application reads the identifier as two little-endian 16-bit words at bytes 6 and 8: the
    // version 4 and the variant bits 10 go into the high byte of each, the third character of the third
    // and of the fourth group of the text.
    bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);
    bytes[9] = static_cast<unsigned char>((bytes[9] & 0x3F) | 0x80);
    return String(StringBuilder(RESPONSE_QUEUE_CAPACITY_PREFIX) + base::core::UUID(bytes).asString());
}

int Client::getResponseQueueCapacity() {
    return 2;
}

void Client::loginFailed(Exception const& exception) {
    base::core::getError()->writeLine(String(StringBuilder("Login failed: ") + exception.getMessage()));
}

void Client::init() {}

void Client::connectionBroken(Exception const&) {
    shutdown();
}

void Client::shutdown() {
    mShutDown = true;
    wakeWaitingCall();
    for (auto const& buffer : mCustomBuffers)
        buffer->clientIsShuttingDown();
    {
        LockGuard guard(mMutex);
        mResponseQueueCapacitySemaphore.reset();
        mRequestCapacitySemaphore.reset();
    }
    if (mListener) {
        if (mObjectManager)
            mObjectManager->removeObjectManagerListener(mListener.get());
        mListener = nullptr;
    }
    // Client::get must not hand out a client that is going away.
    removeRegistryEntry();
}

SmartPtr<pindra::core::ObjectManager> Client::createObjectManager(ModelObject* root, ClientUser* user) {
    SmartPtr<pindra::core::DefaultObjectManager> manager = pindra::core::DefaultObjectManager::create(root);
    manager->addUser(user);
    manager->getThread()->start();
    return SmartPtr<pindra::core::ObjectManager>(manager.get());
}

bool Client::canAddRequests() {
    return !mWaitingForResponse;
}

// ---- life ----

void Client::start() {
    mRequestThread->start();
    mResponseThread->start();
}

void Client::requestStop() {
    bool expected = false;
    if (!mStopRequested.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return;
    closeConnection();
    {
        LockGuard guard(mMutex);
        mCondition.notifyAll();
    }
    // A response thread waiting for a permit wakes, sees the stop and ends; the permits count no more.
    mResponseSemaphore.release(1);
}

void Client::stop() {
    requestStop();
    waitForStop();
}

void Client::waitForStop() {
    mRequestThread->join();
    mResponseThread->join();
    if (!mObjectManager)
        return;
    mObjectManager->stop();
    // The object manager had stopped before the response thread could hand it the shutdown; with its
    // thread gone, nothing else touches the client now.
    if (!mShutDown)
        Client::shutdown();
}

// ---- composite changes ----

void Client::beginCompositeChange() {
    LockGuard guard(mMutex);
    ++mCompositeDepth;
}

void Client::endCompositeChange() {
    LockGuard guard(mMutex);
    if (mSenderIdle)
        emptyBufferIntoQueue(nullptr);
    --mCompositeDepth;
}

void Client::initObjectManager(pindra::protocol::LoginSucceededResponse* reply) {
    for (uint64_t i = 0; i < reply->getUserCount(); ++i) {
        pindra::protocol::UserInfo* info = reply->getUserAt(i);
        if (info != nullptr)
            mObjectManager->addUser(new ClientUser(info->getUserName(), info->getUserId(), this));
    }
    mListener = new ClientObjectManagerListener(this);
    mObjectManager->addObjectManagerListener(mListener.get());
    // The composite change of the running action began before the listener existed; its end will lower
    // the depth.
    mListener->aboutToBeginCompositeChange(mObjectManager.get());
    init();
}

// ---- failure paths ----

void Client::callLoginFailed(Exception const& exception) {
    closeConnection();
    loginFailed(exception);
}

void Client::callConnectionBroken(Exception const& exception) {
    if (isStopRequested()) {
        if (mObjectManager)
            postToObjectManager(new ShutdownAction(this));
        else
            loginFailed(exception);
        return;
    }
    closeConnection();
    if (mObjectManager)
        postToObjectManager(new ConnectionBrokenAction(this, exception.clone()));
    else
        loginFailed(exception);
}

// ---- the request thread ----

void Client::runSendRequests(void* client) {
    static_cast<Client*>(client)->sendRequests();
}

void Client::sendRequests() {
    try {
        String name = getResponseQueueCapcitySemaphoreName();
        String sentName;
        if (shouldUseNamedSemaphoreForResponseQueueCapacity()) {
            try {
                std::unique_ptr<Semaphore> created(
                    Semaphore::createServerExclusive(name, getResponseQueueCapacity()));
                LockGuard guard(mMutex);
                mResponseQueueCapacitySemaphore = std::move(created);
                sentName = name;
            } catch (IOException const& e) {
                base::core::getError()->writeLine(
                    String(StringBuilder("Could not create named semaphore for request queue capacity: ") +
                           e.getMessage()));
            }
        }
        pindra::io::ObjectOutput* output = mConnection->getObjectOutput();
        SmartPtr<pindra::protocol::LoginRequest> login =
            pindra::protocol::LoginRequest::create(mUserName, mPassword, sentName);
        login->write(output, pindra::core::WriteOptions::DEFAULT);
        output->flush();
        login = nullptr;

        mLoginSemaphore.wait();
        std::vector<SmartPtr<ModelObject>> batch;
        while (!isStopRequested()) {
            if (!batch.empty()) {
                sendRequests(batch);
                output->flush();
                batch.clear();
            }
            LockGuard guard(mMutex);
            if (mSendQueue.empty()) {
                mSenderIdle = true;
                // Its composite change ends at once and so flushes whatever the buffer holds.
                if (mCompositeDepth == 0 && mObjectManager)
                    postToObjectManager(new NoAction);
                if (!isStopRequested())
                    mCondition.wait(guard);
            }
            batch.swap(mSendQueue);
        }
    } catch (Exception const&) {
        closeConnection();
    }
}

void Client::sendRequests(std::vector<SmartPtr<ModelObject>> const& batch) {
    std::shared_ptr<Semaphore> capacity;
    {
        LockGuard guard(mMutex);
        capacity = mRequestCapacitySemaphore;
    }
    pindra::io::ObjectOutput* output = mConnection->getObjectOutput();
    for (auto const& request : batch) {
        if (capacity) {
            output->flush();
            if (!waitUnlessStopping(*capacity))
                return;
        }
        request->write(output, pindra::core::WriteOptions::DEFAULT);
    }
}

bool Client::waitUnlessStopping(Semaphore& semaphore) {
    // The application is the other party of this semaphore: a stop must not wait for its permits.
    while (!semaphore.timedWait(CAPACITY_WAIT_SLICE_SECONDS)) {
        if (isStopRequested())
            return false;
    }
    return true;
}

// ---- the response thread ----

void Client::runProcessResponses(void* client) {
    static_cast<Client*>(client)->processResponses();
}

void Client::processResponses() {
    SmartPtr<pindra::protocol::LoginSucceededResponse> reply;
    try {
        SmartPtr<ModelObject> response = pindra::protocol::LoginResponseClass::getInstance()->readObject(
            mConnection->getObjectInput(), pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        if (!response)
            throw LoginRefusedException(String("The application sent no login response"));
        if (!response->isInstanceOf(pindra::protocol::LoginSucceededResponseClass::getInstance())) {
            String reason;
            if (response->isInstanceOf(pindra::protocol::LoginRefusedResponseClass::getInstance()))
                reason = static_cast<pindra::protocol::LoginRefusedResponse*>(response.get())->getReason();
            throw LoginRefusedException(reason);
        }
        reply = static_cast<pindra::protocol::LoginSucceededResponse*>(response.get());
    } catch (Exception const& e) {
        mStopRequested.store(true, std::memory_order_release);
        releaseLoginSemaphoreOnce();
        callLoginFailed(e);
        return;
    } catch (...) {
        QUENDA_ILLEGAL_STATE("Unknown exception throw when reading login response");
    }

    try {
        logIn(reply.get());
        reply = nullptr;
        if (mObjectManager)
            postToObjectManager(new ShutdownAction(this));
        requestStop();
    } catch (Exception const& e) {
        callConnectionBroken(e);
        requestStop();
        // A replica that could not be read leaves the request thread still waiting for the login.
        releaseLoginSemaphoreOnce();
    }
}

void Client::logIn(pindra::protocol::LoginSucceededResponse* reply) {
    String const& semaphoreName = reply->getRequestQueueCapacitySemaphoreName();
    if (!semaphoreName.isEmpty())
        openRequestCapacitySemaphore(semaphoreName);

    SmartPtr<ModelObject> root = mModel->readObject(reply->getDocumentData(), pindra::core::ReadOptions::ALL_PROPERTIES);
    if (!root)
        throw IOException(String("The login reply carries no model tree"));
    SmartPtr<ClientUser> user(new ClientUser(reply->getActualUserName(), reply->getUserId(), this));
    installReplica(root.get(), user.get());

    releaseLoginSemaphoreOnce();
    postToObjectManager(new InitObjectManagerAction(this, reply));
    mResponseSemaphore.release(getResponseQueueCapacity());

    pindra::io::ObjectInput* input = mConnection->getObjectInput();
    pindra::core::Model* protocolModel = pindra::protocol::ProtocolModel::getInstance();
    while (!isStopRequested()) {
        SmartPtr<ModelObject> message = protocolModel->readObject(input, pindra::core::ReadOptions::NON_TRANSIENT_PROPERTIES);
        // The null marker: nothing to apply, and the stream is still in step.
        if (!message)
            continue;
        mResponseSemaphore.wait();
        if (isStopRequested()) {
            releaseMessage(message.get());
            break;
        }
        postToObjectManager(new ProcessResponseAction(this, message.get()));
    }
}

void Client::openRequestCapacitySemaphore(String const& name) {
    try {
        // The name comes from the peer: only a plain identifier is turned into a system name and opened.
        if (!isAcceptablePeerSemaphoreName(name))
            throw IOException(String(": the name is not a plain identifier"));
        std::shared_ptr<Semaphore> opened(Semaphore::createClient(name));
        LockGuard guard(mMutex);
        mRequestCapacitySemaphore = std::move(opened);
    } catch (IOException const& e) {
        base::core::getError()->writeLine(
            String(StringBuilder("Could not connect to request queue capacity semaphore") + e.getMessage()));
    }
}

void Client::installReplica(ModelObject* root, ClientUser* user) {
    {
        ClientRegistry& clients = registry();
        LockGuard guard(clients.lock);
        clients.clients[root] = this;
    }
    mUser = user;
    mObjectManager = createObjectManager(root, user);
    {
        // The objects held only through shared references are tops of their own: their calls find this
        // client through them.
        ClientRegistry& clients = registry();
        LockGuard guard(clients.lock);
        for (auto const& shared : mObjectManager->getSharedRoots())
            clients.clients[shared.get()] = this;
    }
    mObjectManager->afterCreation();
    mReductionBuffer = new pindra::protocol::ProtocolReductionBuffer();
}

void Client::releaseLoginSemaphoreOnce() {
    if (!mLoginSemaphoreReleased.exchange(true, std::memory_order_acq_rel))
        mLoginSemaphore.release(1);
}

void Client::postToObjectManager(pindra::core::ObjectManagerAction* action) {
    // A manager that is stopping runs nothing more; an action left in its queue would keep the manager
    // and this client alive for ever.
    if (mObjectManager->hasRequestedStop()) {
        delete action;
        return;
    }
    mObjectManager->asyncExec(action);
}

void Client::removeRegistryEntry() {
    ClientRegistry& clients = registry();
    LockGuard guard(clients.lock);
    for (auto entry = clients.clients.begin(); entry != clients.clients.end();) {
        if (entry->second == this)
            entry = clients.clients.erase(entry);
        else
            ++entry;
    }
}

void Client::closeConnection() {
    try {
        mConnection->close();
    } catch (IOException const&) {
    }
}

// ---- applying the application's messages ----

void Client::processResponse(ModelObject* message) {
    if (message == nullptr)
        return;
    pindra::core::ClassDefinition* definition = message->getDefinition();
    if (definition->inherits(pindra::protocol::RequestClass::getInstance()))
        static_cast<pindra::protocol::Request*>(message)->applyToClient(this);
    else if (definition->inherits(pindra::protocol::ProtocolValueClass::getInstance()))
        procesValueResponse(static_cast<pindra::protocol::ProtocolValue*>(message));
}

void Client::processCompositeRequest(pindra::protocol::CompositeRequest* composite) {
    composite->applyToClient(this);
}

void Client::procesValueResponse(pindra::protocol::ProtocolValue* value) {
    mResponse = value->getValueAsObject(this);
    mResponseReceived = true;
    mResponseIsError = false;
    wakeWaitingCall();
}

void Client::processErrorValue(pindra::protocol::ErrorValue*) {
    mResponse = nullptr;
    mResponseReceived = true;
    mResponseIsError = true;
    wakeWaitingCall();
}

void Client::wakeWaitingCall() {
    // A turn of the event loop runs what is queued and then waits for the next event: without one more
    // event the waiting call would only see its answer once something unrelated arrives.
    if (mWaitingForResponse && mObjectManager)
        postToObjectManager(new NoAction);
}

void Client::processUserAddedEvent(pindra::protocol::UserAddedEvent* event) {
    pindra::protocol::UserInfo* info = event->getUserInfo();
    if (info == nullptr || !mObjectManager)
        return;
    mObjectManager->addUser(new ClientUser(info->getUserName(), info->getUserId(), this));
}

void Client::processUserRemovedEvent(pindra::protocol::UserRemovedEvent* event) {
    if (!mObjectManager)
        return;
    for (auto const& user : mObjectManager->getUsers()) {
        if (user->getId() == event->getUserId()) {
            SmartPtr<pindra::core::User> removed = user;
            mObjectManager->removeUser(removed.get());
            return;
        }
    }
}

void Client::processFireSignalRequest(pindra::core::Operation* operation,
                                      std::vector<SmartPtr<base::core::Object>> const& arguments) {
    operation->invoke(arguments);
}

void Client::messageApplied() {
    {
        LockGuard guard(mMutex);
        if (mResponseQueueCapacitySemaphore)
            mResponseQueueCapacitySemaphore->release(1);
    }
    mResponseSemaphore.release(1);
}

// ---- queueing ----

namespace {

Client* registeredFor(pindra::core::ModelElement const* root) {
    ClientRegistry& clients = registry();
    LockGuard guard(clients.lock);
    auto found = clients.clients.find(root);
    return found == clients.clients.end() ? nullptr : found->second;
}

} // namespace

Client* Client::get(pindra::core::ModelElement const* element) {
    if (element == nullptr)
        return nullptr;
    pindra::core::ModelElement const* root = element->getRoot();
    if (Client* client = registeredFor(root))
        return client;
    // An object put into a shared reference after login is a top of its own that only the manager of
    // the tree knows.
    pindra::core::ObjectManager* manager = pindra::core::ObjectManager::get(root);
    pindra::core::ModelObject* managed = manager != nullptr ? manager->getRootObject() : nullptr;
    return managed != nullptr && managed != root ? registeredFor(managed) : nullptr;
}

void Client::emptyBufferIntoQueue(ModelObject* extra) {
    LockGuard guard(mMutex);
    // A copy: a buffer may remove itself while it sends.
    std::vector<SmartPtr<CustomBuffer>> buffers = mCustomBuffers;
    for (auto const& buffer : buffers)
        buffer->sendChanges();
    SmartPtr<ModelObject> request;
    if (mReductionBuffer)
        request = mReductionBuffer->empty(extra);
    else
        request = extra;
    if (!request)
        return;
    mSenderIdle = false;
    mSendQueue.push_back(request);
    mCondition.notifyAll();
}

void Client::sendRequest(ModelObject* request) {
    request->write(mConnection->getObjectOutput(), pindra::core::WriteOptions::DEFAULT);
}

void Client::addCustomBuffer(CustomBuffer* buffer) {
    mCustomBuffers.push_back(SmartPtr<CustomBuffer>(buffer));
}

void Client::removeCustomBuffer(CustomBuffer* buffer) {
    // Compared by address: a buffer being destroyed must not be counted again.
    auto found = std::find_if(mCustomBuffers.begin(), mCustomBuffers.end(),
                              [buffer](SmartPtr<CustomBuffer> const& entry) { return entry.get() == buffer; });
    if (found != mCustomBuffers.end())
        mCustomBuffers.erase(found);
}

// ---- sending ----

template <typename Definition, typename Value>
void Client::bufferChange(ModelObject* object, Definition* definition, Value const& value) {
    mReductionBuffer->updateAttributeValue(object, definition, value);
}

template <typename Request, typename Definition, typename Value>
void Client::sendSynchronousChange(ModelObject* object, Definition* definition, Value const& value) {
    mWaitingForResponse = true;
    SmartPtr<Request> request = Request::create(object->getManagedObjectId(), definition->getId(), value);
    callSynchronously(request.get());
}

SmartPtr<base::core::Object> Client::callSynchronously(ModelObject* request) {
    struct ClearWaiting {
        Client* client;
        ~ClearWaiting() { client->mWaitingForResponse = false; }
    } clearWaiting{this};
    mWaitingForResponse = true;
    // An answer that came while no call waited belongs to no call: it must not answer this one.
    mResponse = nullptr;
    mResponseReceived = false;
    mResponseIsError = false;
    emptyBufferIntoQueue(request);
    return waitForResponse();
}

SmartPtr<base::core::Object> Client::waitForResponse() {
    struct ClearWaiting {
        Client* client;
        ~ClearWaiting() { client->mWaitingForResponse = false; }
    } clearWaiting{this};
    while (!mResponseReceived) {
        // No answer can come any more: waiting on would block the object-manager thread for ever.
        if (mShutDown || isStopRequested() || !mObjectManager)
            throw SynchronousCallFailedException(
                String("The connection closed before the answer to a synchronous request arrived"));
        mObjectManager->processNextActionOrNonInputEvents();
    }
    SmartPtr<base::core::Object> response = mResponse;
    bool failed = mResponseIsError;
    mResponse = nullptr;
    mResponseReceived = false;
    mResponseIsError = false;
    if (failed)
        throw SynchronousCallFailedException(String("The application answered a synchronous request with an error"));
    return response;
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::BoolAttributeDefinition* definition, bool value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::Int32AttributeDefinition* definition, int value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::Int64AttributeDefinition* definition, int64_t value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::FloatAttributeDefinition* definition, float value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::DoubleAttributeDefinition* definition, double value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::StringAttributeDefinition* definition,
                                                  String const& value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object, pindra::core::UUIDAttributeDefinition* definition,
                                                  base::core::UUID const& value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object, pindra::core::EnumAttributeDefinition* definition,
                                                  pindra::core::EnumValue* value) {
    mReductionBuffer->updateAttributeValue(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::BoolArrayAttributeDefinition* definition,
                                                  std::vector<bool> const& value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::ByteArrayAttributeDefinition* definition,
                                                  std::vector<unsigned char> const& value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::Int16ArrayAttributeDefinition* definition,
                                                  std::vector<short> const& value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::Int32ArrayAttributeDefinition* definition,
                                                  std::vector<int32_t> const& value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::Int64ArrayAttributeDefinition* definition,
                                                  std::vector<int64_t> const& value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::FloatArrayAttributeDefinition* definition,
                                                  std::vector<float> const& value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::DoubleArrayAttributeDefinition* definition,
                                                  std::vector<double> const& value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                                  pindra::core::StringArrayAttributeDefinition* definition,
                                                  std::vector<String> const& value) {
    bufferChange(object, definition, value);
}

void Client::sendAsyncPointerValueChangeRequest(pindra::core::OneToOneRelationship* relationship, ModelObject* target) {
    int32_t owner = relationship->getParent()->getManagedObjectId();
    int32_t member = relationship->getDefinition()->getId();
    if (target != nullptr)
        mReductionBuffer->addRequest(
            pindra::protocol::SetPointerValueToObjectChangeRequest::create(owner, member, target->getManagedObjectId())
                .get());
    else
        mReductionBuffer->addRequest(pindra::protocol::SetPointerValueToNullChangeRequest::create(owner, member).get());
}

void Client::invokeAsyncMethod(ModelObject* object, pindra::core::OperationDefinition* operation, Arguments arguments,
                               int count) {
    mReductionBuffer->addAsyncMethodInvocation(object, operation, arguments, count, this);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object, pindra::core::BoolAttributeDefinition* definition,
                                             bool value) {
    sendSynchronousChange<pindra::protocol::SyncBoolValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object, pindra::core::Int32AttributeDefinition* definition,
                                             int value) {
    sendSynchronousChange<pindra::protocol::SyncInt32ValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object, pindra::core::Int64AttributeDefinition* definition,
                                             int64_t value) {
    sendSynchronousChange<pindra::protocol::SyncInt64ValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object, pindra::core::FloatAttributeDefinition* definition,
                                             float value) {
    sendSynchronousChange<pindra::protocol::SyncFloatValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object, pindra::core::DoubleAttributeDefinition* definition,
                                             double value) {
    sendSynchronousChange<pindra::protocol::SyncDoubleValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object, pindra::core::StringAttributeDefinition* definition,
                                             String const& value) {
    sendSynchronousChange<pindra::protocol::SyncStringValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object, pindra::core::UUIDAttributeDefinition* definition,
                                             base::core::UUID const& value) {
    sendSynchronousChange<pindra::protocol::SyncUUIDValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object, pindra::core::EnumAttributeDefinition* definition,
                                             pindra::core::EnumValue* value) {
    // The enumeration travels as the value's id.
    sendSynchronousChange<pindra::protocol::SyncEnumValueChangeRequest>(object, definition, value->getId());
}

void Client::sendAttributeValueChangeRequest(ModelObject* object,
                                             pindra::core::BoolArrayAttributeDefinition* definition,
                                             std::vector<bool> const& value) {
    sendSynchronousChange<pindra::protocol::SyncBoolArrayValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object,
                                             pindra::core::ByteArrayAttributeDefinition* definition,
                                             std::vector<unsigned char> const& value) {
    sendSynchronousChange<pindra::protocol::SyncByteArrayValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object,
                                             pindra::core::Int16ArrayAttributeDefinition* definition,
                                             std::vector<short> const& value) {
    sendSynchronousChange<pindra::protocol::SyncInt16ArrayValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object,
                                             pindra::core::Int32ArrayAttributeDefinition* definition,
                                             std::vector<int32_t> const& value) {
    sendSynchronousChange<pindra::protocol::SyncInt32ArrayValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object,
                                             pindra::core::Int64ArrayAttributeDefinition* definition,
                                             std::vector<int64_t> const& value) {
    sendSynchronousChange<pindra::protocol::SyncInt64ArrayValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object,
                                             pindra::core::FloatArrayAttributeDefinition* definition,
                                             std::vector<float> const& value) {
    sendSynchronousChange<pindra::protocol::SyncFloatArrayValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object,
                                             pindra::core::DoubleArrayAttributeDefinition* definition,
                                             std::vector<double> const& value) {
    sendSynchronousChange<pindra::protocol::SyncDoubleArrayValueChangeRequest>(object, definition, value);
}

void Client::sendAttributeValueChangeRequest(ModelObject* object,
                                             pindra::core::StringArrayAttributeDefinition* definition,
                                             std::vector<String> const& value) {
    sendSynchronousChange<pindra::protocol::SyncStringArrayValueChangeRequest>(object, definition, value);
}

void Client::sendPointerValueChangeRequest(pindra::core::OneToOneRelationship* relationship, ModelObject* target) {
    mWaitingForResponse = true;
    int32_t owner = relationship->getParent()->getManagedObjectId();
    int32_t member = relationship->getDefinition()->getId();
    SmartPtr<ModelObject> request;
    if (target != nullptr)
        request = pindra::protocol::SyncSetPointerValueToObjectChangeRequest::create(owner, member,
                                                                                    target->getManagedObjectId());
    else
        request = pindra::protocol::SyncSetPointerValueToNullChangeRequest::create(owner, member);
    callSynchronously(request.get());
}

SmartPtr<base::core::Object> Client::invokeMethod(ModelObject* object, pindra::core::OperationDefinition* operation,
                                                  Arguments arguments, int count) {
    mWaitingForResponse = true;
    SmartPtr<pindra::protocol::SyncInvokeOperationRequest> request =
        pindra::protocol::SyncInvokeOperationRequest::create(object, operation, arguments, count, this);
    return callSynchronously(request.get());
}

// ---- accessors ----

ModelObject* Client::getRootObject() const {
    return mObjectManager ? mObjectManager->getRootObject() : nullptr;
}

void Client::setDestructorRunnable(pindra::core::Runnable* runnable) {
    mDestructorRunnable.reset(runnable);
}

} // namespace pindra::client
