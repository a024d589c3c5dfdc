// One model connection to the desktop application, seen from the engine.
//
// The client logs in over its server connection, reads the application's model tree into a replica,
// builds the object manager that owns the replica, and runs two threads: "Client Request" writes the
// engine's requests, "Client Response" reads the application's messages and posts each one to the
// object-manager thread, where it is applied. Both directions are flow-controlled: at most
// getResponseQueueCapacity() messages are posted and not yet applied, and before each request the
// request thread waits on the application's request-capacity semaphore when the login reply names one.
//
// Threads: the two own threads; the object-manager thread (actions, the listener's notifications, the
// send operations, the replica's changes); requestStop() from any thread.
// Life: construct -> start() -> logged in -> running -> stop requested -> threads ended ->
// stop()/waitForStop() joined them and stopped the object manager -> last release. The owner stops the
// client before releasing it.
#pragma once

#include "base/core/ConditionVariable.h"
#include "base/core/Mutex.h"
#include "base/core/Semaphore.h"
#include "base/core/String.h"
#include "base/core/Thread.h"
#include "base/core/UUID.h"
#include "pindra/client/ClientReadOptions.h"
#include "pindra/client/ClientUser.h"
#include "pindra/client/ServerConnection.h"
#include "pindra/core/Model.h"
#include "pindra/core/ObjectManager.h"
#include "pindra/core/Runnable.h"
#include "pindra/protocol/ClientOrServer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace pindra::core {
class ObjectManagerAction;
class BoolArrayAttributeDefinition;
class BoolAttributeDefinition;
class ByteArrayAttributeDefinition;
class DoubleArrayAttributeDefinition;
class DoubleAttributeDefinition;
class EnumAttributeDefinition;
class EnumValue;
class FloatArrayAttributeDefinition;
class FloatAttributeDefinition;
class Int16ArrayAttributeDefinition;
class Int32ArrayAttributeDefinition;
class Int32AttributeDefinition;
class Int64ArrayAttributeDefinition;
class Int64AttributeDefinition;
class ModelElement;
class OneToOneRelationship;
class Operation;
class OperationDefinition;
class StringArrayAttributeDefinition;
class StringAttributeDefinition;
class UUIDAttributeDefinition;
} // namespace pindra::core

namespace pindra::protocol {
class CompositeRequest;
class ErrorValue;
class LoginSucceededResponse;
class ProtocolReductionBuffer;
class ProtocolValue;
class UserAddedEvent;
class UserRemovedEvent;
} // namespace pindra::protocol

namespace pindra::client {

class ClientObjectManagerListener;
class CustomBuffer;

class Client : public pindra::protocol::ClientOrServer {
public:
    using String = base::core::String;
    using Exception = base::core::Exception;
    using ModelObject = pindra::core::ModelObject;
    using Arguments = base::core::SmartPtr<base::core::Object>*;

    // Creates the semaphores, the threads, the lock and the read options; starts nothing.
    Client(pindra::protocol::ServerConnection* connection, String const& userName, String const& password,
           pindra::core::Model* model);
    // Neither stops the threads nor deletes the named semaphores: stop() and shutdown() do that.
    ~Client() override;

    // ---- the end of the connection (any thread unless said otherwise) ----
    // Null also before login.
    ModelObject* getObjectWithId(int32_t id) const override;
    pindra::core::ReadOptions* getReadOptions() const override;
    pindra::core::WriteOptions* getWriteOptions() const override;
    pindra::core::Model* getModel() const override;
    // True for every object: a model object passed as an operation argument always travels by id.
    bool objectBelongsToHierarchy(ModelObject* object) const override;

    // ---- what subclasses choose ----
    virtual bool shouldUseNamedSemaphoreForResponseQueueCapacity();
    // "pindra-queue-capacity-" and a fresh random identifier; made on every login. (The misspelt
    // "Capcity" is the operation's name.)
    virtual String getResponseQueueCapcitySemaphoreName();
    virtual int getResponseQueueCapacity();
    // Writes "Login failed: " and the message as one line on the error stream.
    virtual void loginFailed(Exception const& exception);
    // Object-manager thread, once the replica's object manager is set up.
    virtual void init();
    // Object-manager thread; shuts down.
    virtual void connectionBroken(Exception const& exception);
    // Object-manager thread: releases the custom buffers, the named semaphores, the listener and the
    // registry entry.
    virtual void shutdown();
    // A default object manager over the root, with its own running event thread, the user added.
    virtual base::core::SmartPtr<pindra::core::ObjectManager> createObjectManager(ModelObject* root, ClientUser* user);
    // False while a synchronous call waits for its answer.
    virtual bool canAddRequests();

    // ---- life ----
    // Starts the request thread, then the response thread.
    void start();
    // Any thread, any number of times: the first call closes the connection and wakes the request thread.
    void requestStop();
    void stop();
    // Joins both threads, then stops the object manager. Not on the object-manager thread.
    void waitForStop();
    bool isStopRequested() const noexcept { return mStopRequested.load(std::memory_order_acquire); }

    // ---- composite changes of the replica (object-manager thread) ----
    void beginCompositeChange();
    // While the request thread is idle, the end of every composite change flushes the buffers.
    void endCompositeChange();
    void initObjectManager(pindra::protocol::LoginSucceededResponse* reply);

    // ---- failure paths ----
    void callLoginFailed(Exception const& exception);
    void callConnectionBroken(Exception const& exception);

    // ---- applying the application's messages (object-manager thread) ----
    void processResponse(ModelObject* message);
    void processCompositeRequest(pindra::protocol::CompositeRequest* composite);
    // (The single s of "proces" is the operation's name.)
    void procesValueResponse(pindra::protocol::ProtocolValue* value);
    void processErrorValue(pindra::protocol::ErrorValue* error);
    void processUserAddedEvent(pindra::protocol::UserAddedEvent* event);
    void processUserRemovedEvent(pindra::protocol::UserRemovedEvent* event);
    void processFireSignalRequest(pindra::core::Operation* operation,
                                  std::vector<base::core::SmartPtr<base::core::Object>> const& arguments);
    // Called by ProcessResponseAction after each message, also one whose application threw: gives back
    // the response-queue-capacity permit (when there is that semaphore), then the local one.
    void messageApplied();

    // Empties the lists of a message and of the messages it holds, once nothing uses them any more. The
    // decoder resolves back-references, so the application can send a message that holds itself (a
    // composite request in its own list); its count would never reach 0. Any thread that owns the message.
    static void releaseMessage(ModelObject* message);

    // The answer stored for a synchronous call and whether one arrived (object-manager thread).
    base::core::Object* getResponse() const noexcept { return mResponse.get(); }
    bool hasReceivedResponse() const noexcept { return mResponseReceived; }
    bool isWaitingForResponse() const noexcept { return mWaitingForResponse; }

    // ---- the send API (object-manager thread) ----
    // The client that logged in the element's root, or null. Any thread.
    static Client* get(pindra::core::ModelElement const* element);

    // Asynchronous changes: into the reduction buffer, which coalesces the scalar ones.
    void sendAsyncAttributeValueChangeRequest(ModelObject* object, pindra::core::BoolAttributeDefinition* definition,
                                              bool value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object, pindra::core::Int32AttributeDefinition* definition,
                                              int value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object, pindra::core::Int64AttributeDefinition* definition,
                                              int64_t value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object, pindra::core::FloatAttributeDefinition* definition,
                                              float value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object, pindra::core::DoubleAttributeDefinition* definition,
                                              double value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object, pindra::core::StringAttributeDefinition* definition,
                                              String const& value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object, pindra::core::UUIDAttributeDefinition* definition,
                                              base::core::UUID const& value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object, pindra::core::EnumAttributeDefinition* definition,
                                              pindra::core::EnumValue* value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                              pindra::core::BoolArrayAttributeDefinition* definition,
                                              std::vector<bool> const& value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                              pindra::core::ByteArrayAttributeDefinition* definition,
                                              std::vector<unsigned char> const& value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                              pindra::core::Int16ArrayAttributeDefinition* definition,
                                              std::vector<short> const& value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                              pindra::core::Int32ArrayAttributeDefinition* definition,
                                              std::vector<int32_t> const& value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                              pindra::core::Int64ArrayAttributeDefinition* definition,
                                              std::vector<int64_t> const& value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                              pindra::core::FloatArrayAttributeDefinition* definition,
                                              std::vector<float> const& value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                              pindra::core::DoubleArrayAttributeDefinition* definition,
                                              std::vector<double> const& value);
    void sendAsyncAttributeValueChangeRequest(ModelObject* object,
                                              pindra::core::StringArrayAttributeDefinition* definition,
                                              std::vector<String> const& value);
    void sendAsyncPointerValueChangeRequest(pindra::core::OneToOneRelationship* relationship, ModelObject* target);
    void invokeAsyncMethod(ModelObject* object, pindra::core::OperationDefinition* operation, Arguments arguments,
                           int count);

    // Synchronous changes and calls: the buffered changes and the request go out at once, and the call
    // keeps running the object manager's events until the answer has been applied. An error value as
    // the answer, a broken connection or a shutdown while waiting throw SynchronousCallFailedException.
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::BoolAttributeDefinition* definition,
                                         bool value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::Int32AttributeDefinition* definition,
                                         int value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::Int64AttributeDefinition* definition,
                                         int64_t value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::FloatAttributeDefinition* definition,
                                         float value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::DoubleAttributeDefinition* definition,
                                         double value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::StringAttributeDefinition* definition,
                                         String const& value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::UUIDAttributeDefinition* definition,
                                         base::core::UUID const& value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::EnumAttributeDefinition* definition,
                                         pindra::core::EnumValue* value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::BoolArrayAttributeDefinition* definition,
                                         std::vector<bool> const& value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::ByteArrayAttributeDefinition* definition,
                                         std::vector<unsigned char> const& value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::Int16ArrayAttributeDefinition* definition,
                                         std::vector<short> const& value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::Int32ArrayAttributeDefinition* definition,
                                         std::vector<int32_t> const& value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::Int64ArrayAttributeDefinition* definition,
                                         std::vector<int64_t> const& value);
    void sendAttributeValueChangeRequest(ModelObject* object, pindra::core::FloatArrayAttributeDefinition* definition,
                                         std::vector<float> const& value);
    void sendAttributeValueChangeRequest(ModelObject* object,
                                         pindra::core::DoubleArrayAttributeDefinition* definition,
                                         std::vector<double> const& value);
    void sendAttributeValueChangeRequest(ModelObject* object,
                                         pindra::core::StringArrayAttributeDefinition* definition,
                                         std::vector<String> const& value);
    void sendPointerValueChangeRequest(pindra::core::OneToOneRelationship* relationship, ModelObject* target);
    // The operation's result as an object; null for a void or null answer.
    base::core::SmartPtr<base::core::Object> invokeMethod(ModelObject* object,
                                                          pindra::core::OperationDefinition* operation,
                                                          Arguments arguments, int count);
    // Runs the object manager's events until an answer has been applied and returns it.
    base::core::SmartPtr<base::core::Object> waitForResponse();

    // Under the client lock: the custom buffers' changes, then the reduction buffer's content followed by
    // `extra` (may be null), queued as one request for the request thread.
    void emptyBufferIntoQueue(ModelObject* extra);
    // Writes one request at once on the caller's thread: no queue, no flow control, no flush.
    void sendRequest(ModelObject* request);
    void addCustomBuffer(CustomBuffer* buffer);
    // Nothing for a buffer that is not registered.
    void removeCustomBuffer(CustomBuffer* buffer);

    // ---- accessors ----
    pindra::protocol::ServerConnection* getConnection() const noexcept { return mConnection.get(); }
    ClientUser* getUser() const noexcept { return mUser.get(); }
    pindra::core::ObjectManager* getObjectManager() const noexcept { return mObjectManager.get(); }
    ModelObject* getRootObject() const;
    // Null before login. Generated setters of replica objects record their changes here.
    pindra::protocol::ProtocolReductionBuffer* getReductionBuffer() const noexcept { return mReductionBuffer.get(); }
    // Takes ownership; run and deleted first by the destructor.
    void setDestructorRunnable(pindra::core::Runnable* runnable);

protected:
    // Step 5 of logging in, also for test fixtures that build a replica without a login: registers the
    // root, creates the object manager with the user and an empty reduction buffer.
    void installReplica(ModelObject* root, ClientUser* user);

private:
    static void runSendRequests(void* client);
    static void runProcessResponses(void* client);
    void sendRequests();
    void sendRequests(std::vector<base::core::SmartPtr<ModelObject>> const& batch);
    void processResponses();
    // Steps 3 to 9 of the response thread; returns when a stop was requested.
    void logIn(pindra::protocol::LoginSucceededResponse* reply);
    void openRequestCapacitySemaphore(String const& name);
    // Waits for a permit unless a stop is requested first; false then.
    bool waitUnlessStopping(base::core::Semaphore& semaphore);
    void releaseLoginSemaphoreOnce();
    // Ends the event-loop turn of a synchronous call that waits, once its answer or the end has come.
    void wakeWaitingCall();
    // Posts unless the object manager is stopping; then the action is dropped.
    void postToObjectManager(pindra::core::ObjectManagerAction* action);
    void removeRegistryEntry();
    void closeConnection();
    // The synchronous call steps; throws SynchronousCallFailedException for an error answer.
    base::core::SmartPtr<base::core::Object> callSynchronously(ModelObject* request);
    template <typename Request, typename Definition, typename Value>
    void sendSynchronousChange(ModelObject* object, Definition* definition, Value const& value);
    template <typename Definition, typename Value>
    void bufferChange(ModelObject* object, Definition* definition, Value const& value);

    base::core::SmartPtr<pindra::protocol::ServerConnection> mConnection;
    base::core::SmartPtr<pindra::core::ObjectManager> mObjectManager;
    base::core::SmartPtr<pindra::core::Model> mModel;
    String mUserName;
    String mPassword;
    base::core::SmartPtr<ClientUser> mUser;
    std::vector<base::core::SmartPtr<ModelObject>> mSendQueue;
    bool mResponseReceived = false;
    bool mWaitingForResponse = false;
    // Set with the response by an error value; cleared by a value.
    bool mResponseIsError = false;
    base::core::SmartPtr<base::core::Object> mResponse;
    std::atomic<bool> mStopRequested{false};
    // Set by shutdown(): a synchronous call waiting then gives up.
    bool mShutDown = false;
    int32_t mCompositeDepth = 0;
    bool mSenderIdle = false;
    base::core::SmartPtr<pindra::protocol::ProtocolReductionBuffer> mReductionBuffer;
    base::core::Semaphore mLoginSemaphore{0};
    std::atomic<bool> mLoginSemaphoreReleased{false};
    base::core::SmartPtr<ClientObjectManagerListener> mListener;
    base::core::SmartPtr<base::core::GenericThread> mRequestThread;
    base::core::SmartPtr<base::core::GenericThread> mResponseThread;
    base::core::RecursiveMutex mMutex;
    base::core::ConditionVariable mCondition;
    base::core::SmartPtr<ClientReadOptions> mReadOptions;
    // Shared so that shutdown() on the object-manager thread may drop it while the request thread still
    // waits on it; guarded by mMutex.
    std::shared_ptr<base::core::Semaphore> mRequestCapacitySemaphore;
    // Guarded by mMutex: created by the request thread, used and deleted on the object-manager thread.
    std::unique_ptr<base::core::Semaphore> mResponseQueueCapacitySemaphore;
    base::core::Semaphore mResponseSemaphore{0};
    std::unique_ptr<pindra::core::Runnable> mDestructorRunnable;
    std::vector<base::core::SmartPtr<CustomBuffer>> mCustomBuffers;
};

} // namespace pindra::client
